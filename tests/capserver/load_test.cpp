// Load on loopback: 1, 8, 32 and 64 clients of a 1920 x 1080 synthetic
// screen whose every grab finds a new textured block. Each client must get
// every frame from its first full frame on, whole and in order; a client that
// stops reading must not slow the others. Prints frames per second,
// grab-to-receive latency and the server's CPU per extra client, which must
// stay within 5 % of the CPU that one client costs (measured in the same
// run): a client's share of a frame is its header and its write.
// Real time throughout; every wait is for an event, each phase is bounded by
// a number of frames.

#include <gtest/gtest.h>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capserver/data_server.h"
#include "capserver/s_cap_processor.h"
#include "common/scr_cap.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/synthetic_screen.h"
#include "tests/capserver/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
using capserver_test::LoopbackClient;
using capserver_test::StreamParser;
using common::Rect;

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kBlockW = 400;
constexpr int32_t kBlockH = 225;
constexpr uint64_t kMeasuredFrames = 50;  // about five seconds at 10 frames a second

// The CPU time (ns) of the server's threads, which are all named "orv-...".
uint64_t ServerCpuNs() {
    uint64_t total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(base + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("orv-", 0) != 0) continue;
        std::ifstream schedstat(base + "/schedstat");
        uint64_t ns = 0;
        schedstat >> ns;
        total += ns;
    }
    ::closedir(tasks);
    return total;
}

// The screen's changes. After each grab a painter thread (not the server's)
// paints the next block at a position no earlier frame used; the next grab
// waits for it. Every grab is therefore a changed one, and every frame's
// grab time and rectangle are known.
class AnimatedScreen {
public:
    explicit AnimatedScreen(platform::SyntheticScreen& screen) : screen_(screen), texture_(kBlockW * kBlockH * 3) {
        // Something like a page of text: dark glyphs of 6 x 10 pixels in
        // cells of 8 x 16 on a light background.
        for (int32_t y = 0; y < kBlockH; ++y) {
            for (int32_t x = 0; x < kBlockW; ++x) {
                const uint32_t cell = static_cast<uint32_t>((y / 16) * 977 + (x / 8) * 131);
                const int32_t gx = x % 8, gy = y % 16;
                const bool ink = gx < 6 && gy >= 3 && gy < 13 && ((cell * 2654435761u >> (gx + 6 * (gy % 5))) & 1);
                uint8_t* p = &texture_[(static_cast<size_t>(y) * kBlockW + x) * 3];
                p[0] = ink ? 40 : 250;
                p[1] = ink ? 30 : 248;
                p[2] = ink ? 30 : 245;
            }
        }
        painter_ = std::thread([this] { PainterLoop(); });
    }
    ~AnimatedScreen() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        painter_.join();
    }

    static Rect BlockOf(uint64_t k) {
        const int32_t step = static_cast<int32_t>(k % 1000);
        const int32_t x = (step % 40) * 38, y = (step / 40) * 34;
        return {x, y, x + kBlockW, y + kBlockH};
    }

    // On the screen thread, around each grab.
    void BeforeGrab() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || painted_ == frames_.size() + 1; });
    }
    void AfterGrab(int32_t result, const Rect& rect) {
        {
            std::lock_guard lock(mutex_);
            if (result == common::kGrabChanged) frames_.push_back({Clock::now(), rect});
        }
        changed_.notify_all();
    }

    struct Frame {
        Clock::time_point grabbed;
        Rect rect;
    };
    uint64_t Count() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    Frame At(uint64_t i) const {
        std::lock_guard lock(mutex_);
        return frames_.at(i);
    }
    bool WaitForCount(uint64_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return frames_.size() >= count; });
    }

private:
    void PainterLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || painted_ == frames_.size(); });
            if (stop_) return;
            const Rect block = BlockOf(painted_);
            lock.unlock();
            screen_.Paint({block.left, block.top, block.right, block.bottom}, texture_.data());
            lock.lock();
            ++painted_;
            changed_.notify_all();
        }
    }

    platform::SyntheticScreen& screen_;
    std::vector<uint8_t> texture_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
    uint64_t painted_ = 0;
    bool stop_ = false;
    std::thread painter_;
};

class AnimatedGrabber : public common::CapBase {
public:
    AnimatedGrabber(std::unique_ptr<common::ScrCap> inner, AnimatedScreen& screen)
        : inner_(std::move(inner)), screen_(screen) {}
    void SetConfig(common::ScrCapConfig config) override { inner_->SetConfig(config); }
    int32_t Grab(Rect* rect, uint8_t* out, bool forceFull) override {
        screen_.BeforeGrab();
        const int32_t result = inner_->Grab(rect, out, forceFull);
        screen_.AfterGrab(result, *rect);
        return result;
    }

private:
    std::unique_ptr<common::ScrCap> inner_;
    AnimatedScreen& screen_;
};

struct Received {
    Rect rect;
    Clock::time_point at;
};

// Reads every client on one thread; a stalled client is not read at all.
class Readers {
public:
    explicit Readers(std::vector<std::unique_ptr<LoopbackClient>>& clients)
        : clients_(clients), parsers_(clients.size()), frames_(clients.size()), ended_(clients.size(), false) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~Readers() {
        stop_ = true;
        thread_.join();
    }
    void Stall(size_t i) { stalled_ = static_cast<int>(i); }
    std::vector<Received> FramesOf(size_t i) const {
        std::lock_guard lock(mutex_);
        return frames_[i];
    }
    bool Broken(size_t i) const {
        std::lock_guard lock(mutex_);
        return parsers_[i].broken();
    }
    bool Ended(size_t i) const {
        std::lock_guard lock(mutex_);
        return ended_[i];
    }
    // Waits until every client but a stalled one has received a frame of
    // `rect`.
    bool WaitForRect(const Rect& rect) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (size_t i = 0; i < frames_.size(); ++i) {
                if (static_cast<int>(i) == stalled_.load()) continue;
                if (std::none_of(frames_[i].begin(), frames_[i].end(),
                                 [&](const Received& r) { return r.rect == rect; })) {
                    return false;
                }
            }
            return true;
        });
    }
    // Waits until every client but a stalled one holds at least `count` frames.
    bool WaitForFrames(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (size_t i = 0; i < frames_.size(); ++i) {
                if (static_cast<int>(i) != stalled_.load() && frames_[i].size() < count) return false;
            }
            return true;
        });
    }

private:
    void Loop() {
        std::vector<uint8_t> chunk(1 << 20);
        while (!stop_) {
            std::vector<pollfd> fds;
            std::vector<size_t> which;
            for (size_t i = 0; i < clients_.size(); ++i) {
                if (static_cast<int>(i) == stalled_.load() || ended_[i]) continue;
                fds.push_back({clients_[i]->fd(), POLLIN, 0});
                which.push_back(i);
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            for (size_t k = 0; k < fds.size(); ++k) {
                if (fds[k].revents == 0) continue;
                const size_t i = which[k];
                const ssize_t got = ::recv(fds[k].fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
                const auto now = Clock::now();
                std::lock_guard lock(mutex_);
                if (got <= 0) {
                    if (got == 0 || (errno != EAGAIN && errno != EINTR)) ended_[i] = true;
                    continue;
                }
                parsers_[i].Feed({chunk.data(), static_cast<size_t>(got)});
                while (auto message = parsers_[i].Next()) {
                    if (message->type == 0x02) frames_[i].push_back({message->record.rect, now});
                }
            }
            changed_.notify_all();
        }
    }

    std::vector<std::unique_ptr<LoopbackClient>>& clients_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<StreamParser> parsers_;
    std::vector<std::vector<Received>> frames_;
    std::vector<bool> ended_;
    std::atomic<int> stalled_{-1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct PhaseResult {
    size_t clients = 0;
    double fps = 0;
    double cpuMsPerFrame = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double othersFps = 0;  // the stalled phase: the rate the reading clients saw
    double stalledDroppedAfterS = 0;
};

class CapserverLoad : public ::testing::Test {
protected:
    void SetUp() override {
        animated_ = std::make_unique<AnimatedScreen>(screen_);
        capserver::SCapProcessor::Options options;
        options.makeGrabber = [this](int32_t* w, int32_t* h) -> std::unique_ptr<common::CapBase> {
            auto inner = std::make_unique<common::ScrCap>(false, common::ScrCap::StampRule::OnFullFrame);
            *w = inner->ScreenWidth();
            *h = inner->ScreenHeight();
            return std::make_unique<AnimatedGrabber>(std::move(inner), *animated_);
        };
        processor_ = std::make_unique<capserver::SCapProcessor>(options);
        capserver::DataServer::Options serverOptions;
        // A client that reads nothing is let go after 2 s here, so that the
        // stalled phase ends soon; the server's own limit is minutes.
        serverOptions.clientLimits.sendDeadline = std::chrono::seconds(2);
        server_ = std::make_unique<capserver::DataServer>(serverOptions);
        server_->AddReceiver(processor_.get());
        ASSERT_TRUE(server_->Start("0"));
        port_ = server_->LocalPorts()[0];
        ASSERT_EQ(processor_->Start(), platform::com::S_OK);
    }
    // Waits until the server holds `count` clients (it lets go of ended ones).
    bool WaitForEntries(size_t count) {
        return capserver_test::SpinUntil([&] { return processor_->Clients().size() == count; }, 60000);
    }

    void TearDown() override {
        server_.reset();
        processor_.reset();
        animated_.reset();
    }

    PhaseResult RunPhase(size_t count, bool stallOne) {
        PhaseResult result;
        result.clients = count;
        std::vector<std::unique_ptr<LoopbackClient>> clients;
        for (size_t i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (stallOne && i == 0) {
                const int small = 4096;  // fills at once when not read
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            }
            clients.push_back(std::make_unique<LoopbackClient>(fd, port_));
            EXPECT_TRUE(clients.back()->connected());
            clients.back()->Send(0x01);
            EXPECT_EQ(clients.back()->Read(1), std::vector<uint8_t>{0x06});
        }
        for (auto& client : clients) client->Send(0x05);
        Readers readers(clients);
        EXPECT_TRUE(readers.WaitForFrames(3));  // every client is past its first full frame
        // The full frames that the clients' Starts forced are still on their
        // way; the window begins once every client has caught up.
        for (int tries = 0; tries < 10; ++tries) {
            const uint64_t g = animated_->Count();
            EXPECT_TRUE(animated_->WaitForCount(g + 1));
            const Rect rect = animated_->At(g).rect;
            if (rect == Rect{0, 0, kWidth, kHeight}) continue;
            EXPECT_TRUE(readers.WaitForRect(rect));
            break;
        }
        if (stallOne) readers.Stall(0);
        const auto stallStart = Clock::now();

        const uint64_t g0 = animated_->Count();
        const uint64_t cpu0 = ServerCpuNs();
        const uint64_t g1 = g0 + kMeasuredFrames;
        EXPECT_TRUE(animated_->WaitForCount(g1 + 1));
        const uint64_t cpu1 = ServerCpuNs();
        const auto first = animated_->At(g0), last = animated_->At(g1);
        // Every reading client has the window's last frame.
        EXPECT_TRUE(readers.WaitForRect(last.rect));
        const double seconds = std::chrono::duration<double>(last.grabbed - first.grabbed).count();
        result.fps = static_cast<double>(g1 - g0) / seconds;
        result.cpuMsPerFrame = static_cast<double>(cpu1 - cpu0) / 1e6 / static_cast<double>(g1 - g0);

        // Every reading client gets every frame from its first full one on,
        // in order; latency from each frame's grab to its arrival.
        std::vector<double> latencies;
        const uint64_t total = animated_->Count();
        std::vector<AnimatedScreen::Frame> global;
        for (uint64_t i = 0; i < total; ++i) global.push_back(animated_->At(i));
        for (size_t c = 0; c < count; ++c) {
            if (stallOne && c == 0) continue;
            auto frames = readers.FramesOf(c);
            EXPECT_FALSE(readers.Broken(c)) << "client " << c;
            // Its first frame is full; its first partial one names its place
            // in the global sequence (every block position is new).
            const Rect full{0, 0, kWidth, kHeight};
            EXPECT_FALSE(frames.empty() || frames[0].rect != full) << "client " << c;
            size_t firstPartial = 0;
            while (firstPartial < frames.size() && frames[firstPartial].rect == full) ++firstPartial;
            uint64_t at = 0;
            while (firstPartial < frames.size() && at < total && global[at].rect != frames[firstPartial].rect) ++at;
            if (firstPartial == frames.size() || at >= total || at < firstPartial) {
                ADD_FAILURE() << "client " << c << ": frames not found in the sequence";
                continue;
            }
            const uint64_t base = at - firstPartial;
            for (size_t j = 0; j < frames.size() && base + j < total; ++j) {
                const auto& g = global[base + j];
                if (g.rect != frames[j].rect) {
                    ADD_FAILURE() << "client " << c << " frame " << j << " out of sequence";
                    break;
                }
                if (base + j >= g0 && base + j < g1) {
                    latencies.push_back(std::chrono::duration<double, std::milli>(frames[j].at - g.grabbed).count());
                }
            }
            // Everything up to the end of the window arrived.
            EXPECT_GE(base + frames.size(), g1) << "client " << c;
        }
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            result.p50Ms = latencies[latencies.size() / 2];
            result.p99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
        }
        result.othersFps = result.fps;
        if (stallOne) {
            // The stalled client is dropped at its send deadline, while the
            // others run on (checked above: no frame missing).
            EXPECT_TRUE(WaitForEntries(count - 1)) << "the stalled client was not dropped";
            result.stalledDroppedAfterS = std::chrono::duration<double>(Clock::now() - stallStart).count();
        }
        clients.clear();
        EXPECT_TRUE(WaitForEntries(0));
        return result;
    }

    platform::SyntheticScreen screen_{kWidth, kHeight};
    platform::ScopedScreenBackend backend_{screen_};
    std::unique_ptr<AnimatedScreen> animated_;
    std::unique_ptr<capserver::SCapProcessor> processor_;
    std::unique_ptr<capserver::DataServer> server_;
    uint16_t port_ = 0;
};

TEST_F(CapserverLoad, EveryClientGetsEveryFrameAndExtraClientsCostLittle) {
    std::vector<PhaseResult> results;
    for (size_t count : {1, 8, 32, 64}) results.push_back(RunPhase(count, false));
    const PhaseResult stalled = RunPhase(8, true);

    const double base = results[0].cpuMsPerFrame;
    std::printf("clients  fps    cpu ms/frame  per extra client  latency p50 ms  p99 ms\n");
    for (const PhaseResult& r : results) {
        const double extra = r.clients > 1 ? (r.cpuMsPerFrame - base) / static_cast<double>(r.clients - 1) : 0;
        const double share = 100.0 * extra / base;
        std::printf("%7zu  %5.2f  %12.3f  %15.1f%%  %14.2f  %6.2f\n", r.clients, r.fps, r.cpuMsPerFrame, share,
                    r.p50Ms, r.p99Ms);
        EXPECT_LE(share, 5.0) << r.clients << " clients: each extra one costs more than 5 % of one client";
    }
    std::printf("8 clients, one not reading: fps %.2f (8 reading: %.2f), latency p50 %.2f ms p99 %.2f ms, "
                "the silent one dropped %.1f s after it stopped reading\n",
                stalled.fps, results[1].fps, stalled.p50Ms, stalled.p99Ms, stalled.stalledDroppedAfterS);
    // The reading clients keep their pace while one client reads nothing.
    EXPECT_GT(stalled.fps, 0.8 * results[1].fps);
}

}  // namespace
