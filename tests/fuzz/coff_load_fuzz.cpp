// Fuzz target: a firmware file through the capture card's COFF loader, into
// DSP memory that takes at most 64 MiB (a section may claim 4 GiB).
#include "cardlib/coff_loader.h"
#include "cardlib/memory_file_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

class CappedSink : public cardlib::DspMemorySink {
public:
    static constexpr size_t kCap = size_t{64} << 20;

    bool Write(uint32_t address, std::span<const uint8_t> data) override {
        if (data.size() > kCap - written_) return false;
        written_ += data.size();
        // Touch both ends, so that a block the loader got wrong is caught.
        if (!data.empty()) last_ = static_cast<uint8_t>(data.front() ^ data.back() ^ address);
        return true;
    }

private:
    size_t written_ = 0;
    volatile uint8_t last_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cardlib::MemoryFileReader file({data, size});
    CappedSink sink;
    cardlib::CoffLoader(file, sink, nullptr).Load();
    return 0;
}
