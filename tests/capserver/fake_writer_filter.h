#pragma once
// The fake writer filter (fake_writer_filter.cpp, a library registered for
// the writer's CLSID in a temporary registry): it writes the records a
// camera writer writes, through each client's IClientConnection:
//   - when a client is handed to it: a 4-byte audio block (0x0A) holding the
//     client's serial number (1, 2, ...) as uint32, so that a test sees each
//     hand-over in the client's stream;
//   - for each picture while running: a camera frame (0x09) of the picture's
//     rectangle with a 64-byte payload, and after every third picture an
//     audio block of 88,200 bytes;
//   - when stopped: end of stream (0x03) to every client it still holds.
// Clients whose IsOpen turns false are let go.
//
// The library has one writer, which every creation returns; its probe
// interface tells tests what it was told.

#include <string>
#include <vector>

#include "platform/com/unknown.h"

namespace capserver_test {

// {C3D2E1F0-A5B4-4C6D-9E8F-0A1B2C3D4E5F}
inline constexpr platform::com::IID IID_IFakeWriterProbe{
    0xC3D2E1F0, 0xA5B4, 0x4C6D, {0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};

class IFakeWriterProbe : public platform::com::IUnknown {
public:
    // "Add", "Run", "Pause", "Stop" in the order they happened.
    virtual std::vector<std::string> Events() = 0;
    // Creations of the writer so far.
    virtual int Creations() = 0;
    // Forgets the events and lets go of every client; answers the sink's
    // own IID again.
    virtual void Reset() = 0;
    // Answers `iid` instead of IID_IWriterSocketSink for the sink, as a
    // filter built for another interface would.
    virtual void AnswerSinkAs(const platform::com::IID& iid) = 0;

protected:
    ~IFakeWriterProbe() = default;
};

}  // namespace capserver_test
