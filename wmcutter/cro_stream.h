#pragma once
// CROStream: a read-only stream over a local file, what the cutter's reader
// reads a Windows Media file through. Positions and sizes are 64-bit.
//
// Of the platform stream's operations only reading, seeking and the size
// are offered: nothing calls the others.

#include <cstdint>
#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/com/hresult.h"
#include "platform/media/read_stream.h"

namespace wmcutter {

using platform::com::HRESULT;

class CROStream final : public platform::ReadStream {
public:
    // Opens the file at `path` for reading. The system's error when it
    // cannot (0x80070002 missing, 0x80070005 refused); E_FAIL at once for
    // anything but a regular file (a FIFO, even without a writer, a folder,
    // a device).
    HRESULT Open(const std::string& path);
    // Reads the file open in `file` from its current position (the caller
    // made or opened it); E_FAIL for anything but a regular file.
    HRESULT Open(platform::FileDescriptor file);
    // Opens the file `open` reads once more, with a position of its own:
    // the very file, even when its name now leads elsewhere (for a second
    // reader on another thread). The system's error when it cannot.
    HRESULT OpenAgain(const CROStream& open);

    HRESULT Read(void* buffer, uint32_t size, uint32_t& got) override;
    HRESULT Seek(int64_t offset, uint32_t origin, uint64_t& position) override;
    HRESULT Stat(uint64_t& size) override;

private:
    platform::FileDescriptor file_;
};

}  // namespace wmcutter
