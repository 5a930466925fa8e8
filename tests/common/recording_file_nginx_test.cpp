// A recording written by the recorder's own writer, served by Debian's nginx
// and opened by URL, reads exactly as the local file.
#include "common/recording_file.h"

#include <gtest/gtest.h>

#include "tests/common/recording_test_files.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using common::RecordingFile;
using common::tagINDEX;

constexpr size_t kCapacity = 5'760'000;

TEST(RecordingFileNginx, EveryPayloadReadsAsFromTheLocalFile) {
    if (testsupport::NginxServer::Program().empty()) GTEST_SKIP() << "nginx is not installed";
    testsupport::TempDir root;
    std::filesystem::create_directories(root / "course");
    const std::string local = (root / "course" / "Screen.kvd").string();
    {
        RecordingFile writer(local, RecordingFile::Create);
        ASSERT_TRUE(writer.Open());
        // Full frames and small rectangles of many sizes, some past 64 KiB.
        for (uint32_t i = 0; i < 120; ++i) {
            const bool full = i % 15 == 0;
            const uint32_t size = full ? 90'000 + i * 13 : 200 + (i * 7919) % 40'000;
            tagINDEX record = testfiles::Record(i * 40, size, full ? testfiles::kFullArea : testfiles::kPartArea);
            testfiles::Bytes payload = testfiles::Payload(size, static_cast<uint8_t>(i * 31));
            record.data = payload.data();
            ASSERT_TRUE(writer.Append(record));
        }
        ASSERT_TRUE(writer.Close());
    }

    testsupport::NginxServer nginx(root.path());
    RecordingFile remote(nginx.Url("course/Screen.kvd"), RecordingFile::SharedRead);
    RecordingFile disk(local, RecordingFile::SharedRead);
    ASSERT_TRUE(remote.Open());
    ASSERT_TRUE(disk.Open());
    ASSERT_EQ(remote.records().size(), disk.records().size());
    EXPECT_EQ(remote.remoteSize(), std::filesystem::file_size(local));

    // Read as the playback thread does: wait on the reader's event while the
    // next record has not arrived.
    std::vector<uint8_t> fromRemote(kCapacity);
    std::vector<uint8_t> fromDisk(kCapacity);
    tagINDEX a;
    tagINDEX b;
    a.data = fromRemote.data();
    b.data = fromDisk.data();
    for (size_t i = 0; i < disk.records().size(); ++i) {
        while (!remote.IsFetched(remote.playCursor())) {
            remote.SetPlayTime(remote.records()[i].time);
            remote.SetBufferSignalled(false);
            remote.bufferEvent()->Reset();
            if (remote.IsFetched(remote.playCursor())) break;
            remote.bufferEvent()->Wait();
        }
        ASSERT_EQ(remote.NextFrame(a, kCapacity, false, false), disk.NextFrame(b, kCapacity, false, false));
        ASSERT_EQ(a.size, b.size);
        ASSERT_TRUE(std::equal(fromRemote.begin(), fromRemote.begin() + a.size, fromDisk.begin())) << "record " << i;
    }
}

}  // namespace
