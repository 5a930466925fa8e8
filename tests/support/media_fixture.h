#pragma once
// Media files that tests make with the ffmpeg program, each made once per
// test binary: kept in the binary's cache folder ($KVD_TEST_CACHE, which
// kvd_add_test sets; a temporary folder otherwise) together with the
// arguments that made it, and made again only when those change. Test
// processes of one binary that run at the same time share the folder under
// a file lock.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

enum class FixtureOutput {
    File,    // ffmpeg writes the output file named after the arguments
    Stdout,  // ffmpeg writes to its standard output ("pipe:1"), kept as the file
};

// The file `name` made by `ffmpeg -v error -y <arguments> <output>`.
// Throws std::runtime_error when ffmpeg fails.
std::filesystem::path FfmpegFixture(const std::string& name, const std::vector<std::string>& arguments,
                                    FixtureOutput output = FixtureOutput::File);

}  // namespace testsupport
