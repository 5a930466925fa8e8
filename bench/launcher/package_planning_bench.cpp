// Memory taken by planning a courseware package's extraction as the
// launcher does it (PackageArchive): the archive copy opened and listed,
// every member checked and the room asked for, up to the point where the
// first byte would be written. The package here is refused there (its
// folder reports no room), so nothing is written.
//
// Two packages of 40,000 one-byte members, made once per run: "deep", whose
// names each run 128 parts deep through folders of their own (260 bytes a
// name), and "flat", the same members under one-part names of 255 bytes
// (as long as a part may be), the reference. A run of each reports, in MB:
//   directory  the archive's central directory (the names as stored),
//   peak       peak resident memory while planning, above what the
//              process held before,
//   after      resident memory once the refused package is let go, above
//              what the process held before.
// Time is not the point: one iteration each.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/package_archive.h"
#include "platform/base/byte_order.h"
#include "platform/base/text_error.h"
#include "platform/zip/folder_target.h"
#include "platform/zip/unzipper.h"
#include "tests/support/file_bytes.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 40000;
constexpr int kDepth = 128;

const testsupport::TempDir& Scratch() {
    static const testsupport::TempDir folder;
    return folder;
}

// Member `number`'s name: its number, then parts of one letter down to
// kDepth parts, the last being the file.
std::string DeepName(int number) {
    std::string name = std::to_string(100000 + number);
    for (int part = 1; part < kDepth; ++part) name += "/d";
    return name;
}

// One part of 255 bytes, as long as a part may be.
std::string FlatName(int number) {
    const std::string name = std::to_string(100000 + number);
    return name + std::string(255 - name.size(), 'f');
}

// The archive of kMembers members named by `name`, as "temp.zip" in the
// folder `folder` of its own (made here), and the size of its central
// directory.
fs::path MakeArchive(const std::string& folder, std::string (*name)(int), uint64_t& directoryBytes) {
    std::vector<testsupport::ZipEntrySpec> entries;
    entries.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) entries.push_back({.name = name(i), .data = "x", .store = true});
    const fs::path path = Scratch() / folder;
    fs::create_directory(path);
    testsupport::WriteZip(path / "temp.zip", entries);
    // The end record, without comment, closes the file; its size of the
    // directory lies 12 bytes in.
    const std::string archive = testsupport::ReadFileBytes(path / "temp.zip");
    directoryBytes = platform::ReadLe32(reinterpret_cast<const uint8_t*>(archive.data()) + archive.size() - 22 + 12);
    return path;
}

double MB(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

void PlanningMemory(benchmark::State& state, const std::string& folder, std::string (*name)(int)) {
    uint64_t directoryBytes = 0;
    const fs::path path = MakeArchive(folder, name, directoryBytes);
    // No room at all: the package is refused once it has been planned.
    const auto noRoom = [](int) { return platform::zip::FolderSpace{0, 4096, 0}; };
    for (auto _ : state) {
        malloc_trim(0);
        const uint64_t before = testsupport::ResidentBytes();
        if (!testsupport::ResetPeakResident()) {
            state.SkipWithError("the peak resident size cannot be reset");
            break;
        }
        bool refused = false;
        try {
            launcher::PackageArchive archive(path.string() + "/", "temp.zip", noRoom);
            platform::zip::Unzipper unzipper;
            archive.Unzip(unzipper, {});
        } catch (const platform::TextError&) {
            refused = true;
        }
        if (!refused || std::distance(fs::directory_iterator(path), {}) != 1) {
            state.SkipWithError("the package was not refused before anything was written");
            break;
        }
        state.counters["directory_MB"] = MB(directoryBytes);
        state.counters["peak_MB"] = MB(testsupport::PeakResidentBytes() - before);
        state.counters["after_MB"] = MB(testsupport::ResidentBytes() - before);
    }
}

void BM_PlanFlatNames(benchmark::State& state) { PlanningMemory(state, "flat", FlatName); }
void BM_PlanDeepNames(benchmark::State& state) { PlanningMemory(state, "deep", DeepName); }

// The reference first.
BENCHMARK(BM_PlanFlatNames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanDeepNames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
