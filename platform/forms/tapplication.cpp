/*
 * Keeps the process-wide application state: the registered forms, which of them is main and which
 * is active, the registered TApplicationEvents, and the terminate flag that the back end's loop
 * polls. Handlers called from the loop go through Guard, which hands any escaping exception to
 * HandleException. Forms report their creation, showing, hiding and removal, so ActiveForm can
 * fall back to the newest visible form.
 */
#include "platform/forms/tapplication.h"

#include <algorithm>

#include "platform/base/debug_output.h"
#include "platform/base/program_folder.h"
#include "platform/forms/tapplication_events.h"
#include "platform/forms/tform.h"

namespace platform::forms {
namespace {

// Gives the message of a std::exception, or a fixed text for anything else that was thrown.
std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

}  // namespace

// No owner: the application is the root that owns the forms made by CreateForm.
TApplication::TApplication() : TComponent(nullptr) {}

TApplication& Application() {
    // Never freed: forms and timers may still refer to it while static
    // objects are destroyed at exit.
    static TApplication* application = new TApplication();
    return *application;
}

const ClassInfo& TApplication::StaticClassInfo() {
    static const ClassInfo info("TApplication", &TComponent::StaticClassInfo(), {});
    return info;
}

std::string TApplication::ExeName() const { return ProgramPath().string(); }

void TApplication::Run() {
    // Guarded, so an exception from showing the main form is reported and the loop still starts.
    if (mainForm_ != nullptr && ShowMainForm) Guard([this] { mainForm_->Show(); });
    CurrentFormsBackend().Run([this] { return terminated_; });
}

void TApplication::Terminate() {
    // The loop's predicate reads this flag. Quit then tells the back end; the headless one needs
    // nothing, since its loop checks the flag on each pass.
    terminated_ = true;
    CurrentFormsBackend().Quit();
}

void TApplication::ProcessMessages() { CurrentFormsBackend().ProcessMessages(); }

void TApplication::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::DisplayLost() {
    if (OnDisplayLost) Guard(OnDisplayLost);
}

void TApplication::HandleException(std::exception_ptr error) {
    // A handler may free other handlers' owners: walk a copy, checking
    // that each one is still there.
    const std::vector<TApplicationEvents*> handlers = events_;
    for (TApplicationEvents* events : handlers) {
        // Skips owners removed by an earlier handler and those without OnException.
        if (std::find(events_.begin(), events_.end(), events) == events_.end() || !events->OnException) continue;
        try {
            events->OnException(*this, error);
        } catch (...) {
            DebugOutput("application: OnException raised " + Describe(std::current_exception()));
        }
    }
    DebugOutput("application: exception " + Describe(error));
}

FormsBackend::WatchId TApplication::WatchDescriptor(int fd, std::function<void()> onReadable) {
    // The back end calls this wrapper, which runs `onReadable` inside Guard so that an exception
    // does not leave the loop.
    return CurrentFormsBackend().WatchDescriptor(fd, [this, onReadable = std::move(onReadable)] { Guard(onReadable); });
}

void TApplication::UnwatchDescriptor(FormsBackend::WatchId id) { CurrentFormsBackend().UnwatchDescriptor(id); }

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The main form is cleared when it is freed, so MainForm does not keep pointing at it.
    if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::AddForm(TForm* form) { forms_.push_back(form); }

void TApplication::RemoveForm(TForm* form) {
    std::erase(forms_, form);
    if (mainForm_ == form) mainForm_ = nullptr;
    // Removing the active form picks a new one, just as hiding it would.
    if (activeForm_ == form) FormHidden(form);
}

void TApplication::FormShown(TForm* form) { activeForm_ = form; }

void TApplication::FormHidden(TForm* form) {
    if (activeForm_ != form) return;
    activeForm_ = nullptr;
    // Newest first: with forms A, B, C made in that order and C being hidden, B becomes active if
    // it is visible, else A.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        if (*it != form && (*it)->Visible()) {
            activeForm_ = *it;
            break;
        }
    }
}

void TApplication::AddEvents(TApplicationEvents* events) { events_.push_back(events); }

void TApplication::RemoveEvents(TApplicationEvents* events) { std::erase(events_, events); }

}  // namespace platform::forms
