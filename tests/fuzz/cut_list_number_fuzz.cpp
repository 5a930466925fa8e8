// Reads arbitrary bytes as a cut-list number and checks the result against
// the C library's own reading (strtod in the "C" locale, which also takes
// hexadecimal numbers, infinities and NaNs: texts that begin with those are
// only read).
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wmcutter/cut_list_number.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool StrtodReadsMore(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && (text[i] == 'i' || text[i] == 'I' || text[i] == 'n' || text[i] == 'N')) return true;
    return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::setlocale(LC_ALL, "C");
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)wmcutter::ReadCutListSeconds(text);
    // strtod stops at a NUL; the reading compared is of the text before it.
    const std::string beforeNul = text.substr(0, text.find('\0'));
    if (!StrtodReadsMore(beforeNul) && wmcutter::ReadCutListSeconds(beforeNul).milliseconds !=
                                           wmcutter::CutListMilliseconds(std::strtod(beforeNul.c_str(), nullptr))) {
        std::abort();
    }
    return 0;
}
