// Run under ThreadSanitizer: eight threads log at once, as the server's
// main, accept, connection and capture threads do.
#include "common/log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/tick.h"
#include "tests/support/temp_dir.h"

namespace {

// Time that never moves: no writer gives up, so every line must arrive whole.
class StillTime : public platform::TickSource, public platform::Sleeper {
public:
    uint32_t Now() override { return 0; }
    void Sleep(uint32_t) override { std::this_thread::yield(); }
};

TEST(LogFileThreads, LinesFromEightThreadsNeverInterleave) {
    StillTime still;
    platform::InstallTickSource(&still);
    platform::InstallSleeper(&still);
    testsupport::TempDir dir;
    common::LogFile log(dir / "orvandel.log");

    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const std::string padding(700, '.');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) log.Write("thread %d line %d %s end", t, i, padding.c_str());
        });
    }
    for (auto& thread : threads) thread.join();
    platform::InstallTickSource(nullptr);
    platform::InstallSleeper(nullptr);

    std::ifstream in(log.Path());
    const std::regex whole("thread ([0-7]) line ([0-9]+) \\.{700} end------[A-Z][a-z]{2} [A-Z][a-z]{2} .{16}");
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        const int thread = std::stoi(match[1]);
        EXPECT_EQ(std::stoi(match[2]), next[thread]++);  // each thread's lines in its order
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
