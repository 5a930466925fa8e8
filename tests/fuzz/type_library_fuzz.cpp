// Fuzz target: a type library file, as LoadTypeLib reads it from a
// library's section. Whatever parses must be written back byte for byte,
// and its type information must be walkable in full.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/com/table_type_lib.h"
#include "platform/com/type_library_file.h"
#include "tests/platform/com/type_info_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com;
    const std::span<const uint8_t> bytes(data, size);
    const auto image = TypeLibraryImage::Parse(bytes);
    if (!image) return 0;
    const std::vector<uint8_t> written = EncodeTypeLibraryFile(image->Library());
    if (written.size() != size || !std::equal(written.begin(), written.end(), data)) std::abort();
    TableTypeLib library(image->Library());
    comtest::TypeLibText(&library);
    return 0;
}
