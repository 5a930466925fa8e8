/*
 * Keeps a process-wide stack of live FileDialogInterceptor objects under one shared mutex. Each
 * one registers itself on construction and removes itself on destruction. InterceptFileDialog
 * hands a request to the newest one, which records it under its own mutex before calling its
 * answer function.
 */
#include <algorithm>

#include "platform/ui/file_dialog.h"
#include "platform/ui/file_dialog_window.h"

namespace platform::ui {
namespace {

std::mutex& InterceptorsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<FileDialogInterceptor*>& Interceptors() {
    static std::vector<FileDialogInterceptor*> interceptors;
    return interceptors;
}

}  // namespace

FileDialogInterceptor::FileDialogInterceptor(Answer answer) : answer_(std::move(answer)) {
    std::lock_guard lock(InterceptorsMutex());
    Interceptors().push_back(this);
}

FileDialogInterceptor::~FileDialogInterceptor() {
    std::lock_guard lock(InterceptorsMutex());
    // Removes this object wherever it sits in the list, not only from the top.
    std::erase(Interceptors(), this);
}

std::vector<FileDialogRequest> FileDialogInterceptor::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<std::string> FileDialogInterceptor::Take(const FileDialogRequest& request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // Without an answer function, every request is cancelled.
    return answer_ ? answer_(request) : std::nullopt;
}

std::optional<std::optional<std::string>> InterceptFileDialog(const FileDialogRequest& request) {
    std::unique_lock lock(InterceptorsMutex());
    // An empty outer result means no interceptor, and GetFileName goes on to a real dialog.
    if (Interceptors().empty()) return std::nullopt;
    FileDialogInterceptor* interceptor = Interceptors().back();
    // The answer may itself show a box: not under the lock.
    lock.unlock();
    return interceptor->Take(request);
}

}  // namespace platform::ui
