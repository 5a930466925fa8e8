#pragma once
// MessageBoxInterceptor: takes every message box of the process while it
// lives, on every back end and from any thread, records it and answers it
// (tests). The newest interceptor wins. Back ends ask InterceptMessageBox
// before they show anything.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MessageBoxCall {
    std::uintptr_t owner = 0;  // the back end's handle of the owner window; 0 for none
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
};

class MessageBoxInterceptor {
public:
    using Answer = std::function<int(const MessageBoxCall&)>;

    // Without `answer` every box gets its default button.
    explicit MessageBoxInterceptor(Answer answer = {});
    ~MessageBoxInterceptor();
    MessageBoxInterceptor(const MessageBoxInterceptor&) = delete;
    MessageBoxInterceptor& operator=(const MessageBoxInterceptor&) = delete;

    std::vector<MessageBoxCall> Calls() const;

    // Records the call and answers it.
    int Take(const MessageBoxCall& call);

private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<MessageBoxCall> calls_;
};

// The newest interceptor's answer; nothing while none lives.
std::optional<int> InterceptMessageBox(const MessageBoxCall& call);

}  // namespace platform
