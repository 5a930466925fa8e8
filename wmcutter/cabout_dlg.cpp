/*
 * Builds the about box from an in-code template holding a static text and an OK button, and shows
 * it modally over its owner. Once the modal loop returns, it destroys the box. The procedure sets
 * the window icon at WM_INITDIALOG and paints the same bitmap on every WM_PAINT. It returns no
 * value for other messages, which leaves them to the default handling.
 */
#include "wmcutter/cabout_dlg.h"

#include "platform/ui/device_context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_icon.h"
#include "wmcutter/quillet_icon.h"

namespace wmcutter {

namespace ui = platform::ui;

namespace {

constexpr ui::Point kIconAt{16, 16};

}  // namespace

int CAboutDlg::DoModal(ui::Window owner) {
    // The procedure captures icon by reference. The box is destroyed before DoModal returns, so
    // icon outlives every call to it.
    const ui::Bitmap icon = QuilletIcon();
    const ui::Window dialog = ui::CreateDialogWindow(
        ui::DialogTemplate{"About Quillet",
                           ui::Size{300, 100},
                           {{ui::IDC_STATIC, ui::kStaticClass, "Quillet Version 1.0", 0,
                             ui::Rect::FromSize(64, 20, 220, 24)},
                            {ui::IDOK, ui::kButtonClass, "OK", ui::BS_DEFPUSHBUTTON | ui::WS_TABSTOP,
                             ui::Rect::FromSize(216, 62, 72, 26)}}},
        owner, [&icon](ui::Window w, std::uint32_t message, ui::WParam, ui::LParam) -> std::optional<ui::LResult> {
            if (message == ui::WM_INITDIALOG) {
                ui::SetWindowIcon(w, icon);
                return 1;
            }
            if (message != ui::WM_PAINT) return std::nullopt;
            ui::PaintScope paint(w);
            // The bitmap is drawn at its own width and height, so the stretch leaves it unscaled.
            paint.Dc().StretchBlit(ui::Rect::FromSize(kIconAt.x, kIconAt.y, icon.Width(), icon.Height()), icon.View());
            return 0;
        });
    // If the box cannot be created, the result is IDCANCEL, as if it had been dismissed.
    if (dialog == ui::Window::None) return ui::IDCANCEL;
    const int result = ui::RunModalDialog(dialog);
    ui::DestroyWindow(dialog);
    return result;
}

}  // namespace wmcutter
