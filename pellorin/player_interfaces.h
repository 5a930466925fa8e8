#pragma once
// The scriptable interfaces of the player's component library, as a page
// and a host call them through their vtables. Their dispatch tables and
// type information are in pellorin_type_library.h; the identities in
// control_classes.h.

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace pellorin {

// The player control's dual interface, members in interface order
// (dispids 1 to 12, 14, 15). Every member answers S_OK, E_POINTER for a
// null out-pointer excepted; while the control has no window (and so no
// engine) the members that need the engine do nothing and leave their
// out-values untouched, Duration excepted (0).
class IKVDPlayerCtrl : public platform::com::IDispatch {
public:
    using HRESULT = platform::com::HRESULT;
    using BSTR = platform::com::BSTR;
    using VARIANT_BOOL = platform::com::VARIANT_BOOL;

    // 1: opens a recording, a local path or a URL beginning with "http://";
    // a failure is not reported (Duration then gives 0). Null is empty.
    virtual HRESULT put_FileName(BSTR fileName) = 0;
    // 2: starts a run, or pauses / resumes the current one.
    virtual HRESULT StartPause() = 0;
    // 3: ends the run.
    virtual HRESULT Stop() = 0;
    // 4: seeks to nTime ms, 0 being taken as 1; raises SeekPosOver when the
    // seek is accepted.
    virtual HRESULT SeekPos(uint32_t nTime) = 0;
    // 5: shows the picture full screen (Esc or a double click leaves).
    virtual HRESULT FullScreen() = 0;
    // 6: starts a run, or resumes a paused one; *pVal := 1.
    virtual HRESULT Start(VARIANT_BOOL* pVal) = 0;
    // 7: pauses or resumes a run (nothing without one).
    virtual HRESULT Pause() = 0;
    // 8-11: the picture's place in the window at its last drawing, low 16 bits.
    virtual HRESULT get_DestX(int16_t* pVal) = 0;
    virtual HRESULT get_DestY(int16_t* pVal) = 0;
    virtual HRESULT get_DestHeight(int16_t* pVal) = 0;
    virtual HRESULT get_DestWidth(int16_t* pVal) = 0;
    // 12: the play clock in ms; a put seeks there (0 staying 0).
    virtual HRESULT get_CurrentPosition(int32_t* pVal) = 0;
    virtual HRESULT put_CurrentPosition(int32_t newVal) = 0;
    // 14: whether runs keep a progress bar along the bottom (0 or 1); true
    // makes the panel once.
    virtual HRESULT get_ShowProgressBar(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_ShowProgressBar(VARIANT_BOOL newVal) = 0;
    // 15: the open recording's duration in ms, else 0.
    virtual HRESULT get_Duration(uint32_t* pVal) = 0;

protected:
    ~IKVDPlayerCtrl() = default;
};

// The events of _IKVDPlayerCtrlEvents (a dispinterface: sinks get them
// through IDispatch::Invoke with these dispids).
inline constexpr platform::com::DISPID DISPID_PlayStateChange = 1;  // (nState: I4)
inline constexpr platform::com::DISPID DISPID_SeekPosOver = 2;      // ()
inline constexpr platform::com::DISPID DISPID_PosChange = 3;        // (nTime: I4)

// The empty class's interface: IDispatch only.
class IDummy : public platform::com::IDispatch {
protected:
    ~IDummy() = default;
};

}  // namespace pellorin
