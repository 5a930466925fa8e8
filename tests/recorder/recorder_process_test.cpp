// The real dramsel, steered by the morvell tool as its tray controller,
// recording the headless (synthetic, black) screen.

#include "common/ijl_jpeg_lib.h"
#include "common/recording_file.h"
#include "common/server_message.h"
#include "tests/recorder/scripted_server.h"
#include "tests/recorder/tray_session.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using recorder_test::Contains;
using recorder_test::RecorderFolder;
using recorder_test::TraySession;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The recording is finalised, loads, and starts with a full black frame.
void ExpectFinishedRecording(const std::filesystem::path& path) {
    common::RecordingFile file(path.string(), common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    const auto& records = file.records();
    // A stop that comes before the first pass leaves only the last full frame.
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(file.headerWord(), 4 + 32 * records.size());
    const common::Rect full{0, 0, 1024, 768};
    EXPECT_EQ(records.front().rect, full);
    EXPECT_EQ(records.back().rect, full);

    std::vector<uint8_t> payload(4 << 20);
    common::tagINDEX first;
    first.data = payload.data();
    ASSERT_EQ(file.ReadAt(first, payload.size(), 0), common::RecordingFile::kFrame);
    common::IJL_JpegLib jpeg(100, 24);
    std::vector<uint8_t> pixels(1024 * 768 * 3);
    ASSERT_EQ(jpeg.Decode(first.rect, pixels.data(), pixels.size(), payload.data(), first.size), 0);
    EXPECT_LE(*std::max_element(pixels.begin(), pixels.end()), 8);
}

struct Script {
    const char* name;
    std::vector<std::string> steps;
};

void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

class RecorderProcessTest : public ::testing::TestWithParam<Script> {};

TEST_P(RecorderProcessTest, RunEndsWithAFinalisedRecording) {
    RecorderFolder folder;
    TraySession session(folder, GetParam().steps);
    bool succeeded = false;
    const auto lines = session.Finish(&succeeded);
    EXPECT_TRUE(succeeded) << Joined(lines);
    EXPECT_TRUE(Contains(lines, "exit 0")) << Joined(lines);
    ExpectFinishedRecording(folder.Recording());
}

// Stopped by the stop message, and by a quit request in each of its forms.
const Script kScripts[] = {
    {"PauseResumeStop", {"pause", "start", "stop"}},
    {"StopWhilePaused", {"pause", "stop"}},
    {"Sigterm", {"term"}},
    {"SigtermWhilePaused", {"pause", "term"}},
    {"Sigint", {"int"}},
    {"QuitMessage", {"quit"}},
};

INSTANTIATE_TEST_SUITE_P(Recorder, RecorderProcessTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// A recording that reaches the file size limit (a full disk does the same)
// ends through the failure path: the reason is logged, the controller gets
// WM_REC_FAILED, and the recording keeps, finalised, the frames before.
// Locally the first frame already fails; from a server the second does.
TEST(RecorderProcessFailureTest, FileSizeLimitEndsTheRecordingWithATrace) {
    for (const bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "from the server" : "local");
        std::vector<uint8_t> frames;
        for (uint32_t time : {0u, 100u}) {
            common::tagINDEX record;
            record.type = 1;
            record.time = time;
            record.rect = {0, 0, 16, 16};
            common::frame_stream::AppendScreenFrame(frames, record, std::vector<uint8_t>(1000, 7));
        }
        std::optional<recorder_test::ScriptedServer> server;
        if (fromServer) {
            server.emplace([&](recorder_test::ScriptedPeer& peer) {
                ASSERT_TRUE(peer.Handshake());
                EXPECT_EQ(peer.ReadByte(), 0x05);
                peer.Send(frames);
                EXPECT_EQ(peer.ReadByte(), 0x03);
                peer.ShutdownSend();
                peer.WaitForClientEnd();
            });
        }
        RecorderFolder folder(fromServer ? std::vector<std::string>{"DkFromSvr=-1", "ServerName=127.0.0.1",
                                                                     "Port=" + server->Port()}
                                         : std::vector<std::string>{});
        const uint64_t limit = common::RecordingFile::kDataStart + (fromServer ? 1500 : 1);
        TraySession session(folder, {"wait:failed", "stop"}, {}, limit);
        bool succeeded = false;
        const auto lines = session.Finish(&succeeded);
        if (server) server->Join();
        EXPECT_TRUE(succeeded) << Joined(lines);
        EXPECT_TRUE(Contains(lines, "received WM_REC_FAILED")) << Joined(lines);
        EXPECT_TRUE(Contains(lines, "exit 0")) << Joined(lines);
        EXPECT_TRUE(Contains(testsupport::LogMessages(folder.Path() / "dramsel.log"),
                             "the screen recording cannot take another frame: File too large"));
        if (fromServer) {
            common::RecordingFile file(folder.Recording().string(), common::RecordingFile::SharedRead);
            ASSERT_TRUE(file.Open());
            EXPECT_EQ(file.records().size(), 1u);
            EXPECT_EQ(file.headerWord(), 4u + 32u);
        }
    }
}

TEST(RecorderProcessFailureTest, MissingWizardIsAVersionMismatch) {
    RecorderFolder folder;
    std::filesystem::remove(folder.Path() / "Kestrin");
    TraySession session(folder, {"wait:mismatch"});
    const auto lines = session.Finish();
    EXPECT_TRUE(Contains(lines, "received WM_REC_VERSION_MISMATCH")) << Joined(lines);
    EXPECT_TRUE(Contains(lines, "exit 255")) << Joined(lines);
    EXPECT_FALSE(std::filesystem::exists(folder.Recording()));
}

// The IVSee card (vgaCapDev 1, the default) needs its maker's kit, which
// does not exist on Linux: the start fails with the card's text.
TEST(RecorderProcessFailureTest, IVSeeCardCannotStartWithoutItsKit) {
    RecorderFolder folder({"DkFromVGA=-1"});
    TraySession session(folder, {});
    const auto lines = session.Finish();
    EXPECT_TRUE(Contains(lines, "屏幕录制程序: 初始化VGA 采集卡失败!")) << Joined(lines);
    EXPECT_TRUE(Contains(lines, "exit 255")) << Joined(lines);
    EXPECT_FALSE(Contains(lines, "received WM_REC_FAILED")) << Joined(lines);
}

TEST(RecorderProcessFailureTest, ScreenThatCannotOpenIsShownInAMessageBox) {
    RecorderFolder folder;
    // No display to record: the grabber's text reaches the (headless)
    // message box, and the recorder ends with -1.
    TraySession session(folder, {}, {{"KVD_UI", std::nullopt}, {"DISPLAY", ":4999"}});
    const auto lines = session.Finish();
    EXPECT_TRUE(Contains(lines, "屏幕录制程序: 初始化显示驱动失败!")) << Joined(lines);
    EXPECT_TRUE(Contains(lines, "exit 255")) << Joined(lines);
}

}  // namespace
