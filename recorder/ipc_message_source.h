#pragma once
// IpcMessageSource: the recorder's thread queue. Messages come from the
// tray controller through this process's ipc thread port; SIGTERM and
// SIGINT arrive as quit requests, so that ending the recorder from outside
// stops the run and finalises the recording.
//
// The constructor blocks SIGTERM and SIGINT in the calling thread, and so in
// every thread it starts later: build it first thing in main, before any
// thread exists. The signals then wait for GetMessage (signalfd). Main
// thread only. StopOrQuitWaiting reads what has arrived into the source's
// own queue, which GetMessage serves first, in order.

#include "platform/ipc/message_port.h"
#include "recorder/message_source.h"

#include <deque>
#include <memory>

namespace recorder {

class IpcMessageSource : public MessageSource {
public:
    // Throws platform::TextError when the port or the signal descriptor
    // cannot be made.
    IpcMessageSource();
    ~IpcMessageSource() override;
    IpcMessageSource(const IpcMessageSource&) = delete;
    IpcMessageSource& operator=(const IpcMessageSource&) = delete;

    // False for WM_QUIT, SIGTERM or SIGINT.
    bool GetMessage(uint32_t& message) override;
    bool StopOrQuitWaiting() override;

private:
    // Moves a waiting quit signal and every arrived message into the source.
    void ReadWaiting();

    std::unique_ptr<platform::ipc::MessagePort> port_;
    int signalFd_ = -1;
    bool quitSignalled_ = false;
    std::deque<uint32_t> queued_;
};

}  // namespace recorder
