#pragma once
// IOleControl: keyboard mnemonics and ambient properties of a control.

#include <cstdint>

#include "platform/com/dispatch.h"

namespace platform::com {

// {B196B288-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IOleControl{0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The control's keyboard mnemonics (it has none: cAccel 0).
struct CONTROLINFO {
    uint32_t cb = sizeof(CONTROLINFO);
    void* hAccel = nullptr;
    uint16_t cAccel = 0;
    uint32_t dwFlags = 0;
};

class IOleControl : public IUnknown {
public:
    virtual HRESULT GetControlInfo(CONTROLINFO* info) = 0;
    virtual HRESULT OnMnemonic(const void* message) = 0;
    virtual HRESULT OnAmbientPropertyChange(DISPID property) = 0;
    // While frozen the control holds its events back.
    virtual HRESULT FreezeEvents(bool freeze) = 0;

protected:
    ~IOleControl() = default;
};

}  // namespace platform::com
