#pragma once
// Shared pieces of the ui tests: a window class whose procedure records
// every message, and a loop that empties the calling thread's queue.

#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace uitest {

namespace ui = platform::ui;

struct Seen {
    ui::Window window;
    std::uint32_t message;
    ui::WParam wParam;
    ui::LParam lParam;
};

// Records messages; WM_PAINT is validated so that it does not repeat.
class Recorder {
public:
    ui::WindowProc Proc() {
        return [this](ui::Window w, std::uint32_t m, ui::WParam wp, ui::LParam lp) -> ui::LResult {
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(Seen{w, m, wp, lp});
            }
            return ui::DefWindowProc(w, m, wp, lp);
        };
    }
    std::vector<Seen> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(seen_, {});
    }
    // Only the codes, without the ones a test does not look at.
    std::vector<std::uint32_t> Codes(std::initializer_list<std::uint32_t> ignored = {}) {
        std::vector<std::uint32_t> codes;
        for (const Seen& s : Take()) {
            if (std::find(ignored.begin(), ignored.end(), s.message) == ignored.end()) codes.push_back(s.message);
        }
        return codes;
    }

private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

// Dispatches everything waiting on this thread's queue; returns the codes.
inline std::vector<std::uint32_t> Pump() {
    std::vector<std::uint32_t> codes;
    ui::Message message;
    while (ui::PeekMessage(message)) {
        codes.push_back(message.message);
        ui::DispatchMessage(message);
    }
    return codes;
}

// Registers a class for the lifetime of the object.
class ScopedClass {
public:
    explicit ScopedClass(ui::WindowClass cls) : name_(cls.name) { ui::RegisterWindowClass(cls); }
    ~ScopedClass() { ui::UnregisterWindowClass(name_); }
    ScopedClass(const ScopedClass&) = delete;
    ScopedClass& operator=(const ScopedClass&) = delete;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace uitest
