/*
 * Keeps one progress window, made on the first ShowProgress and held behind a never-destroyed
 * pointer until FinalizeProgressForm. HideProgress only hides it, so the next ShowProgress reuses
 * the same form. The constructor builds a borderless, screen-centred form with a client-aligned
 * panel holding two label and bar pairs: the total pair at tops 12 and 28, the part pair at 60 and
 * 76. ShowProgress sets both captions and positions, then pumps messages so the window repaints
 * while a long extraction blocks the loop.
 */
#include "launcher/tprogress_form.h"

#include "platform/forms/tapplication.h"
#include "platform/forms/tsp_tbx_label.h"
#include "platform/forms/tsp_tbx_progress_bar.h"
#include "platform/forms/ttnt_panel.h"

namespace launcher {

using namespace platform::forms;

namespace {

ObjectPtr<TProgressForm>& Window() {
    // Never destroyed: freed by FinalizeProgressForm only.
    static auto* window = new ObjectPtr<TProgressForm>();
    return *window;
}

TSpTBXLabel& MakeLabel(TProgressForm& form, TWinControl& parent, const char* name, int32_t top) {
    auto& label = CreateOwned<TSpTBXLabel>(form);
    label.SetName(name);
    label.SetParent(&parent);
    label.SetBounds(16, top, 465, 13);
    // AutoSize is off so a long caption, such as a long file name, keeps the label 465 wide.
    label.SetAutoSize(false);
    label.SetCaption(name);
    return label;
}

TSpTBXProgressBar& MakeBar(TProgressForm& form, TWinControl& parent, const char* name, int32_t top) {
    auto& bar = CreateOwned<TSpTBXProgressBar>(form);
    bar.SetName(name);
    bar.SetParent(&parent);
    bar.SetBounds(16, top, 465, 17);
    bar.SetCaption("0%");
    TFont font;
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
    font.SetColor(clWindowText);
    font.SetStyle(fsBold);
    bar.SetFont(&font);
    return bar;
}

}  // namespace

TProgressForm::TProgressForm(TComponent* owner) : TBaseForm(owner) {
    SetDesignName("ProgressForm");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("ProgressForm");
    SetClientWidth(500);
    SetClientHeight(106);
    SetPosition(TPosition::poScreenCenter);

    pnlProgress = &CreateOwned<TTntPanel>(*this);
    pnlProgress->SetName("pnlProgress");
    pnlProgress->SetParent(this);
    pnlProgress->SetAlign(TAlign::alClient);
    lblPart = &MakeLabel(*this, *pnlProgress, "lblPart", 60);
    pbPart = &MakeBar(*this, *pnlProgress, "pbPart", 76);
    lblTotal = &MakeLabel(*this, *pnlProgress, "lblTotal", 12);
    pbTotal = &MakeBar(*this, *pnlProgress, "pbTotal", 28);
}

const ClassInfo& TProgressForm::StaticClassInfo() {
    static const ClassInfo info("TProgressForm", &TBaseForm::StaticClassInfo(), {});
    return info;
}

void TProgressForm::ShowProgress(std::string_view totalCaption, int32_t totalPosition, int32_t totalMax,
                                 std::string_view partCaption, int32_t partPosition, int32_t partMax) {
    auto& window = Window();
    // The window is created with no owner, so nothing frees it except FinalizeProgressForm.
    if (!window) window = Create<TProgressForm>(nullptr);
    TProgressForm& form = *window;
    form.lblTotal->SetCaption(std::string(totalCaption));
    form.pbTotal->SetMax(totalMax);
    form.pbTotal->SetPosition(totalPosition);
    form.lblPart->SetCaption(std::string(partCaption));
    form.pbPart->SetMax(partMax);
    form.pbPart->SetPosition(partPosition);
    // Sizes the form to end below the part bar with a margin equal to the total label's top: 76 +
    // 17 + 12 = 105.
    form.SetHeight(form.pbPart->Top() + form.pbPart->Height() + form.lblTotal->Top());
    form.Show();
    // Lets the window paint and input events run while the caller keeps the loop busy.
    Application().ProcessMessages();
}

void TProgressForm::HideProgress() {
    // Before any ShowProgress, or after FinalizeProgressForm, this does nothing.
    if (Window()) Window()->Hide();
}

TProgressForm* TProgressForm::Instance() { return Window().get(); }

// After this, the next ShowProgress makes a fresh window.
void FinalizeProgressForm() { Window().reset(); }

}  // namespace launcher
