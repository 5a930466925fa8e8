// The recorder's server mode against a capture server played from a script:
// the handshake, the session's commands, what the receive thread records,
// how each kind of stream end leaves the recording, and the audio blocks.

#include "recorder/server_session.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "common/recording_file.h"
#include "common/server_message.h"
#include "platform/base/byte_order.h"
#include "platform/base/tick.h"
#include "recorder/audio_block_player.h"
#include "tests/recorder/scripted_server.h"
#include "tests/support/child_process.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

namespace {

using recorder::ReceiveThread;
using recorder::ServerSession;
using testsupport::LogMessages;
using recorder_test::ReadCounter;
using testsupport::RefusingPort;
using recorder_test::ScriptedPeer;
using recorder_test::ScriptedServer;

// The screen payload cap for a 640x480 picture at 3 bytes a pixel: 921600 bytes, the number the
// oversized-frame log line names.
constexpr uint32_t kScreenBytes = 640 * 480 * 3;
constexpr uint32_t kGuardMs = 20000;

// Deterministic bytes that depend on the seed and position; for seed 1, byte 0 is 31 and byte 1 is
// 38, and the i >> 9 term shifts the pattern every 512 bytes so that it does not repeat every 256.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7 + (i >> 9));
    return bytes;
}

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One screen frame as the server sends it. Its offset field carries
// rubbish: the recorder must put the real one in its place.
struct Frame {
    common::tagINDEX record;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> wire;
};

// The wire is encoded before record.size is set; the size is filled in afterwards only as the
// value ExpectRecorded compares with.
Frame MakeFrame(uint32_t time, common::Rect rect, size_t size, uint8_t seed) {
    Frame frame;
    frame.record.type = 1;
    frame.record.time = time;
    frame.record.rect = rect;
    // ExpectRecorded checks that the recording holds the running file offset instead of this
    // value.
    frame.record.offset = 0xDEADBEEF;
    frame.payload = Pattern(size, seed);
    common::frame_stream::AppendScreenFrame(frame.wire, frame.record, frame.payload);
    frame.record.size = static_cast<uint32_t>(size);
    return frame;
}

std::vector<uint8_t> AudioBlock(const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> wire;
    common::frame_stream::AppendAudioBlock(wire, pcm);
    return wire;
}

std::vector<uint8_t> CameraFrame(size_t size) {
    std::vector<uint8_t> wire;
    // The rectangle is fixed at 320x240 whatever the payload size, with seed 9 for its bytes.
    common::frame_stream::AppendCameraFrame(wire, common::Rect{0, 0, 320, 240}, Pattern(size, 9));
    return wire;
}

class ServerSessionTest : public ::testing::Test {
protected:
    // Every test needs a created recording, since ServerSession and its receive thread write into
    // recording_.
    void SetUp() override { ASSERT_TRUE(recording_.Create()); }

    ServerSession::Options OptionsFor(const ScriptedServer& server) {
        ServerSession::Options options;
        options.port = server.Port();
        options.maxScreenPayload = kScreenBytes;
        // Each socket the session reads from is wrapped in an ObservedSource that shares reads_,
        // which lets a script wait with reads_->WaitFor until the client has taken a given number
        // of bytes.
        options.makeSource = [reads = reads_](int fd) {
            return std::make_unique<recorder_test::ObservedSource>(fd, reads);
        };
        return options;
    }

    ReceiveThread::Hooks Hooks() {
        return {.connectionLost =
                    [this] {
                        // Told before the recording is finalised.
                        EXPECT_FALSE(recording_.Finalised());
                        // lost_ counts the losses and gone_ lets a test wait for the first one
                        // before it stops the session.
                        ++lost_;
                        gone_.Set();
                    },
                .recordingFailed = [this] { ++recordingFailed_; },
                .playAudio = [this](std::span<const uint8_t> block) { player_->PlayAudioBlock(block); }};
    }

    // The finished recording, loaded as the player loads it.
    void ExpectRecorded(const std::vector<Frame>& frames) {
        common::RecordingFile file(recordingPath_.string(), common::RecordingFile::SharedRead);
        ASSERT_TRUE(file.Open());
        ASSERT_EQ(file.records().size(), frames.size());
        // Payloads are packed back to back from kDataStart, each offset being the previous one
        // plus its size; with payloads of 5000 and 1200 bytes the second starts at kDataStart +
        // 5000.
        uint32_t offset = common::RecordingFile::kDataStart;
        for (size_t i = 0; i < frames.size(); ++i) {
            const common::tagINDEX& got = file.records()[i];
            const common::tagINDEX& sent = frames[i].record;
            EXPECT_EQ(got.type, sent.type) << i;
            EXPECT_EQ(got.time, sent.time) << i;
            EXPECT_EQ(got.size, sent.size) << i;
            EXPECT_EQ(got.rect, sent.rect) << i;
            EXPECT_EQ(got.offset, offset) << i;
            std::vector<uint8_t> payload(got.size);
            common::tagINDEX read = got;
            read.data = payload.data();
            // The payload is read through the record's own offset and size, as the player would.
            ASSERT_TRUE(file.ReadPayload(read, payload.size())) << i;
            EXPECT_EQ(payload, frames[i].payload) << i;
            offset += got.size;
        }
    }

    uint32_t HeaderWord() {
        const std::vector<uint8_t> bytes = ReadAll(recordingPath_);
        // The first four bytes read as little endian; a file shorter than that gives 0, which no
        // expected header word matches.
        return bytes.size() >= 4 ? platform::ReadLe32(bytes.data()) : 0;
    }

    testsupport::TempDir dir_;
    const std::filesystem::path logPath_ = dir_ / "dramsel.log";
    const std::filesystem::path recordingPath_ = dir_ / "Screen.kvd";
    const std::filesystem::path audioPath_ = dir_ / "played.raw";
    common::LogFile log_{logPath_};
    recorder::ScreenRecording recording_{recordingPath_.string()};
    std::unique_ptr<recorder::AudioBlockPlayer> player_ = std::make_unique<recorder::AudioBlockPlayer>(
        &log_, platform::WaveOutput::Options{.device = "file:'" + audioPath_.string() + "',raw"});
    std::shared_ptr<ReadCounter> reads_ = std::make_shared<ReadCounter>();
    std::atomic<int> lost_{0};
    std::atomic<int> recordingFailed_{0};
    platform::ManualResetEvent gone_;
};

// ---- handshake -------------------------------------------------------------

struct HandshakeCase {
    const char* name;
    // Answers of 0x00 and above are sent as one byte.
    int answer;  // -1: the server closes instead
    bool accepted;
};

void PrintTo(const HandshakeCase& c, std::ostream* out) { *out << c.name; }

class HandshakeTest : public ServerSessionTest, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(HandshakeTest, OnlyAckAcceptsTheConnection) {
    const HandshakeCase& c = GetParam();
    // Written by the script's thread and read only after Join.
    int firstByte = -1;
    ScriptedServer server([&](ScriptedPeer& peer) {
        firstByte = peer.ReadByte();
        // The server either answers with one byte or shuts its sending side, so the client sees an
        // end of stream instead of an answer.
        if (c.answer >= 0) peer.Send(static_cast<uint8_t>(c.answer));
        if (c.answer < 0) peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    recorder::ServerConnection connection(&log_);
    EXPECT_EQ(connection.ConnectToServer("127.0.0.1", server.Port()), c.accepted);
    // The connection keeps a socket only when the handshake was accepted; otherwise it is -1.
    EXPECT_EQ(connection.Socket() >= 0, c.accepted);
    connection.CloseServerConnection();
    server.Join();
    // Every case starts with the client sending Register (0x01) before anything else.
    EXPECT_EQ(firstByte, 0x01);
    // A refused handshake is not logged.
    EXPECT_TRUE(LogMessages(logPath_).empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, HandshakeTest,
                         ::testing::Values(HandshakeCase{"Ack", 0x06, true},
                                           HandshakeCase{"KeepAliveAnswer", 0x07, false},
                                           HandshakeCase{"Zero", 0x00, false},
                                           HandshakeCase{"ScreenFrameType", 0x02, false},
                                           HandshakeCase{"Closed", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerSessionTest, WrongAnswerFailsTheStart) {
    ScriptedServer server([](ScriptedPeer& peer) {
        // 0x07 is not the acknowledgement, so the session's Start must fail even though the server
        // replied.
        peer.Handshake(0x07);
        peer.WaitForClientEnd();
    });
    ServerSession session(OptionsFor(server), recording_, Hooks(), &log_);
    EXPECT_FALSE(session.Start());
}

TEST_F(ServerSessionTest, NoListenerTriesEveryAddress) {
    const RefusingPort port;
    recorder::ServerConnection connection(&log_);
    EXPECT_FALSE(connection.ConnectToServer("127.0.0.1", port.Port()));
    EXPECT_EQ(connection.Socket(), -1);
    // 111 is ECONNREFUSED on Linux: the port refuses, and the connection logs that error and then
    // gives up.
    EXPECT_EQ(LogMessages(logPath_), (std::vector<std::string>{"socket failed:111", "Unable to establish connection."}));
}

TEST_F(ServerSessionTest, SilentServerTimesOut) {
    ScriptedServer server([](ScriptedPeer& peer) {
        peer.ReadByte();
        peer.WaitForClientEnd();
    });
    // Under the scoped fake time the 5000 ms limit is measured on that clock, which the check on
    // Now then reads.
    platform::ScopedFakeTime time;
    recorder::ServerConnection connection(&log_, 5000);
    EXPECT_FALSE(connection.ConnectToServer("127.0.0.1", server.Port()));
    EXPECT_EQ(connection.Socket(), -1);
    EXPECT_GE(time.time().Now(), 5000u);
    EXPECT_EQ(LogMessages(logPath_), (std::vector<std::string>{"no answer from the capture server within 5000 ms"}));
}

// ---- a whole session -------------------------------------------------------

TEST_F(ServerSessionTest, FullSessionRecordsExactlyWhatWasSent) {
    // Six frames, one of them with no payload, so the header word must come to 4 + 32 * 6 = 196.
    const std::vector<Frame> frames = {
        MakeFrame(0, {0, 0, 640, 480}, 5000, 1),        // before the start reached the server
        MakeFrame(100, {10, 20, 110, 70}, 1200, 2),     // running
        MakeFrame(200, {0, 0, 640, 480}, 70000, 3),     // split across the client's reads
        MakeFrame(300, {5, 5, 6, 6}, 0, 4),             // paused: frozen time, no payload
        MakeFrame(300, {100, 100, 200, 150}, 900, 5),   // still paused
        MakeFrame(340, {0, 0, 640, 480}, 3000, 6),      // resumed
    };
    // Filled by the script's thread; compared only after server.Join.
    std::vector<int> commands;
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        peer.Send(frames[0].wire);
        // ReadByte blocks until session.Start sends its command, so frame 0 reaches the client
        // before the start does.
        commands.push_back(peer.ReadByte());  // Start
        peer.Send(frames[1].wire);
        // The record of frame 2 arrives in two pieces: the reader has taken
        // the first before the second is sent.
        const std::vector<uint8_t>& split = frames[2].wire;
        // The first 20 bytes end inside the 33-byte header (a type byte and a 32-byte record), so
        // the reader must finish it in a later read.
        peer.Send({split.data(), 20});
        // Sent() includes the 20 bytes just sent, so this waits until the client has read all of
        // them.
        ASSERT_TRUE(reads_->WaitFor(peer.Sent()));
        peer.Send({split.data() + 20, split.size() - 20});
        peer.Send(0x07);  // a stray keep-alive answer is skipped
        commands.push_back(peer.ReadByte());  // PauseToggle
        peer.Send(frames[3].wire);
        peer.Send(CameraFrame(777));  // camera frames are not recorded
        peer.Send(frames[4].wire);
        commands.push_back(peer.ReadByte());  // Start (resume)
        peer.Send(frames[5].wire);
        commands.push_back(peer.ReadByte());  // Stop
        peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    ServerSession session(OptionsFor(server), recording_, Hooks(), &log_);
    // Start, Pause, Start and Stop send the four command bytes that the script collects in order.
    ASSERT_TRUE(session.Start());
    session.Pause();
    ASSERT_TRUE(session.Start());
    session.Stop();
    // The server shut its side after the Stop, which is what ends the session as StreamClosed.
    EXPECT_EQ(session.HowEnded(), ReceiveThread::End::StreamClosed);
    EXPECT_FALSE(recording_.Finalised());  // the stop handling finalises
    EXPECT_TRUE(recording_.Finalise());
    // Closing the session ends the client's side, which lets the script's WaitForClientEnd return
    // so that Join can finish.
    session.Close();
    server.Join();

    // 0x05 is Start, 0x04 the pause toggle and 0x03 Stop.
    EXPECT_EQ(commands, (std::vector<int>{0x05, 0x04, 0x05, 0x03}));
    EXPECT_EQ(HeaderWord(), 4u + 32u * frames.size());
    ExpectRecorded(frames);
    EXPECT_EQ(lost_.load(), 0);
    EXPECT_TRUE(LogMessages(logPath_).empty());
}

TEST_F(ServerSessionTest, StopDoesNotWaitForeverForTheServer) {
    // A single 800-byte frame that must survive a stop that times out.
    const Frame frame = MakeFrame(50, {0, 0, 640, 480}, 800, 1);
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        peer.Send(frame.wire);
        EXPECT_EQ(peer.ReadByte(), 0x03);
        peer.WaitForClientEnd();  // and never closes its own side
    });
    ServerSession::Options options = OptionsFor(server);
    // The server never closes its side, so only this limit ends the stop's wait.
    options.stopTimeoutMs = 10000;
    ServerSession session(options, recording_, Hooks(), &log_);
    ASSERT_TRUE(session.Start());
    // The frame must have been read before the stop, otherwise it might never reach the recording.
    ASSERT_TRUE(reads_->WaitFor(frame.wire.size()));
    // Fake time starts only here, so the stop's 10000 ms wait is measured on the scoped clock.
    platform::ScopedFakeTime time;
    session.Stop();
    EXPECT_GE(time.time().Now(), 10000u);
    // The test does not fix which end the timed-out stop reports, only that the thread is no
    // longer running.
    EXPECT_NE(session.HowEnded(), ReceiveThread::End::Running);
    EXPECT_TRUE(recording_.Finalise());
    session.Close();
    server.Join();
    ExpectRecorded({frame});
}

// ---- how the stream ends ---------------------------------------------------

enum class Ending { CloseSide, EndOfStreamMessage, Reset, BeyondTheHardCap };

struct EndingCase {
    const char* name;
    Ending ending;
    // The server reads the recorder's Stop (0x03) before it ends the stream.
    bool afterStop;  // the server ends the stream in answer to the recorder's stop
    ReceiveThread::End end;
    std::vector<std::string> logged;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class StreamEndTest : public ServerSessionTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(StreamEndTest, LeavesTheRecordingWithEveryFrameSent) {
    const EndingCase& c = GetParam();
    // Only the three cases that expect ConnectionLost must call the hook and finalise the
    // recording.
    const bool lost = c.end == ReceiveThread::End::ConnectionLost;
    const std::vector<Frame> frames = {MakeFrame(10, {0, 0, 640, 480}, 4000, 1),
                                       MakeFrame(120, {1, 2, 3, 4}, 16, 2)};
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        for (const Frame& frame : frames) peer.Send(frame.wire);
        // Everything sent is read before the end comes (a reset would
        // otherwise throw unread bytes away).
        ASSERT_TRUE(reads_->WaitFor(peer.Sent()));
        if (c.afterStop) {
            EXPECT_EQ(peer.ReadByte(), 0x03);
        }
        switch (c.ending) {
        case Ending::CloseSide: peer.ShutdownSend(); break;
        case Ending::EndOfStreamMessage: peer.Send(0x03); break;
        // After Reset the socket is closed, so the script returns at once instead of waiting for
        // the client's end.
        case Ending::Reset: peer.Reset(); return;
        case Ending::BeyondTheHardCap: {
            common::tagINDEX record;
            record.type = 1;
            // One byte past the hard cap; only the 33-byte header is sent and no payload follows
            // it.
            record.size = common::frame_stream::kPayloadHardCap + 1;
            std::vector<uint8_t> header(33);
            header[0] = 0x02;
            common::index_record::Encode(record, header.data() + 1);
            peer.Send(header);
            break;
        }
        }
        peer.WaitForClientEnd();
    });
    ServerSession session(OptionsFor(server), recording_, Hooks(), &log_);
    ASSERT_TRUE(session.Start());
    // After a loss the stop finds the thread ending by itself.
    if (!c.afterStop) {
        // Stop is called only after the loss hook has run, so it finds the receive thread ending
        // by itself.
        ASSERT_TRUE(gone_.Wait(kGuardMs));
    }
    session.Stop();
    session.Close();
    EXPECT_EQ(session.HowEnded(), c.end);
    EXPECT_EQ(lost_.load(), lost ? 1 : 0);
    EXPECT_EQ(recording_.Finalised(), lost);  // a loss finalises; a stop leaves it to its caller
    // The result is not checked because after a loss the recording is already finalised.
    recording_.Finalise();
    server.Join();
    // Two frames: 4 + 32 * 2 = 68.
    EXPECT_EQ(HeaderWord(), 4u + 32u * frames.size());
    ExpectRecorded(frames);
    // The closes and end messages that answer a stop log nothing; an early end logs kEndedEarly; a
    // reset logs the failed shutdown; the hard-cap header logs nothing.
    EXPECT_EQ(LogMessages(logPath_), c.logged);
}

constexpr const char* kEndedEarly = "the capture server ended the stream before the stop";

INSTANTIATE_TEST_SUITE_P(
    Endings, StreamEndTest,
    ::testing::Values(
        EndingCase{"ServerClosesItsSideAfterTheStop", Ending::CloseSide, true, ReceiveThread::End::StreamClosed, {}},
        EndingCase{"EndOfStreamMessageAfterTheStop", Ending::EndOfStreamMessage, true,
                   ReceiveThread::End::EndOfStream, {}},
        // The server cut the recorder off (a client it found too slow, say):
        // a loss, with a trace.
        EndingCase{"ServerClosesItsSideBeforeTheStop", Ending::CloseSide, false, ReceiveThread::End::ConnectionLost,
                   {kEndedEarly}},
        EndingCase{"EndOfStreamMessageBeforeTheStop", Ending::EndOfStreamMessage, false,
                   ReceiveThread::End::ConnectionLost, {kEndedEarly}},
        // A reset socket is no longer connected when the recorder closes it.
        EndingCase{"ConnectionReset", Ending::Reset, false, ReceiveThread::End::ConnectionLost,
                   {"shutdown failed: 107"}},
        EndingCase{"PayloadBeyondTheHardCap", Ending::BeyondTheHardCap, false, ReceiveThread::End::ConnectionLost,
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Messages larger than the recorder takes, but within what a stream can
// carry, are read past; the session goes on, and each kind is logged once.
TEST_F(ServerSessionTest, OversizedMessagesAreSkippedAndTheRecordingGoesOn) {
    const std::vector<Frame> frames = {MakeFrame(10, {0, 0, 640, 480}, 4000, 1),
                                       MakeFrame(20, {0, 0, 8, 8}, 100, 2)};
    // kScreenBytes + 1 = 921601 bytes, one byte over what the session accepts.
    const Frame tooLarge = MakeFrame(15, {0, 0, 640, 480}, kScreenBytes + 1, 3);
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        peer.Send(frames[0].wire);
        peer.Send(tooLarge.wire);
        // One byte over the 88200 that an audio block may carry.
        peer.Send(AudioBlock(Pattern(88201, 4)));
        peer.Send(tooLarge.wire);
        peer.Send(frames[1].wire);
        EXPECT_EQ(peer.ReadByte(), 0x03);
        peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    ServerSession session(OptionsFor(server), recording_, Hooks(), &log_);
    ASSERT_TRUE(session.Start());
    // The audio block counts as 5 header bytes plus its 88201; the wait ensures every skipped
    // message was read through before the stop.
    ASSERT_TRUE(reads_->WaitFor(frames[0].wire.size() + 2 * tooLarge.wire.size() + 5 + 88201 + frames[1].wire.size()));
    session.Stop();
    EXPECT_EQ(session.HowEnded(), ReceiveThread::End::StreamClosed);
    EXPECT_EQ(lost_.load(), 0);
    EXPECT_TRUE(recording_.Finalise());
    session.Close();
    server.Join();
    ExpectRecorded(frames);
    // Two oversized screen frames were sent, but each kind of message is logged only once.
    EXPECT_EQ(LogMessages(logPath_),
              (std::vector<std::string>{"skipped a screen frame of 921601 bytes, more than the 921600 it may have",
                                        "skipped an audio block of 88201 bytes, more than the 88200 it may have"}));
}

// ---- audio -----------------------------------------------------------------

TEST_F(ServerSessionTest, AudioBlocksReachTheDeviceIntactAndInOrder) {
    const std::vector<uint8_t> first = Pattern(88200, 1);
    const std::vector<uint8_t> second = Pattern(88200, 2);
    // Only its first 1000 bytes are checked below, and the rest of the played file must be zeros.
    const std::vector<uint8_t> shortBlock = Pattern(1003, 3);  // 250 whole samples and 3 bytes
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        peer.Send(AudioBlock(first));
        peer.Send(CameraFrame(50000));
        peer.Send(AudioBlock(second));
        peer.Send(AudioBlock(shortBlock));
        EXPECT_EQ(peer.ReadByte(), 0x03);
        peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    {
        // The session is destroyed in its own scope, before the server is joined and the player is
        // reset.
        ServerSession session(OptionsFor(server), recording_, Hooks(), &log_);
        ASSERT_TRUE(session.Start());
        session.Stop();
        EXPECT_EQ(session.HowEnded(), ReceiveThread::End::StreamClosed);
    }
    server.Join();
    // Waits until every block handed to the player has gone on to the device.
    ASSERT_TRUE(player_->WaitUntilHandedOver(kGuardMs));
    player_.reset();  // closes the device, which writes the file out

    const std::vector<uint8_t> played = ReadAll(audioPath_);
    // Two full blocks plus the 1000 whole-sample bytes of the short one: 177400 bytes at least.
    ASSERT_GE(played.size(), 2u * 88200 + 1000);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), played.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), played.begin() + 88200));
    EXPECT_TRUE(std::equal(shortBlock.begin(), shortBlock.begin() + 1000, played.begin() + 2 * 88200));
    // Anything played after the three blocks must be silence.
    EXPECT_TRUE(std::all_of(played.begin() + 2 * 88200 + 1000, played.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(LogMessages(logPath_).empty());
}

TEST_F(ServerSessionTest, AudioDeviceFailureIsLoggedOnce) {
    // The device name names no device, so opening it fails.
    recorder::AudioBlockPlayer player(&log_, {.device = "kvd_no_such_device"});
    const std::vector<uint8_t> block = Pattern(88200, 1);
    // Three blocks, each waited for in turn, still leave only one line in the log.
    for (int i = 0; i < 3; ++i) {
        player.PlayAudioBlock(block);
        ASSERT_TRUE(player.WaitUntilHandedOver(kGuardMs));
    }
    const std::vector<std::string> lines = LogMessages(logPath_);
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 tests only whether the line starts with the text.
    EXPECT_EQ(lines[0].rfind("Failed to open waveform output device.", 0), 0u) << lines[0];
}

}  // namespace
