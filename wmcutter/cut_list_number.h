#pragma once
// The numbers of a cut list: seconds, written as the C library's atof reads
// them in the "C" locale, whatever the process's locale: leading blanks, an
// optional sign, digits with an optional decimal point and exponent; the
// number ends at the first character that does not fit, and a text without
// digits is 0 (so "inf", "nan" and "0x10" give their decimal prefix, 0).

#include <cstdint>
#include <string_view>

namespace wmcutter {

struct CutListValue {
    // The seconds the text begins with, times 1000.0, truncated toward zero
    // (through a 64-bit integer that values beyond its range are clamped
    // to), low 32 bits: -1 s is 4,294,966,296 ms.
    uint32_t milliseconds = 0;
    // The whole text, but for blanks around it, was that number.
    bool wholeNumber = false;
};

CutListValue ReadCutListSeconds(std::string_view text);

// Seconds as the milliseconds of a cut list (see CutListValue).
uint32_t CutListMilliseconds(double seconds);

}  // namespace wmcutter
