#pragma once
// The simulated DSP's 4 GiB address space, held as the pages that were
// written. A byte nobody wrote reads 0xCD. Not thread-safe: its owner locks.

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>

namespace platform::card {

class SparseDspMemory {
public:
    static constexpr uint8_t kUnwritten = 0xCD;

    // Both need address + size <= 2^32 (the caller checks).
    void Write(uint32_t address, std::span<const uint8_t> bytes);
    void Read(uint32_t address, std::span<uint8_t> out) const;

    void WriteWord(uint32_t address, uint32_t word);
    uint32_t ReadWord(uint32_t address) const;

    // Every byte ever written, by address.
    std::map<uint32_t, uint8_t> Written() const;

private:
    static constexpr uint32_t kPageSize = 4096;
    struct Page {
        std::array<uint8_t, kPageSize> bytes;
        std::bitset<kPageSize> written;
    };

    std::unordered_map<uint32_t, Page> pages_;  // by address / kPageSize
};

}  // namespace platform::card
