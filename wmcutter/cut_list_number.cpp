#include "wmcutter/cut_list_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace wmcutter {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond any exponent a double can reach, however many digits lead.
constexpr long kExponentCap = 100'000;

// The double nearest to integer.fraction × 10^exponent, as strtod gives it:
// infinity above the largest double, 0 below the smallest.
double ToDouble(std::string_view integer, std::string_view fraction, long exponent) {
    // The decimal place of the first significant digit decides a result out
    // of range: from_chars leaves such results to the caller.
    long magnitude = 0;
    bool significant = false;
    // magnitude is the power of ten of the first nonzero digit. Integer "00123" finds it at i = 2,
    // giving 5 - 2 - 1 = 2 (1.23e2). Fraction "0045" finds it at i = 2, giving -3 (4.5e-3).
    for (size_t i = 0; i < integer.size() && !significant; ++i) {
        if (integer[i] != '0') {
            significant = true;
            magnitude = static_cast<long>(integer.size() - i) - 1;
        }
    }
    for (size_t i = 0; i < fraction.size() && !significant; ++i) {
        if (fraction[i] != '0') {
            significant = true;
            magnitude = -static_cast<long>(i) - 1;
        }
    }
    // All-zero digits give 0 without parsing. The caller applies the sign, so "-0" ends as 0 ms.
    if (!significant) return 0.0;
    // Empty parts are padded with "0", so ".5" becomes "0.5e0" and "5." becomes "5.0e0".
    std::string text(integer.empty() ? "0" : integer);
    text += '.';
    text += fraction.empty() ? "0" : fraction;
    text += 'e';
    text += std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // "1e400" has 0 + 400 > 0 and gives infinity; "0.001e-400" has -3 - 400 and gives 0.
        return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

}  // namespace

uint32_t CutListMilliseconds(double seconds) {
    const double milliseconds = seconds * 1000.0;
    int64_t whole = 0;
    // NaN gives 0. Values at or above 2^63 clamp to the int64 maximum, whose low 32 bits give
    // 4,294,967,295, and values below -2^63 clamp to the minimum, giving 0. Everything else
    // truncates toward zero, so -1.5 s becomes -1500 and then 4,294,965,796.
    if (std::isnan(milliseconds)) {
        whole = 0;
    } else if (milliseconds >= 0x1p63) {
        whole = std::numeric_limits<int64_t>::max();
    } else if (milliseconds < -0x1p63) {
        whole = std::numeric_limits<int64_t>::min();
    } else {
        whole = static_cast<int64_t>(milliseconds);
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

CutListValue ReadCutListSeconds(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // The sign is consumed even when no digits follow, so "-" or "+x" reach the empty check below.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t integerStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::string_view integer = text.substr(integerStart, i - integerStart);
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        fraction = text.substr(fractionStart, i - fractionStart);
    }
    // Blank text, a bare sign and text without digits all give 0 ms with wholeNumber false.
    if (integer.empty() && fraction.empty()) return {};

    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool exponentNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponentNegative = text[j++] == '-';
        // An exponent without digits is not part of the number.
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j) {
                // The clamp at each step keeps a long run of digits from overflowing long:
                // "1e999999999" gets exponent 100,000 and so infinity.
                exponent = std::min(kExponentCap, exponent * 10 + (text[j] - '0'));
            }
            if (exponentNegative) exponent = -exponent;
            i = j;
        }
    }
    const double seconds = ToDouble(integer, fraction, exponent);
    size_t rest = i;
    while (rest < text.size() && IsBlank(text[rest])) ++rest;
    return {CutListMilliseconds(negative ? -seconds : seconds), rest == text.size()};
}

}  // namespace wmcutter
