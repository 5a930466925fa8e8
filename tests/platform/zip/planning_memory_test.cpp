// The memory that planning an extraction takes, counted by the allocator
// rather than read from the process's resident size, so the bound holds
// exactly and under any sanitizer: an archive of members 128 parts deep,
// each through folders of its own, is listed and planned (and refused for
// want of room, before anything is written) within a small multiple of
// its central directory. The figures for a full-size package are the
// planning benchmark's.
#include <fcntl.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/base/text_error.h"
#include "platform/zip/folder_target.h"
#include "platform/zip/unzipper.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

// Bytes held through operator new, and their peak since the last reset.
// (gcc takes the standard malloc-based replacement for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void Release(void* p) noexcept {
    if (p == nullptr) return;
    g_liveBytes -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const size_t live = g_liveBytes += malloc_usable_size(p);
    size_t peak = g_peakBytes.load();
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }

namespace {

namespace fs = std::filesystem;
using namespace platform::zip;

constexpr int kMembers = 2000;
constexpr int kDepth = 128;

TEST(PlanningMemoryTest, DeepNamesArePlannedInASmallMultipleOfTheDirectory) {
    const testsupport::TempDir temp;
    std::vector<testsupport::ZipEntrySpec> entries;
    uint64_t directoryBytes = 22;
    for (int i = 0; i < kMembers; ++i) {
        std::string name = std::to_string(10000 + i);
        for (int part = 1; part < kDepth; ++part) name += "/d";
        directoryBytes += 46 + name.size();
        entries.push_back({.name = std::move(name), .data = "x", .store = true});
    }
    testsupport::WriteZip(temp / "deep.zip", entries);
    entries.clear();
    entries.shrink_to_fit();
    fs::create_directory(temp / "out");

    const size_t before = g_liveBytes;
    g_peakBytes = before;
    {
        const platform::FileDescriptor fd(open((temp / "deep.zip").c_str(), O_RDONLY | O_CLOEXEC));
        ZipArchive archive(fd.Get());
        FolderTarget target((temp / "out").string(), [](int) { return FolderSpace{0, 4096, 0}; });
        const ExtractionPlan plan(archive.Members());
        EXPECT_THROW(Unzipper().Unzip(archive, plan, target, {}), platform::TextError);
    }
    const size_t peak = g_peakBytes - before;
    EXPECT_LE(peak, 6 * directoryBytes) << "the directory takes " << directoryBytes << " bytes";
    EXPECT_TRUE(fs::is_empty(temp / "out"));
}

}  // namespace
