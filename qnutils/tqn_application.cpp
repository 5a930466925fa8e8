/*
 * Keeps the application singleton in a heap slot that is never destroyed: QNApplication makes the
 * object, with no owner, on its first call, and FinalizeQNVclUtils empties the slot, after which
 * the next QNApplication call makes a new one. MessageBox chooses the owner form and flags and
 * leaves the dialog to platform::forms::MessageDialog.
 */
#include "qnutils/tqn_application.h"

#include "platform/base/message_box_flags.h"
#include "platform/forms/forms_backend.h"
#include "platform/forms/message_dialog.h"
#include "platform/forms/tapplication.h"

namespace qnutils {
namespace {

platform::forms::ObjectPtr<TQNApplication>& Singleton() {
    // Never destroyed: freed by FinalizeQNVclUtils only.
    static auto* application = new platform::forms::ObjectPtr<TQNApplication>();
    return *application;
}

}  // namespace

const platform::forms::ClassInfo& TQNApplication::StaticClassInfo() {
    static const platform::forms::ClassInfo info("TQNApplication", &TTntApplication::StaticClassInfo(), {});
    return info;
}

int TQNApplication::MessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    platform::forms::TApplication& application = platform::forms::Application();
    platform::forms::TForm* owner = application.ActiveForm();
    // The active form is preferred; the main form only when no form is active, and null when
    // neither exists.
    if (owner == nullptr) owner = application.MainForm();
    // The flag is or-ed in, so the caller's flags stay set.
    if (platform::forms::CurrentFormsBackend().RightToLeft()) flags |= platform::MB_RTLREADING;
    return platform::forms::MessageDialog(owner, text, caption, flags);
}

TQNApplication& QNApplication() {
    auto& singleton = Singleton();
    if (!singleton) singleton = platform::forms::Create<TQNApplication>(nullptr);
    return *singleton;
}

void FinalizeQNVclUtils() { Singleton().reset(); }

}  // namespace qnutils
