// The loader's allocations: running out of memory fails the load with its
// message, and the process goes on.
#include "cardlib/loader_alloc.h"
#include "tests/cardlib/memory_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Refuses every allocation of more than 64 elements.
template <typename T>
struct SmallAllocator {
    using value_type = T;
    SmallAllocator() = default;
    // This converting constructor lets the allocator be rebound to other element types.
    template <typename U>
    explicit SmallAllocator(const SmallAllocator<U>&) {}
    // Throws for 65 or more elements, so 64 is the largest request that succeeds.
    T* allocate(size_t n) {
        if (n > 64) throw std::bad_alloc();
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
    bool operator==(const SmallAllocator&) const = default;
};

using SmallVector = std::vector<int, SmallAllocator<int>>;

// A successful loader_alloc replaces the contents: {1,2,3} becomes 64 zeros. A size of 64 succeeds
// silently in both calls. A size of 65 fails; the vector keeps {1,2,3}, and each failure appends
// one "\n>> out of memory\n".
TEST(LoaderAllocTest, ReportsRunningOutOfMemoryAndKeepsTheBuffer) {
    cardlib_test::MemoryStream progress;
    SmallVector buffer{1, 2, 3};
    EXPECT_TRUE(cardlib::loader_alloc(buffer, 64, progress.get()));
    EXPECT_EQ(buffer, SmallVector(64, 0));
    EXPECT_TRUE(cardlib::loader_realloc(buffer, 64, progress.get()));
    EXPECT_EQ(progress.Text(), "");

    buffer.assign({1, 2, 3});
    EXPECT_FALSE(cardlib::loader_alloc(buffer, 65, progress.get()));
    EXPECT_EQ(buffer, (SmallVector{1, 2, 3}));
    EXPECT_FALSE(cardlib::loader_realloc(buffer, 65, progress.get()));
    EXPECT_EQ(buffer, (SmallVector{1, 2, 3}));
    EXPECT_EQ(progress.Text(), "\n>> out of memory\n\n>> out of memory\n");
}

}  // namespace
