#pragma once
// A strict simulated capture card (SimulatedDsp) behind the device
// interface, for tests and demonstrations: chosen with KVD_CARD=simulated
// or installed by a test. Beside the card it keeps what tests look at
// (every control in order unless configured not to, the refused ones with
// the reason, the handles still open, the DSP memory), and it fails chosen
// controls on request.
//
// Thread-safe. Devices share the cards' state with the back end, so a
// device left open outlives the back end safely.

#include "platform/card/card_backend.h"
#include "platform/card/simulated_card_config.h"

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::card {

// A control that does not go as the card would have it.
struct CardFault {
    enum class Kind {
        Error,          // fails with `error`; the card does nothing
        ShortReply,     // done, but one output byte fewer is delivered (and filled)
        LongReply,      // done, but one byte more is reported than the output holds
        WrongReadBack,  // done, but the first data byte read back is wrong
    };
    Kind kind = Kind::Error;
    int error = EIO;
};

// One control as the host sent it, and what came of it.
struct CardCall {
    int card = 0;
    uint32_t code = 0;
    std::vector<uint8_t> input;
    size_t outputSize = 0;
    ControlResult result;
};

class SimulatedCard : public CardBackend {
public:
    explicit SimulatedCard(SimulatedCardConfig config = {});
    ~SimulatedCard() override;

    std::unique_ptr<CardDevice> Open(int index, int* error) override;

    // Makes the `nth` control with `code` from now on (1: the next one),
    // and the `times - 1` after it, go wrong as `fault` says.
    void InjectFault(uint32_t code, uint32_t nth, CardFault fault, uint32_t times = 1);

    // Every control so far, in order, refused and faulted ones included.
    std::vector<CardCall> Calls() const;
    std::vector<uint32_t> CallCodes() const;
    void ClearCalls();
    // Why each refused control was refused.
    std::vector<std::string> Refusals() const;
    int OpenHandles() const;
    // Every byte of card `card`'s DSP memory that was written, mailbox included.
    std::map<uint32_t, uint8_t> WrittenMemory(int card = 0) const;
    uint32_t ReadWord(uint32_t address, int card = 0) const;
    uint32_t FramesDelivered(int card = 0) const;
    // The VGA source at card `card` changes its mode: its frames from now on
    // are width x height.
    void SetFrameSize(int width, int height, int card = 0);

private:
    struct State;
    class Device;

    std::shared_ptr<State> state_;
};

}  // namespace platform::card
