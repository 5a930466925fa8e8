/*
 * Keeps a process-wide stack of live interceptors under one mutex. InterceptMessageBox hands each
 * box to the newest one, which records it under its own mutex and answers through its callback or
 * with the default button.
 */
#include "platform/base/message_box_interceptor.h"

#include <algorithm>

#include "platform/base/message_box_buttons.h"

namespace platform {
namespace {

std::mutex& InterceptorsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<MessageBoxInterceptor*>& Interceptors() {
    static std::vector<MessageBoxInterceptor*> interceptors;
    return interceptors;
}

}  // namespace

MessageBoxInterceptor::MessageBoxInterceptor(Answer answer) : answer_(std::move(answer)) {
    std::lock_guard lock(InterceptorsMutex());
    // Appended last, so the newest interceptor is at the back.
    Interceptors().push_back(this);
}

MessageBoxInterceptor::~MessageBoxInterceptor() {
    std::lock_guard lock(InterceptorsMutex());
    // Removing from any position lets interceptors end out of order.
    std::erase(Interceptors(), this);
}

std::vector<MessageBoxCall> MessageBoxInterceptor::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int MessageBoxInterceptor::Take(const MessageBoxCall& call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    // The answer runs outside mutex_, so it may itself call Calls().
    return answer_ ? answer_(call) : DefaultMessageBoxButton(call.flags);
}

std::optional<int> InterceptMessageBox(const MessageBoxCall& call) {
    std::unique_lock lock(InterceptorsMutex());
    if (Interceptors().empty()) return std::nullopt;
    MessageBoxInterceptor* interceptor = Interceptors().back();
    // The answer may itself show a box (or take time): not under the lock.
    lock.unlock();
    return interceptor->Take(call);
}

}  // namespace platform
