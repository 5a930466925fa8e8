#pragma once
// IconvConverter: one iconv conversion descriptor (from one character set to
// another), closed when the object goes. One object serves one thread at a
// time.

#include <string>
#include <string_view>

namespace platform {

class IconvConverter {
public:
    // `to` and `from` are iconv's names ("UTF-8", "GBK"). Valid() tells
    // whether the C library knows the pair.
    IconvConverter(const char* to, const char* from);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    bool Valid() const;
    // The whole input converted. A byte that starts no valid sequence, and a
    // sequence cut short at the end, become `replacement` each (one input
    // byte skipped), so the conversion never fails. Empty when not Valid().
    std::string Convert(std::string_view input, std::string_view replacement);

private:
    void* descriptor_;  // iconv_t, kept opaque so that iconv.h stays here
};

}  // namespace platform
