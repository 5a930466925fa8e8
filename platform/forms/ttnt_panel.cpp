#include "platform/forms/ttnt_panel.h"

#include "platform/forms/property_builders.h"

namespace platform::forms {

const ClassInfo& TTntPanel::StaticClassInfo() {
    static const ClassInfo info(
        "TTntPanel", &TWinControl::StaticClassInfo(),
        {AccessorProperty<TTntPanel>("Caption", PropKind::WideString, &TTntPanel::Caption,
                                     [](TTntPanel& panel, std::string caption) { panel.SetCaption(std::move(caption)); })});
    return info;
}

void TTntPanel::FillPeerState(PeerState& state) const {
    TWinControl::FillPeerState(state);
    // The panel's caption is kept for the translator; the launcher's
    // panels only hold other controls, so nothing is drawn for it.
    state.text.clear();
}

}  // namespace platform::forms
