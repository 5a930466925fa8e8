#pragma once
// Whole files as bytes, and text as the bytes of a UTF-16 file, for tests
// that write inputs and compare outputs byte for byte.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Creates or replaces the file; throws std::runtime_error on failure.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// The UTF-8 text as UTF-16 with its byte-order mark (FF FE, or FE FF for
// big-endian).
std::string Utf16LeFile(std::string_view utf8);
std::string Utf16BeFile(std::string_view utf8);

}  // namespace testsupport
