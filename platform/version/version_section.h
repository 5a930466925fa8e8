#pragma once
// Writing a program's version block at build time. kvd_add_version_block
// (cmake/KvdHelpers.cmake) generates one source file per program holding
//
//     KVD_VERSION_BLOCK("080403A8", "1.0.0.1");
//
// which places the block (version_block.h: one table of that language with
// the one string FileVersion) in the program's ".kvd_version" section. A
// library with more to say (product name, description) builds its block from
// an array of VersionString with the same MakeVersionBlock. The bytes are
// built by the compiler; nothing runs at start-up.

#include <array>
#include <cstddef>
#include <string_view>

namespace platform::version {

inline constexpr std::string_view kFileVersionKey = "FileVersion";

// One string of a block written at build time.
struct VersionString {
    std::string_view key;
    std::string_view value;
};

template <size_t N>
constexpr size_t VersionBlockSize(const std::array<VersionString, N>& strings) {
    size_t size = 4 + 2 + 8 + 2;
    for (const VersionString& string : strings) size += 2 + string.key.size() + 2 + string.value.size();
    return size;
}

constexpr size_t VersionBlockSize(std::string_view fileVersion) {
    return VersionBlockSize(std::array<VersionString, 1>{{{kFileVersionKey, fileVersion}}});
}

// One table of `language` holding `strings` in order. A block that does not
// fit (a key or value over 65535 bytes, a wrong Size) fails the build.
template <size_t Size, size_t N>
constexpr std::array<unsigned char, Size> MakeVersionBlock(std::string_view language,
                                                           const std::array<VersionString, N>& strings) {
    if (language.size() != 8 || N > 0xFFFF || Size != VersionBlockSize(strings)) {
        throw "a version block needs an 8-digit language table and fitting strings";
    }
    std::array<unsigned char, Size> out{};
    size_t at = 0;
    auto put = [&](unsigned char byte) { out[at++] = byte; };
    auto put16 = [&](size_t value) {
        if (value > 0xFFFF) throw "a version string is longer than 65535 bytes";
        put(static_cast<unsigned char>(value & 0xFF));
        put(static_cast<unsigned char>((value >> 8) & 0xFF));
    };
    auto putText = [&](std::string_view text) {
        for (char c : text) put(static_cast<unsigned char>(c));
    };
    putText("KVDV");
    put16(1);
    putText(language);
    put16(N);
    for (const VersionString& string : strings) {
        put16(string.key.size());
        putText(string.key);
        put16(string.value.size());
        putText(string.value);
    }
    return out;
}

template <size_t Size>
constexpr std::array<unsigned char, Size> MakeVersionBlock(std::string_view language, std::string_view fileVersion) {
    return MakeVersionBlock<Size>(language, std::array<VersionString, 1>{{{kFileVersionKey, fileVersion}}});
}

}  // namespace platform::version

#define KVD_VERSION_BLOCK(language, fileVersion)                                                   \
    __attribute__((used, section(".kvd_version"))) constexpr auto kvdProgramVersionBlock =         \
        ::platform::version::MakeVersionBlock<::platform::version::VersionBlockSize(fileVersion)>( \
            language, fileVersion)
