/*
 * Builds dialogs from templates and gives them default keyboard, close and command handling, plus
 * a modal loop. CreateDialogWindow wraps the caller's DialogProc in a window procedure. On
 * WM_CREATE it files a shared DialogState under the window's handle in g_dialogs, and it drops
 * that state after WM_NCDESTROY. DefDialogProc, RunModalDialog, EndDialog and DialogResult all
 * find the state through StateOf, so they find none for a window not made here. EndDialog stores
 * the result, and that ends RunModalDialog's loop. g_dialogsMutex guards the map but not the
 * states in it.
 */
#include "platform/ui/dialog.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ui/control_look.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/screen.h"
#include "platform/ui/window_menu.h"

namespace platform::ui {
namespace {

constexpr const char* kDialogClass = "KvdDialog";

// What a dialog keeps besides its window, from its creation to
// WM_NCDESTROY.
struct DialogState {
    DialogProc proc;
    Window owner = Window::None;
    // Stays IDOK unless the template has a BS_DEFPUSHBUTTON button; with several, the last one in
    // the template wins.
    int defaultId = IDOK;
    std::vector<int> tabStops;  // ids, in tab order
    // Empty until EndDialog; RunModalDialog's loop stops as soon as it is set.
    std::optional<int> result;
};

std::mutex g_dialogsMutex;
// Keyed by the window handle's integer value; holding shared_ptr values lets StateOf's callers
// keep a state past its erasure.
std::unordered_map<std::uint32_t, std::shared_ptr<DialogState>> g_dialogs;

// Copies the shared pointer under the lock, so the state stays valid for the caller even if the
// window is destroyed meanwhile; null for windows without state.
std::shared_ptr<DialogState> StateOf(Window dialog) {
    std::lock_guard lock(g_dialogsMutex);
    auto it = g_dialogs.find(static_cast<std::uint32_t>(dialog));
    return it == g_dialogs.end() ? nullptr : it->second;
}

Rect Centred(Size size, Window owner) {
    // Centres over the owner's window rectangle, else the whole screen: an 800-wide owner at left
    // 100 and a 520-wide dialog give left 100 + (800 - 520) / 2 = 240. A dialog larger than the
    // area starts before its left or top.
    const Rect over = owner != Window::None ? GetWindowRect(owner) : Rect{0, 0, GetScreenSize().width, GetScreenSize().height};
    return Rect::FromSize(over.left + (over.Width() - size.width) / 2, over.top + (over.Height() - size.height) / 2,
                          size.width, size.height);
}

void PressButton(Window dialog, int id) {
    // Sends the same command a click would, with the control's handle as lParam; with no control
    // of that id, GetDlgItem's result is sent as it is.
    SendMessage(dialog, WM_COMMAND, MakeCommand(id, BN_CLICKED), static_cast<LParam>(GetDlgItem(dialog, id)));
}

void FocusControl(Window dialog, const DialogState& state) {
    // The default button comes first when it exists and is enabled, then the first tab stop that
    // is enabled and visible; with neither, the focus is left where it is.
    const Window preferred = GetDlgItem(dialog, state.defaultId);
    if (preferred != Window::None && IsWindowEnabled(preferred)) {
        SetFocus(preferred);
        return;
    }
    for (const int id : state.tabStops) {
        const Window control = GetDlgItem(dialog, id);
        if (IsWindowEnabled(control) && IsWindowVisible(control)) {
            SetFocus(control);
            return;
        }
    }
}

void FocusNextTabStop(Window dialog, const DialogState& state) {
    const int count = static_cast<int>(state.tabStops.size());
    // current stays -1 when the focus is on no tab stop, so the search below starts at index 0;
    // with several matches the last index wins.
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (GetDlgItem(dialog, state.tabStops[static_cast<std::size_t>(i)]) == GetFocus()) current = i;
    }
    // Walks at most one full round after current, wrapping with %, so the focused control itself
    // is tried last: with 3 stops and current 2 the order is 0, 1, 2. An empty list runs no steps,
    // so % never sees zero.
    for (int step = 1; step <= count; ++step) {
        const Window next = GetDlgItem(dialog, state.tabStops[static_cast<std::size_t>((current + step) % count)]);
        if (IsWindowEnabled(next) && IsWindowVisible(next)) {
            SetFocus(next);
            return;
        }
    }
}

}  // namespace

Window CreateDialogWindow(const DialogTemplate& dialogTemplate, Window owner, DialogProc proc) {
    InitCommonControls();
    static std::once_flag registered;
    // The class is registered once per process, however many dialogs are made.
    std::call_once(registered, [] { RegisterWindowClass(WindowClass{kDialogClass, 0, {}, look::kFace, Cursor::Arrow}); });

    auto state = std::make_shared<DialogState>();
    state->proc = std::move(proc);
    state->owner = owner;
    for (const DialogItem& item : dialogTemplate.items) {
        if (item.className == kButtonClass && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) state->defaultId = item.id;
        if ((item.style & WS_TABSTOP) != 0) state->tabStops.push_back(item.id);
    }
    // The procedure keeps the state alive through its capture. The state enters g_dialogs on
    // WM_CREATE, so StateOf already works while CreateWindow runs, and it leaves only after both
    // handlers have seen WM_NCDESTROY.
    WindowProc wrapper = [state](Window w, std::uint32_t message, WParam wParam, LParam lParam) -> LResult {
        if (message == WM_CREATE) {
            std::lock_guard lock(g_dialogsMutex);
            g_dialogs[static_cast<std::uint32_t>(w)] = state;
        }
        // An answer from the DialogProc replaces the default handling entirely for that message.
        const std::optional<LResult> handled = state->proc ? state->proc(w, message, wParam, lParam) : std::nullopt;
        const LResult result = handled ? *handled : DefDialogProc(w, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            ForgetWindowMenu(w);
            std::lock_guard lock(g_dialogsMutex);
            g_dialogs.erase(static_cast<std::uint32_t>(w));
        }
        return result;
    };
    const Window dialog = CreateWindow(WindowParams{kDialogClass, dialogTemplate.caption, WS_OVERLAPPEDWINDOW,
                                                    Centred(dialogTemplate.size, owner), owner, std::move(wrapper)});
    if (dialog == Window::None) return Window::None;
    for (const DialogItem& item : dialogTemplate.items) {
        // WS_DISABLED is stripped at creation and applied afterwards through EnableWindow.
        const Window control = CreateWindow(WindowParams{item.className, item.text,
                                                         WS_CHILD | WS_VISIBLE | (item.style & ~WS_DISABLED),
                                                         item.rect, dialog, {}, item.id});
        if ((item.style & WS_DISABLED) != 0) EnableWindow(control, false);
    }
    // WM_INITDIALOG goes out only after every control exists; a zero result leaves the focus
    // wherever the handler put it, as the file dialog does.
    if (SendMessage(dialog, WM_INITDIALOG, 0, 0) != 0) FocusControl(dialog, *state);
    return dialog;
}

LResult DefDialogProc(Window dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    const std::shared_ptr<DialogState> state = StateOf(dialog);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && state != nullptr) {
            const Window button = GetDlgItem(dialog, state->defaultId);
            // An id with no control, such as IDOK in a template without buttons, still sends the
            // command; only a disabled button blocks Enter.
            if (button == Window::None || IsWindowEnabled(button)) PressButton(dialog, state->defaultId);
        } else if (wParam == VK_ESCAPE) {
            PressButton(dialog, IDCANCEL);
        } else if (wParam == VK_TAB && state != nullptr) {
            FocusNextTabStop(dialog, *state);
        }
        return 0;
    case WM_CLOSE:
        PressButton(dialog, IDCANCEL);
        return 0;
    case WM_SETFOCUS: {
        // The dialog passes the keyboard on to a control, where keys are
        // taken: the one that just had it (showing the dialog takes the
        // focus from it), else its default button or first tab stop.
        const auto previous = static_cast<Window>(wParam);
        if (previous != Window::None && GetParent(previous) == dialog && IsWindowEnabled(previous)) {
            SetFocus(previous);
        } else if (state != nullptr) {
            FocusControl(dialog, *state);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits of the system command are masked off before it is compared with
        // SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(dialog, WM_CLOSE);
        return 0;
    case WM_RBUTTONUP:
        TrackWindowMenu(dialog, Point{GetXLParam(lParam), GetYLParam(lParam)});
        return 0;
    case WM_COMMAND:
        // A zero lParam (a command not from a control) or a button click counts here; other
        // control notifications never end the dialog.
        if (lParam == 0 || HiWord(static_cast<LParam>(wParam)) == BN_CLICKED) {
            const int id = static_cast<int>(LoWord(static_cast<LParam>(wParam)));
            if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
        }
        return 0;
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

int RunModalDialog(Window dialog) {
    const std::shared_ptr<DialogState> state = StateOf(dialog);
    if (state == nullptr) return IDCANCEL;
    const Window owner = state->owner;
    // The owner is enabled again below only when ownerWasDisabled is false, so the restore depends
    // on what EnableWindow returned here.
    const bool ownerWasDisabled = owner != Window::None && EnableWindow(owner, false);
    ShowWindow(dialog, SW_SHOW);
    // The loop ends when the dialog is destroyed, when EndDialog has set a result, or when
    // GetNestedMessage returns false.
    Message message;
    while (IsWindow(dialog) && !state->result && GetNestedMessage(message)) DispatchMessage(message);
    if (owner != Window::None && !ownerWasDisabled) {
        EnableWindow(owner, true);
        SetFocus(owner);
    }
    // A dialog destroyed during the loop yields IDCANCEL, even if a result was stored.
    if (!IsWindow(dialog)) return IDCANCEL;
    ShowWindow(dialog, SW_HIDE);
    return state->result.value_or(IDCANCEL);
}

bool EndDialog(Window dialog, int result) {
    const std::shared_ptr<DialogState> state = StateOf(dialog);
    if (state == nullptr) return false;
    // Only records the result and hides the window, which lives on until its creator destroys it;
    // a later call overwrites the result.
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return true;
}

std::optional<int> DialogResult(Window dialog) {
    const std::shared_ptr<DialogState> state = StateOf(dialog);
    return state == nullptr ? std::nullopt : state->result;
}

}  // namespace platform::ui
