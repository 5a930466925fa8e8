/*
 * Drives a simulated card the way a host library would: the constructor opens one device and every
 * helper goes through Send, which resets the shared output buffer and issues a control. Mailbox
 * and memory writes put little-endian header words (mailbox address, offset and byte count, or
 * address and length) ahead of the payload. The stage helpers chain in a fixed order, Load, Start,
 * AwaitReady, Answer and then Post, so a test reaches a stage by calling only the last helper it
 * needs, and SetUp ends with the setup command posted.
 */
#pragma once
// Talks to a simulated card control by control, as a host library would,
// for the card stand-in's tests.

#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"
#include "platform/card/simulated_card.h"
#include "tests/support/le_words.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace card_test {

namespace card = platform::card;

using testsupport::Words;

class CardHost {
public:
    explicit CardHost(card::SimulatedCard& simulated, int index = 0) {
        int error = 0;
        device_ = simulated.Open(index, &error);
        // The open error is printed beside the failure, but the host is still built.
        EXPECT_NE(device_, nullptr) << error;
    }

    // Sends a control; `output` holds the reply.
    card::ControlResult Send(uint32_t code, const std::vector<uint8_t>& input = {}, size_t outputSize = 0) {
        // output is refilled with zeros to exactly outputSize before each control, so the buffer
        // size the card sees is outputSize, and bytes a reply does not reach read as 0.
        output.assign(outputSize, 0);
        return device_->Control(code, input, output);
    }

    card::ControlResult MailboxWrite(uint32_t offset, std::initializer_list<uint32_t> words) {
        // The byte count is four per word, so two words give 8.
        std::vector<uint8_t> input = Words({card::kMailboxAddress, offset, static_cast<uint32_t>(4 * words.size())});
        const std::vector<uint8_t> bytes = Words(words);
        input.insert(input.end(), bytes.begin(), bytes.end());
        return Send(card::control::kWriteMailbox, input);
    }

    // The word at `offset`, or 0 when the read fails.
    uint32_t MailboxRead(uint32_t offset) {
        const auto result = Send(card::control::kReadMailbox, Words({card::kMailboxAddress, offset, 4}), 8);
        // The reply is 8 bytes and the word read sits at bytes 4 to 7.
        return result.error == 0 ? platform::ReadLe32(output.data() + 4) : 0;
    }

    card::ControlResult MemoryWrite(uint32_t address, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> input = Words({address, static_cast<uint32_t>(bytes.size())});
        input.insert(input.end(), bytes.begin(), bytes.end());
        return Send(card::control::kWriteMemory, input);
    }

    // The steps of a host to each stage.
    void Load() {
        ASSERT_EQ(Send(card::control::kPreLoad1).error, 0);
        ASSERT_EQ(Send(card::control::kPreLoad2).error, 0);
    }
    void Start() {
        Load();
        ASSERT_EQ(Send(card::control::kStartFirmware).error, 0);
    }
    // Reads the handshake word until the firmware is ready.
    void AwaitReady() {
        Start();
        // At most ten reads; the loop stops early once the ready word appears and does not fail if
        // it never does.
        for (int i = 0; i < 10 && MailboxRead(card::kHandshakeOffset) != card::kFirmwareReady; ++i) {
        }
    }
    void Answer() {
        AwaitReady();
        ASSERT_EQ(MailboxWrite(card::kHandshakeOffset, {card::kHostAnswer}).error, 0);
    }
    void Post(uint32_t command, std::initializer_list<uint32_t> parameters) {
        ASSERT_EQ(MailboxWrite(card::kCommandOffset, {command}).error, 0);
        ASSERT_EQ(MailboxWrite(card::kParametersOffset, parameters).error, 0);
        // The notify control carries only the first parameter word, so Post needs at least one
        // parameter.
        ASSERT_EQ(Send(card::control::kNotifyCommand, Words({*parameters.begin()})).error, 0);
        ASSERT_EQ(MailboxWrite(card::kHandshakeOffset, {card::kCommandPosted}).error, 0);
    }
    void SetUp(uint32_t frameBufferAddress) {
        Answer();
        // The setup block is 1, 25 and then the frame buffer address.
        Post(card::kSetupCommand, {1, 25, frameBufferAddress});
    }

    // Reply bytes of the last Send, public so that tests can inspect them.
    std::vector<uint8_t> output;

private:
    std::unique_ptr<card::CardDevice> device_;
};

}  // namespace card_test
