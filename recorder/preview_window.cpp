#include "recorder/preview_window.h"

#include <atomic>
#include <string>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "platform/base/manual_reset_event.h"
#include "platform/base/tick.h"
#include "platform/ui/device_context.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"

namespace recorder {
namespace ui = platform::ui;

namespace {

// How often Close looks whether the pump has ended.
constexpr uint32_t kWaitStepMs = 10;
// The decoder only decodes; its encoding quality is never used.
constexpr int kDecoderQuality = 100;

// Every preview registers a class of its own, so that the screen's and the
// camera's preview never share a class or take each other's away.
std::string NextClassName() {
    static std::atomic<unsigned> next{0};
    return "KvdPreviewWindow" + std::to_string(++next);
}

// The default place of an overlapped window: an eighth of the screen in
// from its top-left corner, three quarters of its width and height.
ui::Rect DefaultPlace() {
    const ui::Size screen = ui::GetScreenSize();
    return ui::Rect::FromSize(screen.width / 8, screen.height / 8, screen.width * 3 / 4, screen.height * 3 / 4);
}

}  // namespace

struct PreviewWindow::Shared {
    common::FrameCanvas canvas;
    const std::string className = NextClassName();
    std::atomic<ui::Window> window{ui::Window::None};
    platform::ManualResetEvent created;  // the pump has made its window, or has found it cannot
    platform::ManualResetEvent pumpEnded;

    // The canvas into the whole client area; nothing while the canvas has
    // no picture or the window is gone.
    void Repaint() {
        const ui::Window target = window.load();
        const ui::Rect client = ui::GetClientRect(target);
        canvas.Draw(target, 0, 0, client.right, client.bottom, false, false);
    }
};

PreviewWindow::PreviewWindow()
    : shared_(std::make_shared<Shared>()), decoder_(std::make_unique<common::IJL_JpegLib>(kDecoderQuality, 24)) {
    pump_ = std::thread(PreviewPumpThread, shared_);
    shared_->created.Wait();
    window_ = shared_->window.load();
}

PreviewWindow::~PreviewWindow() { Close(); }

ui::Window PreviewWindow::Window() const { return window_; }

void PreviewWindow::ShowFrame(const common::tagINDEX& record) {
    std::lock_guard lock(mutex_);
    if (closed_ || record.data == nullptr) return;
    common::FrameCanvas& canvas = shared_->canvas;
    // The first usable rectangle sizes the canvas; later ones leave it.
    canvas.Resize(record.rect);
    if (!canvas.IsInitialised()) return;
    // A payload that is not exactly the rectangle's picture would paste
    // whatever the scratch picture held before.
    if (decoder_->Decode(record.rect, canvas.Scratch(), canvas.ScratchSize(), record.data, record.size) !=
        common::JpegLib::kOk) {
        return;
    }
    canvas.Paste(record.rect, false);
    shared_->Repaint();
}

void PreviewWindow::Repaint() {
    std::lock_guard lock(mutex_);
    if (!closed_) shared_->Repaint();
}

bool PreviewWindow::Close() {
    std::lock_guard closing(closeMutex_);
    {
        std::lock_guard lock(mutex_);
        if (closed_) return endedInTime_;
        closed_ = true;
    }
    // Only the window's own thread can destroy it: it is asked to close, as
    // the user would ask it. A window that is gone already has ended the
    // pump.
    ui::PostMessage(window_, ui::WM_CLOSE);
    endedInTime_ = WaitForPump();
    if (endedInTime_) {
        pump_.join();
    } else {
        // The pump holds its own share of what it draws with and lets it go
        // when it ends.
        pump_.detach();
    }
    decoder_.reset();
    shared_->canvas.FreeBuffers();
    shared_.reset();
    return endedInTime_;
}

bool PreviewWindow::WaitForPump() {
    const uint32_t start = platform::TickCount();
    while (!shared_->pumpEnded.IsSet()) {
        if (platform::TickCount() - start >= kCloseWaitMs) return false;
        platform::SleepMs(kWaitStepMs);
    }
    return true;
}

ui::Window PreviewWindow::CreateWnd(const std::shared_ptr<Shared>& shared) {
    ui::WindowClass windowClass;
    windowClass.name = shared->className;
    windowClass.proc = [shared](ui::Window window, uint32_t message, ui::WParam wParam, ui::LParam lParam) {
        return PreviewWndProc(*shared, window, message, wParam, lParam);
    };
    windowClass.background = ui::kBlack;
    windowClass.cursor = ui::Cursor::Arrow;
    if (ui::RegisterWindowClass(windowClass) != 0) return ui::Window::None;
    ui::WindowParams params;
    params.className = shared->className;
    params.style = ui::WS_OVERLAPPEDWINDOW;
    params.rect = DefaultPlace();
    const ui::Window window = ui::CreateWindow(params);
    if (window == ui::Window::None) return window;
    // Known before the window shows, so that its first paint finds it.
    shared->window = window;
    ui::ShowWindow(window, ui::SW_SHOW);
    ui::UpdateWindow(window);
    return window;
}

ui::LResult PreviewWindow::PreviewWndProc(Shared& shared, ui::Window window, uint32_t message, ui::WParam wParam,
                                          ui::LParam lParam) {
    switch (message) {
    case ui::WM_PAINT: {
        ui::PaintScope paint(window);
        shared.Repaint();
        return 0;
    }
    case ui::WM_DESTROY:
        ui::PostQuitMessage(0);
        return 0;
    default:
        return ui::DefWindowProc(window, message, wParam, lParam);
    }
}

void PreviewWindow::PreviewPumpThread(std::shared_ptr<Shared> shared) {
    const ui::Window window = CreateWnd(shared);
    shared->created.Set();
    if (window != ui::Window::None) {
        ui::Message message;
        while (ui::GetMessage(message)) {
            ui::DispatchMessage(message);
            platform::SleepMs(kPumpSleepMs);
        }
    }
    // The window is gone (its destruction ended the loop): its class goes
    // with it, and with the class the procedure's share of `shared`.
    ui::UnregisterWindowClass(shared->className);
    shared->pumpEnded.Set();
}

}  // namespace recorder
