/*
 * Reads and writes whole files in binary mode. It also builds the bytes of a UTF-16 file by
 * converting UTF-8 with platform::Utf8ToUtf16 and writing each 16-bit unit in the chosen byte
 * order after a byte-order mark.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/base/text.h"

namespace testsupport {
namespace {

std::string Utf16File(std::string_view utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : platform::Utf8ToUtf16(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // Each unit splits into a high and a low byte, and big-endian writes the high byte first:
        // U+00E9 gives 00 E9, little-endian gives E9 00.
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Utf16LeFile(std::string_view utf8) { return Utf16File(utf8, false); }
std::string Utf16BeFile(std::string_view utf8) { return Utf16File(utf8, true); }

}  // namespace testsupport
