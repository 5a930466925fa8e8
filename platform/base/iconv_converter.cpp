#include "platform/base/iconv_converter.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

const auto kInvalid = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

iconv_t Handle(void* descriptor) { return static_cast<iconv_t>(descriptor); }

}  // namespace

IconvConverter::IconvConverter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}

IconvConverter::~IconvConverter() {
    if (Valid()) iconv_close(Handle(descriptor_));
}

bool IconvConverter::Valid() const { return descriptor_ != kInvalid; }

std::string IconvConverter::Convert(std::string_view input, std::string_view replacement) {
    std::string out;
    if (!Valid()) return out;
    iconv(Handle(descriptor_), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    // iconv's interface is not const-correct; it never writes the input.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* next = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(Handle(descriptor_), &in, &inLeft, &next, &outLeft);
        out.append(buffer, static_cast<size_t>(next - buffer));
        if (result != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (no character starts here) or EINVAL (cut short at the end).
        out += replacement;
        ++in;
        --inLeft;
    }
    return out;
}

}  // namespace platform
