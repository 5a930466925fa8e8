/*
 * Routes every control of every open device through one shared State, guarded by one mutex.
 * State::Control takes any injected fault that is due and carries the control to that card's
 * SimulatedDsp, except for an Error fault, which skips the DSP. It then reshapes the reply as the
 * fault says and logs the call. Devices hold the State through a shared_ptr, so the DSPs, the logs
 * and the open-handle count live as long as the back end or any device does. Each query method
 * copies what it returns while it holds the mutex.
 */
#include "platform/card/simulated_card.h"

#include "platform/card/card_controls.h"
#include "platform/card/simulated_dsp.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>

namespace platform::card {

struct SimulatedCard::State {
    // One queued fault. Faults wait in `faults` in the order they were injected.
    struct PendingFault {
        uint32_t code;
        uint32_t skip;  // calls of `code` still to let through
        uint32_t times;
        CardFault fault;
    };

    // A negative card count gives no cards. Every DSP starts as a copy of one SimulatedDsp built
    // from the config.
    explicit State(const SimulatedCardConfig& config)
        : dsps(std::max(config.cards, 0), SimulatedDsp(config)), logCalls(config.logCalls) {}

    // The fault due at this call of `code`, if any; counts the call.
    std::optional<CardFault> TakeFault(uint32_t code) {
        std::optional<CardFault> due;
        // Every matching fault that still has skips uses up this call, but only the first matching
        // fault with no skips left fires. For example, InjectFault(code, 3, f, 2) stores skip 2
        // and times 2: calls 1 and 2 use up the skips, calls 3 and 4 fire, and call 4 erases the
        // fault.
        for (auto it = faults.begin(); it != faults.end();) {
            if (it->code != code) {
                ++it;
            } else if (it->skip > 0) {
                --it->skip;
                ++it;
            } else if (due) {
                ++it;
            } else {
                due = it->fault;
                it = --it->times == 0 ? faults.erase(it) : std::next(it);
            }
        }
        return due;
    }

    ControlResult Control(int card, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) {
        // One mutex serialises every control on every card, together with the logs and the
        // queries.
        std::lock_guard lock(mutex);
        ControlResult result;
        const std::optional<CardFault> fault = TakeFault(code);
        // An Error fault never reaches the DSP, so nothing about it goes into the refusals.
        if (fault && fault->kind == CardFault::Kind::Error) {
            result = {fault->error, 0};
        } else if (fault && fault->kind == CardFault::Kind::ShortReply) {
            // The card works on a copy so that the bytes it does not
            // deliver stay as the caller left them.
            std::vector<uint8_t> scratch(output.size());
            result = Carry(card, code, input, scratch);
            if (result.error == 0) {
                // A reply of 8 bytes (4 bytes of mailbox data) comes back as 7. The last byte of
                // the caller's buffer keeps its old value.
                result.delivered = result.delivered > 0 ? result.delivered - 1 : 0;
                std::copy_n(scratch.begin(), result.delivered, output.begin());
            }
        } else {
            result = Carry(card, code, input, output);
            // Spoil only alters controls that succeeded; a refusal passes through unchanged.
            if (fault && result.error == 0) Spoil(*fault, code, output, &result);
        }
        if (logCalls) {
            // The output's size is logged but not its bytes. Faulted and refused calls are logged
            // too.
            calls.push_back({card, code, std::vector<uint8_t>(input.begin(), input.end()), output.size(), result});
        }
        return result;
    }

    ControlResult Carry(int card, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) {
        std::string refusal;
        // Open only creates devices whose card index is in range, so indexing dsps needs no
        // further check here.
        const ControlResult result = dsps[card].Control(code, input, output, &refusal);
        if (result.error != 0) refusals.push_back(refusal);
        return result;
    }

    // LongReply claims one byte more than the buffer holds. WrongReadBack inverts one byte.
    static void Spoil(const CardFault& fault, uint32_t code, std::span<uint8_t> output, ControlResult* result) {
        if (fault.kind == CardFault::Kind::LongReply) {
            result->delivered = output.size() + 1;
            return;
        }
        // Wrong read-back: the first byte behind the reply's header.
        const size_t first = code == control::kReadMemory ? 8 : code == control::kReadMailbox ? 4 : 0;
        if (output.size() > first) output[first] ^= 0xFF;
    }

    mutable std::mutex mutex;
    std::vector<SimulatedDsp> dsps;
    std::list<PendingFault> faults;
    std::vector<CardCall> calls;
    std::vector<std::string> refusals;
    bool logCalls;
    // Open raises the count and Device's destructor lowers it, both under the mutex.
    int openHandles = 0;
};

class SimulatedCard::Device : public CardDevice {
public:
    Device(std::shared_ptr<State> state, int card) : state_(std::move(state)), card_(card) {}
    // The lock is taken because a device may close on any thread while controls run on others.
    ~Device() override {
        std::lock_guard lock(state_->mutex);
        --state_->openHandles;
    }

    ControlResult Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) override {
        return state_->Control(card_, code, input, output);
    }

private:
    std::shared_ptr<State> state_;
    int card_;
};

SimulatedCard::SimulatedCard(SimulatedCardConfig config) : state_(std::make_shared<State>(config)) {}

SimulatedCard::~SimulatedCard() = default;

std::unique_ptr<CardDevice> SimulatedCard::Open(int index, int* error) {
    std::lock_guard lock(state_->mutex);
    // Any index outside 0 .. cards - 1 fails with ENOENT, just as a missing driver device would.
    if (index < 0 || index >= static_cast<int>(state_->dsps.size())) {
        *error = ENOENT;
        return nullptr;
    }
    ++state_->openHandles;
    return std::make_unique<Device>(state_, index);
}

void SimulatedCard::InjectFault(uint32_t code, uint32_t nth, CardFault fault, uint32_t times) {
    // A zero nth or zero times would have no call to fault, so nothing is queued.
    if (nth == 0 || times == 0) return;
    std::lock_guard lock(state_->mutex);
    // skip is nth - 1: with nth 1 it is 0, so the very next call of `code` fires.
    state_->faults.push_back({code, nth - 1, times, fault});
}

std::vector<CardCall> SimulatedCard::Calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

std::vector<uint32_t> SimulatedCard::CallCodes() const {
    std::lock_guard lock(state_->mutex);
    std::vector<uint32_t> codes;
    for (const CardCall& call : state_->calls) codes.push_back(call.code);
    return codes;
}

void SimulatedCard::ClearCalls() {
    std::lock_guard lock(state_->mutex);
    state_->calls.clear();
}

std::vector<std::string> SimulatedCard::Refusals() const {
    std::lock_guard lock(state_->mutex);
    return state_->refusals;
}

int SimulatedCard::OpenHandles() const {
    std::lock_guard lock(state_->mutex);
    return state_->openHandles;
}

std::map<uint32_t, uint8_t> SimulatedCard::WrittenMemory(int card) const {
    std::lock_guard lock(state_->mutex);
    // at() throws std::out_of_range when the card index does not exist.
    return state_->dsps.at(card).Memory().Written();
}

uint32_t SimulatedCard::ReadWord(uint32_t address, int card) const {
    std::lock_guard lock(state_->mutex);
    return state_->dsps.at(card).Memory().ReadWord(address);
}

uint32_t SimulatedCard::FramesDelivered(int card) const {
    std::lock_guard lock(state_->mutex);
    return state_->dsps.at(card).FramesDelivered();
}

void SimulatedCard::SetFrameSize(int width, int height, int card) {
    std::lock_guard lock(state_->mutex);
    state_->dsps.at(card).SetFrameSize(width, height);
}

}  // namespace platform::card
