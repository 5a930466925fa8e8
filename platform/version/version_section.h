#pragma once
// Writing a program's version block at build time. kvd_add_version_block
// (cmake/KvdHelpers.cmake) generates one source file per program holding
//
//     KVD_VERSION_BLOCK("080403A8", "1.0.0.1");
//
// which places the block (version_block.h: one table of that language with
// the one string FileVersion) in the program's ".kvd_version" section. The
// bytes are built by the compiler; nothing runs at start-up.

#include <array>
#include <cstddef>
#include <string_view>

namespace platform::version {

inline constexpr std::string_view kFileVersionKey = "FileVersion";

constexpr size_t VersionBlockSize(std::string_view fileVersion) {
    return 4 + 2 + 8 + 2 + 2 + kFileVersionKey.size() + 2 + fileVersion.size();
}

template <size_t Size>
constexpr std::array<unsigned char, Size> MakeVersionBlock(std::string_view language, std::string_view fileVersion) {
    if (language.size() != 8 || fileVersion.size() > 0xFFFF || Size != VersionBlockSize(fileVersion)) {
        throw "a version block needs an 8-digit language table and a text of at most 65535 bytes";
    }
    std::array<unsigned char, Size> out{};
    size_t at = 0;
    auto put = [&](unsigned char byte) { out[at++] = byte; };
    auto put16 = [&](size_t value) {
        put(static_cast<unsigned char>(value & 0xFF));
        put(static_cast<unsigned char>((value >> 8) & 0xFF));
    };
    auto putText = [&](std::string_view text) {
        for (char c : text) put(static_cast<unsigned char>(c));
    };
    putText("KVDV");
    put16(1);
    putText(language);
    put16(1);
    put16(kFileVersionKey.size());
    putText(kFileVersionKey);
    put16(fileVersion.size());
    putText(fileVersion);
    return out;
}

}  // namespace platform::version

#define KVD_VERSION_BLOCK(language, fileVersion)                                                   \
    __attribute__((used, section(".kvd_version"))) constexpr auto kvdProgramVersionBlock =         \
        ::platform::version::MakeVersionBlock<::platform::version::VersionBlockSize(fileVersion)>( \
            language, fileVersion)
