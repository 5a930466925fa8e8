#pragma once
// The suite's 8-bit texts (process names, language files without a
// byte-order mark, member names) and the decoding of text files whose
// encoding is not fixed.

#include <string>
#include <string_view>

namespace platform {

// An 8-bit text as UTF-8: the bytes as they are when they are valid UTF-8,
// otherwise decoded as GBK (code page 936), the code page of the suite's
// Chinese files. Bytes GBK cannot read become U+FFFD.
std::string AnsiToUtf8(std::string_view bytes);

// A text file's bytes as UTF-8. A byte-order mark decides and is dropped:
// FF FE UTF-16 little-endian, FE FF UTF-16 big-endian, EF BB BF UTF-8
// (malformed sequences become U+FFFD).
// Without one the bytes are an 8-bit text (AnsiToUtf8).
std::string DecodeTextFile(std::string_view bytes);

}  // namespace platform
