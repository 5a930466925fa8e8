#include "platform/screen/sigpipe_guard.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool PipePending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// A write to a socket whose peer is gone (what libxcb does after the X server
// died) fails with EPIPE and leaves no signal behind.
TEST(SigpipeGuard, WriteToAClosedPeerFailsWithoutTheSignal) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    close(fds[1]);
    {
        platform::SigpipeGuard guard;
        const char byte = 0;
        errno = 0;
        EXPECT_EQ(write(fds[0], &byte, 1), -1);
        EXPECT_EQ(errno, EPIPE);
    }
    EXPECT_FALSE(PipePending());
    close(fds[0]);
}

}  // namespace
