#pragma once
// MessageSource: the recorder's thread queue as the control loop reads it
// (ipc_message_source.h in the program, a script in tests).

#include <cstdint>

namespace recorder {

// The main thread's message queue. Main thread only.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Waits for the next message and stores its code. False for a quit
    // request (WM_QUIT; in the program also SIGTERM and SIGINT).
    virtual bool GetMessage(uint32_t& message) = 0;
    // Without blocking: whether a WM_REC_STOP or a quit request is queued.
    // What it reads stays queued, in order, for GetMessage.
    virtual bool StopOrQuitWaiting() = 0;
};

}  // namespace recorder
