#pragma once
// ZeroedPages: a block of zeroed memory taken straight from the system, with
// every page mapped in at once. For large pictures that are written all over
// anyway: the system then maps their pages in one go, where first touches
// would take one page fault each, which is slow under virtualisation. Moves
// hand the block over.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

class ZeroedPages {
public:
    ZeroedPages() = default;
    // Maps `size` zeroed bytes; holds nothing (get() is null) when the
    // system refuses or `size` is 0.
    explicit ZeroedPages(size_t size);
    ~ZeroedPages() { reset(); }
    ZeroedPages(ZeroedPages&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    ZeroedPages& operator=(ZeroedPages&& other) noexcept {
        if (this != &other) {
            reset();
            bytes_ = std::exchange(other.bytes_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    uint8_t* get() const { return bytes_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return bytes_ != nullptr; }
    // Gives the memory back.
    void reset();

private:
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

}  // namespace platform
