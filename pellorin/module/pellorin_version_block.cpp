// The library's version block (platform/version/version_block.h), read as a
// program's is: file and product version, description, product name and
// the names the library was first known by.
#include "platform/version/version_block.h"
#include "platform/version/version_section.h"

namespace {

constexpr std::array<platform::version::VersionString, 6> kStrings{{
    {"FileVersion", "1.0.0.1"},
    {"ProductVersion", "1.0.0.1"},
    {"FileDescription", "KvdPlayer"},
    {"ProductName", "Kvd文件播放器"},
    {"InternalName", "Pellorin.dll"},
    {"OriginalFilename", "Pellorin.dll"},
}};

__attribute__((used, section(".kvd_version"))) constexpr auto kPellorinVersionBlock =
    platform::version::MakeVersionBlock<platform::version::VersionBlockSize(kStrings)>(
        platform::version::kChineseLanguageTable, kStrings);

}  // namespace
