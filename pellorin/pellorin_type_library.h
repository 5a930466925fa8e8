#pragma once
// The dispatch tables of the player library's interfaces: each feeds both
// the object's IDispatch and the type library PellorinLib
// (PellorinTypeLibrary in control_classes.h), so a script and the type
// information see the same members, ids, types and flags.

#include "platform/com/dispatch_table.h"

namespace pellorin {

// IKVDPlayerCtrl: dual, non-extensible, OLE automation; help strings
// "method X" / "property X".
extern const platform::com::DispatchInterface kKVDPlayerCtrlInterface;
// _IKVDPlayerCtrlEvents: PlayStateChange(nState), SeekPosOver(), PosChange(nTime).
extern const platform::com::DispatchInterface kKVDPlayerCtrlEventsInterface;
// IDummy: dual, no members.
extern const platform::com::DispatchInterface kDummyInterface;

}  // namespace pellorin
