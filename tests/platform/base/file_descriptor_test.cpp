/*
 * Tests FileDescriptor, a holder of a POSIX descriptor that hands ownership over on move and
 * closes on destruction or Close, and WriteAll, which writes a whole buffer to a descriptor or
 * fails. A pipe supplies real descriptors so fcntl can check whether each is still open.
 */
#include "platform/base/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// F_GETFD returns -1 only for a descriptor that is not open, so this probes without changing the
// descriptor.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, TheLastOwnerClosesOnce) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform::FileDescriptor writeEnd(fds[1]);
    {
        platform::FileDescriptor readEnd(fds[0]);
        platform::FileDescriptor moved(std::move(readEnd));
        EXPECT_FALSE(readEnd.Valid());
        EXPECT_EQ(moved.Get(), fds[0]);
        platform::FileDescriptor assigned;
        assigned = std::move(moved);
        EXPECT_FALSE(moved.Valid());
        EXPECT_TRUE(IsOpen(fds[0]));
    }
    // Only assigned, the last holder, closed the read end when the block ended; the moved-from
    // holders closed nothing.
    EXPECT_FALSE(IsOpen(fds[0]));
    EXPECT_TRUE(writeEnd.Close());
    EXPECT_FALSE(IsOpen(fds[1]));
    // Close on a holder that holds nothing still reports success.
    EXPECT_TRUE(writeEnd.Close());  // nothing held any more
}

TEST(FileDescriptor, WriteAllWritesEverythingOrFails) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform::FileDescriptor readEnd(fds[0]);
    platform::FileDescriptor writeEnd(fds[1]);
    const std::string text(3000, 'k');
    // Nothing reads until WriteAll returns, so the whole 3000-byte text must fit in the pipe's
    // buffer.
    ASSERT_TRUE(platform::WriteAll(writeEnd.Get(), text));
    std::string got(text.size(), '\0');
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop gathers until every byte has arrived.
    while (done < got.size()) {
        const ssize_t n = read(readEnd.Get(), got.data() + done, got.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, text);
    readEnd.Close();
    // Writing through the holder after its Close must fail rather than report success.
    EXPECT_FALSE(platform::WriteAll(readEnd.Get(), "x"));
}

}  // namespace
