/*
 * Implements a growable in-memory IStream as a component object. bytes_ holds the contents, and
 * position_ is shared by Read, Write and Seek and may sit past the end. Write grows the stream
 * through SetSize, which enforces kMaxSize. MemoryStreamBytes reaches the vector by dynamic_cast
 * and returns a copy of it.
 */
#include "platform/com/memory_stream.h"

#include "platform/com/com_object.h"
#include "platform/com/object_root.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::com {
namespace {

// A stream is refused growth past this, so a hostile Seek + Write cannot
// ask for gigabytes (the platform would answer STG_E_MEDIUMFULL too).
constexpr uint64_t kMaxSize = uint64_t{1} << 30;

class MemoryStream : public ObjectRoot, public IStream {
public:
    MemoryStream(IUnknown* outer, std::span<const uint8_t> bytes) : ObjectRoot(outer), bytes_(bytes.begin(), bytes.end()) {}

    HRESULT Read(void* buffer, uint32_t size, uint32_t* done) override {
        if (done) *done = 0;
        if (!buffer && size) return STG_E_INVALIDPOINTER;
        // A position past the end reads nothing. For 10 bytes at position 8, a read of 5 copies 2
        // and leaves the position at 10.
        const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        // The count is at most `size`, so narrowing it keeps its value.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, available));
        if (count) std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        if (done) *done = count;
        return S_OK;
    }
    HRESULT Write(const void* buffer, uint32_t size, uint32_t* done) override {
        if (done) *done = 0;
        if (!buffer && size) return STG_E_INVALIDPOINTER;
        // This sum cannot wrap: Seek keeps position_ within int64_t, and size is below 2^32.
        const uint64_t end = position_ + size;
        if (end > bytes_.size()) {
            // resize fills the gap with zeros: a 4-byte write at position 20 on 10 bytes leaves
            // bytes 10 to 19 zero and the size at 24.
            if (const HRESULT resized = SetSize(end); Failed(resized)) return resized;
        }
        if (size) std::memcpy(bytes_.data() + position_, buffer, size);
        position_ = end;
        if (done) *done = size;
        return S_OK;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* position) override {
        int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
            case STREAM_SEEK_END: base = static_cast<int64_t>(bytes_.size()); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        int64_t target = 0;
        // On overflow or a negative target the position is unchanged; targets past the end are
        // allowed.
        if (__builtin_add_overflow(base, move, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(target);
        if (position) *position = position_;
        return S_OK;
    }
    HRESULT SetSize(uint64_t size) override {
        if (size > kMaxSize) return STG_E_MEDIUMFULL;
        try {
            // Shrinking leaves position_ as it is, so a later Read there gives nothing.
            bytes_.resize(size);
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Stat(STATSTG* stat, uint32_t) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{STGTY_STREAM, bytes_.size()};
        return S_OK;
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

protected:
    void* FindInterface(const IID& iid) override {
        // The same IStream pointer answers both IIDs.
        return iid == IID_ISequentialStream || iid == IID_IStream ? static_cast<IStream*>(this) : nullptr;
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

}  // namespace

HRESULT CreateStreamOnMemory(std::span<const uint8_t> bytes, IStream** stream) {
    return CreateComObject<MemoryStream>(nullptr, IID_IStream, reinterpret_cast<void**>(stream), bytes);
}

std::vector<uint8_t> MemoryStreamBytes(IStream* stream) {
    // dynamic_cast gives null for a null stream or one of another class, so both yield an empty
    // vector.
    const auto* memory = dynamic_cast<MemoryStream*>(stream);
    return memory ? memory->Bytes() : std::vector<uint8_t>{};
}

}  // namespace platform::com
