#pragma once
// IStream: a seekable byte stream, what IPersistStreamInit saves to and
// loads from. IIDs and codes keep the platform's values.

#include <cstdint>

#include "platform/com/unknown.h"

namespace platform::com {

inline constexpr uint32_t STREAM_SEEK_SET = 0;
inline constexpr uint32_t STREAM_SEEK_CUR = 1;
inline constexpr uint32_t STREAM_SEEK_END = 2;

inline constexpr uint32_t STGTY_STREAM = 2;

// What Stat reports (the subset the suite reads).
struct STATSTG {
    uint32_t type = STGTY_STREAM;
    uint64_t cbSize = 0;
};

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class ISequentialStream : public IUnknown {
public:
    // Up to `size` bytes; fewer (S_OK) at the end. `done` may be null.
    virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* done) = 0;
    virtual HRESULT Write(const void* buffer, uint32_t size, uint32_t* done) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
    // `origin` STREAM_SEEK_*; a position before 0 gives
    // STG_E_INVALIDFUNCTION. `position` (the new one) may be null.
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* position) = 0;
    virtual HRESULT SetSize(uint64_t size) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Stat(STATSTG* stat, uint32_t flags) = 0;

protected:
    ~IStream() = default;
};

}  // namespace platform::com
