#pragma once
// What the host library's tests share: a small simulated card installed for
// the test, fake time and a firmware file (tests/support/card_fixture.h).

#include "platform/base/tick.h"
#include "platform/card/card_handles.h"
#include "platform/card/simulated_card.h"
#include "tests/support/card_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cardlib_test {

// Frames of 64 x 48; ready at the second handshake read; a source at the
// third poll.
platform::card::SimulatedCardConfig SmallCard();

// Descriptors this process holds open.
size_t OpenDescriptors();

class CardTest : public ::testing::Test {
protected:
    explicit CardTest(platform::card::SimulatedCardConfig config = SmallCard());

    // dsp_open(0) and dsp_load of the firmware, each expected to succeed
    // (the loader's progress is kept from the test's output).
    int OpenAndLoad();
    // OpenAndLoad and dsp_setup with the block (1, 25, -).
    int OpenLoadAndSetUp();
    // The controls logged since the mark.
    void Mark() { mark_ = card_.Calls().size(); }
    std::vector<platform::card::CardCall> CallsSinceMark() const;

    platform::card::SimulatedCard card_;
    platform::card::ScopedCardBackend backend_{card_};
    platform::ScopedFakeTime time_;
    testsupport::TempDir folder_;
    std::string firmware_;

private:
    size_t mark_ = 0;
};

}  // namespace cardlib_test
