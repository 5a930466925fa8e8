#pragma once
// TApplication: the process's application object (Application()): the
// program's path, the forms and which of them is the main and the active
// one, the loop (Run, Terminate, ProcessMessages), descriptor watches on
// the loop, the modal level of message boxes, and the handler of
// exceptions that escape what the loop calls.
//
// Every handler the loop calls (timers, descriptor watches, window events,
// a form's OnCreate and OnDestroy) runs inside Guard: an exception that
// escapes it goes to the OnException of every TApplicationEvents, then to
// the debug output, and the loop goes on. Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/forms_backend.h"
#include "platform/forms/tcomponent.h"

namespace platform::forms {

class TApplicationEvents;
class TForm;

class TApplication : public TComponent {
public:
    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // The program file's full path.
    std::string ExeName() const;

    // A form owned by the application; the first one made so becomes the
    // main form.
    template <class T, class... Args>
    T& CreateForm(Args&&... args) {
        T& form = CreateOwned<T>(*this, std::forward<Args>(args)...);
        if (mainForm_ == nullptr) mainForm_ = &form;
        return form;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form (unless ShowMainForm is cleared), then runs the
    // loop until Terminate. Headless, the loop also ends when nothing is
    // left that could ever wake it (no timer, no watched descriptor).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    bool ShowMainForm = true;

    void Guard(const std::function<void()>& handler);
    void HandleException(std::exception_ptr error);

    // Run (guarded) by a back end whose display is gone for good, on the
    // main thread, just before it ends the process with exit code 1: the
    // last chance to remove what the program must not leave behind. No
    // window can be touched any more.
    std::function<void()> OnDisplayLost;
    void DisplayLost();

    // `onReadable` runs guarded on the loop while `fd` is readable.
    FormsBackend::WatchId WatchDescriptor(int fd, std::function<void()> onReadable);
    void UnwatchDescriptor(FormsBackend::WatchId id);

    // Brackets of modal phases (message boxes); ModalLevel counts the open
    // ones.
    void ModalStarted() { ++modalLevel_; }
    void ModalFinished() { --modalLevel_; }
    int32_t ModalLevel() const { return modalLevel_; }

    // The form that last got the keyboard or was last shown, while it is
    // visible; else null.
    TForm* ActiveForm() const { return activeForm_; }
    // Every form that exists, in the order they were made.
    const std::vector<TForm*>& Forms() const { return forms_; }

    void Notification(TComponent* component, TOperation operation) override;

    // For TForm and TApplicationEvents.
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    void FormShown(TForm* form);
    void FormHidden(TForm* form);
    void AddEvents(TApplicationEvents* events);
    void RemoveEvents(TApplicationEvents* events);

private:
    friend TApplication& Application();
    TApplication();

    TForm* mainForm_ = nullptr;
    TForm* activeForm_ = nullptr;
    std::vector<TForm*> forms_;
    std::vector<TApplicationEvents*> events_;
    bool terminated_ = false;
    int32_t modalLevel_ = 0;
};

// The application object, made at the first call and kept for the
// process's life.
TApplication& Application();

}  // namespace platform::forms
