#pragma once
// Every sample of a Windows Media file as the stand-in's reader delivers it
// compressed, with its bytes: what tests compare written files by.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace mediatest {

struct ListedSample {
    uint16_t number = 0;
    int64_t ms = 0;
    bool key = false;  // video only
    std::vector<uint8_t> bytes;
    bool operator==(const ListedSample&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ListedSample& sample);

// In file order; empty when the file cannot be read.
std::vector<ListedSample> ListSamples(const std::filesystem::path& file);
// Each sample's time plus duration (100 ns), in the same order.
std::vector<uint64_t> ListSampleEnds(const std::filesystem::path& file);

}  // namespace mediatest
