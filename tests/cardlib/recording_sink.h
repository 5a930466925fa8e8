#pragma once
// A DSP memory sink for loader tests: keeps every write in order and the
// memory they leave, and fails the write tests ask it to.

#include "cardlib/dsp_memory_sink.h"
#include "tests/support/coff_builder.h"

#include <cstdint>
#include <vector>

namespace cardlib_test {

struct SinkWrite {
    uint32_t address;
    size_t size;
    bool operator==(const SinkWrite&) const = default;
};

class RecordingSink : public cardlib::DspMemorySink {
public:
    // Fails the `nth` write (1: the first) and every one after it.
    void FailFrom(size_t nth) { failFrom_ = nth; }

    bool mem_write(uint32_t address, std::span<const uint8_t> data) override {
        if (failFrom_ != 0 && writes_.size() + 1 >= failFrom_) return false;
        writes_.push_back({address, data.size()});
        for (size_t i = 0; i < data.size(); ++i) image_[static_cast<uint32_t>(address + i)] = data[i];
        return true;
    }

    const std::vector<SinkWrite>& writes() const { return writes_; }
    const testsupport::DspImage& image() const { return image_; }

private:
    size_t failFrom_ = 0;
    std::vector<SinkWrite> writes_;
    testsupport::DspImage image_;
};

}  // namespace cardlib_test
