// Fuzz target: a sibling program's version block, as read from its file.
#include "platform/version/version_block.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto block = platform::version::VersionBlock::Parse(data, size);
    if (block) block->Query("\\StringFileInfo\\080403A8\\FileVersion");
    return 0;
}
