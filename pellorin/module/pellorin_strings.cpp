// The library's string resources (pellorin_strings.h), written by the
// compiler.
#include <array>
#include <cstddef>

#include "pellorin/module/pellorin_strings.h"

namespace {

template <size_t N>
constexpr std::array<char, N - 1> TextOf(const char (&text)[N]) {
    std::array<char, N - 1> bytes{};
    for (size_t i = 0; i + 1 < N; ++i) bytes[i] = text[i];
    return bytes;
}

__attribute__((used, section(KVD_PELLORIN_PROJECT_NAME_SECTION))) constexpr auto kProjectNameString =
    TextOf(pellorin::module::kProjectName);

}  // namespace
