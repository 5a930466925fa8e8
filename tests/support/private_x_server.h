#pragma once
// PrivateXServer: an Xvfb of the test's own, so that no other client (or
// test running beside it) draws on the screen a test watches, and so that a
// test can take the server away.

#include <sys/types.h>

#include <string>

namespace testsupport {

class PrivateXServer {
public:
    // Starts Xvfb with one screen of width x height at 24 bits and waits
    // until it accepts connections. Throws std::runtime_error on failure.
    PrivateXServer(int width, int height);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", for XOpenDisplay and the drivers.
    const std::string& DisplayName() const { return display_; }
    // Ends the server and waits until it is gone.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testsupport
