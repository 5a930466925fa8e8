#include "platform/base/zeroed_pages.h"

#include <sys/mman.h>

namespace platform {

ZeroedPages::ZeroedPages(size_t size) {
    if (size == 0) return;
    // Anonymous mappings come zeroed; MAP_POPULATE maps every page now.
    void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (bytes == MAP_FAILED) return;
    bytes_ = static_cast<uint8_t*>(bytes);
    size_ = size;
}

void ZeroedPages::reset() {
    if (bytes_ != nullptr) ::munmap(bytes_, size_);
    bytes_ = nullptr;
    size_ = 0;
}

}  // namespace platform
