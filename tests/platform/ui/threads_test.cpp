// The ui across threads: posting and invalidating wake the owner, drawing
// from other threads while the owner resizes, a destroy handler that joins a
// drawing thread, and windows of a thread that ends.
#include "platform/base/manual_reset_event.h"
#include "platform/ui/device_context.h"
#include "platform/ui/testing.h"
#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <thread>

namespace {

namespace ui = platform::ui;
using uitest::Pump;
using uitest::ScopedClass;

TEST(CrossThread, PostsWakeTheOwnerAndKeepEachSendersOrder) {
    ScopedClass cls(ui::WindowClass{.name = "Posts", .style = 0, .proc = ui::DefWindowProc});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 10, 10)});
    constexpr int kEach = 2000;
    auto sender = [&](ui::WParam tag) {
        for (int i = 0; i < kEach; ++i) ASSERT_TRUE(ui::PostMessage(w, ui::WM_USER, tag, i));
    };
    std::thread a(sender, 1), b(sender, 2);
    int next[3] = {0, 0, 0};
    ui::Message m;
    for (int received = 0; received < 2 * kEach;) {
        ASSERT_TRUE(ui::GetMessage(m));  // blocks until a sender's post wakes it
        if (m.message != ui::WM_USER) continue;
        ASSERT_EQ(m.window, w);
        EXPECT_EQ(m.lParam, next[m.wParam]++);
        ++received;
    }
    a.join();
    b.join();
    ui::DestroyWindow(w);
}

// A thread that waits in another loop (GLib's) polls the queue's wake
// descriptor, reads it empty, then takes what is waiting: no post of the
// senders is missed, however their posts fall between its steps.
TEST(CrossThread, AnotherLoopOnTheWakeDescriptorMissesNoPost) {
    ScopedClass cls(ui::WindowClass{.name = "LoopPosts", .style = 0, .proc = ui::DefWindowProc});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 10, 10)});
    const int descriptor = ui::QueueWakeDescriptor();
    ASSERT_GE(descriptor, 0);
    constexpr int kEach = 1000;
    auto sender = [&](ui::WParam tag) {
        for (int i = 0; i < kEach; ++i) ASSERT_TRUE(ui::PostMessage(w, ui::WM_USER, tag, i));
    };
    std::thread a(sender, 1), b(sender, 2), c(sender, 3);
    int next[4] = {0, 0, 0, 0};
    ui::Message m;
    for (int received = 0; received < 3 * kEach;) {
        pollfd entry{descriptor, POLLIN, 0};
        // A missed wake would leave the loop waiting: the bound fails it.
        ASSERT_EQ(::poll(&entry, 1, 10'000), 1) << "no wake after " << received << " posts";
        ui::ClearQueueWake();
        while (ui::PeekMessage(m)) {
            if (m.message != ui::WM_USER) continue;
            EXPECT_EQ(m.lParam, next[m.wParam]++);
            ++received;
        }
    }
    a.join();
    b.join();
    c.join();
    ui::DestroyWindow(w);
}

TEST(CrossThread, ThreadMessagesReachAWaitingThread) {
    std::atomic<ui::ThreadId> id{0};
    platform::ManualResetEvent ready;
    std::thread owner([&] {
        id = ui::GetCurrentThreadId();
        ready.Set();
        ui::Message m;
        while (ui::GetMessage(m)) {
            if (m.message == ui::WM_USER + 251) ui::PostQuitMessage(0);
        }
    });
    ready.Wait();
    EXPECT_TRUE(ui::PostThreadMessage(id, ui::WM_USER + 249));
    EXPECT_TRUE(ui::PostThreadMessage(id, ui::WM_USER + 251));
    owner.join();
    EXPECT_FALSE(ui::PostThreadMessage(id, ui::WM_USER));  // the queue went with its thread
    EXPECT_FALSE(ui::PostThreadMessage(0xFFFFFF, ui::WM_USER));
}

TEST(CrossThread, InvalidationFromAnotherThreadBringsPaint) {
    std::atomic<int> paints{0};
    ScopedClass cls(ui::WindowClass{.name = "Invalidated", .style = 0,
                                    .proc = [&](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
                                        if (m == ui::WM_PAINT) ++paints;
                                        return ui::DefWindowProc(w, m, wp, lp);
                                    }});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 10, 10)});
    Pump();
    paints = 0;
    std::thread other([&] { ui::InvalidateRect(w); });
    ui::Message m;
    ASSERT_TRUE(ui::GetMessage(m));  // woken by the invalidation alone
    EXPECT_EQ(m.message, ui::WM_PAINT);
    ui::DispatchMessage(m);
    other.join();
    EXPECT_EQ(paints, 1);
    ui::DestroyWindow(w);
}

// The player's case: the playback thread draws into the control window and
// posts to it; the control's destroy handler stops and joins that thread.
TEST(CrossThread, DestroyHandlerJoinsAThreadDrawingIntoTheWindow) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(ui::StrideFor24Bit(160)) * 120, 0x80);
    const ui::PictureView picture{frame.data(), 160, 120, ui::StrideFor24Bit(160), false};
    std::atomic<bool> playing{true};
    std::atomic<int> draws{0};
    platform::ManualResetEvent drawing;
    std::thread playback;
    ScopedClass cls(ui::WindowClass{.name = "Control", .style = ui::CS_DBLCLKS, .proc = {}, .background = ui::kBlack});
    const ui::Window control = ui::CreateWindow(
        {.className = cls.Name(), .title = "", .style = ui::WS_POPUP | ui::WS_VISIBLE, .rect = ui::Rect::FromSize(0, 0, 400, 300), .parent = ui::Window::None,
         .proc = [&](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
             if (m == ui::WM_DESTROY) {
                 playing = false;
                 playback.join();
             }
             return ui::DefWindowProc(w, m, wp, lp);
         }});
    playback = std::thread([&] {
        while (playing) {
            ui::DeviceContext dc = ui::GetDC(control);
            const ui::Rect rc = ui::GetClientRect(control);
            dc.FillRect(rc, ui::kBlack);
            dc.StretchBlit(ui::Rect{0, 0, rc.right, rc.bottom}, picture);
            dc.DrawText({0, 0}, "正在缓冲...");
            dc.Release();
            if (draws % 8 == 0) {
                ui::InvalidateRect(control);
                ui::PostMessage(control, ui::WM_USER + 500, 0, 1);
            }
            ++draws;
            drawing.Set();
            std::this_thread::yield();  // as the player's thread does between passes
        }
    });
    drawing.Wait();
    // The owner resizes while the other thread draws.
    for (int i = 0; i < 50; ++i) {
        ui::SetWindowPos(control, ui::Rect::FromSize(0, 0, 20 + (i * 37) % 200, 10 + (i * 53) % 150), ui::SWP_NOZORDER);
        // A few messages only: the other thread posts without pause.
        ui::Message m;
        for (int k = 0; k < 20 && ui::PeekMessage(m); ++k) ui::DispatchMessage(m);
    }
    EXPECT_TRUE(ui::DestroyWindow(control));
    EXPECT_FALSE(playback.joinable());
    EXPECT_GT(draws.load(), 0);
    Pump();
}

TEST(CrossThread, AThreadsWindowsGoWithIt) {
    ScopedClass cls(ui::WindowClass{.name = "Leftover", .style = 0, .proc = ui::DefWindowProc});
    std::atomic<bool> destroyed{false};
    ui::Window made{};
    std::thread worker([&] {
        made = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 5, 5), .parent = ui::Window::None,
                                 .proc = [&](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
                                     if (m == ui::WM_DESTROY) destroyed = true;
                                     return ui::DefWindowProc(w, m, wp, lp);
                                 }});
        // The main thread may not destroy it: only its owner may.
        EXPECT_TRUE(ui::IsWindow(made));
    });
    worker.join();
    EXPECT_FALSE(ui::IsWindow(made));
    EXPECT_TRUE(destroyed);
}

TEST(CrossThread, OnlyTheOwnerDestroysOrSends) {
    ScopedClass cls(ui::WindowClass{.name = "Owned", .style = 0, .proc = ui::DefWindowProc});
    const ui::Window w = ui::CreateWindow({.className = cls.Name(), .title = "", .style = ui::WS_POPUP, .rect = ui::Rect::FromSize(0, 0, 5, 5)});
    std::thread other([&] {
        EXPECT_FALSE(ui::DestroyWindow(w));
        EXPECT_EQ(ui::SendMessage(w, ui::WM_USER), 0);
        EXPECT_TRUE(ui::PostMessage(w, ui::WM_USER));
    });
    other.join();
    EXPECT_TRUE(ui::IsWindow(w));
    EXPECT_TRUE(ui::DestroyWindow(w));
}

}  // namespace
