#pragma once
// The classes of the player's component library: the control KVDPlayerCtrl
// (kvdplayerctrl.h), the empty class Dummy (dummy.h), their identities and
// the type library PellorinLib (version 1.0) describing both. The module
// (libpellorin.so) serves these through its class factories and registers
// them; tests create them directly.

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/module_counter.h"
#include "platform/com/table_type_lib.h"
#include "platform/com/type_library.h"
#include "platform/com/unknown.h"

namespace pellorin {

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
extern const platform::com::CLSID CLSID_KVDPlayerCtrl;
// {335C7B84-7665-4172-8E9B-68A34C645345}
extern const platform::com::CLSID CLSID_Dummy;
// {1B74C517-6F7F-41A4-9840-265D26CB1ACA}, version 1.0, locale 0x409.
extern const platform::com::GUID LIBID_PellorinLib;
// {58121CEF-CC9B-4F70-A713-97EB4C4A89F3}
extern const platform::com::IID IID_IKVDPlayerCtrl;
// {4A7B075F-49C3-4545-B1BF-240003E0B7F5}
extern const platform::com::IID DIID__IKVDPlayerCtrlEvents;
// {AE1E91A4-B736-4688-A066-14E304B8DB1F}
extern const platform::com::IID IID_IDummy;
// {C821A4EC-DC3A-4D3C-B77D-C38E0C3A31BB}: the application the control runs in.
extern const platform::com::GUID APPID_Pellorin;

// The library's live objects and server locks (what DllCanUnloadNow reads):
// every object of both classes counts here from creation to its last release.
platform::com::ModuleCounter& PellorinModule();

// The compiled-in description of PellorinLib: IKVDPlayerCtrl,
// _IKVDPlayerCtrlEvents, IDummy and the classes KVDPlayerCtrl and Dummy.
const platform::com::TypeLibrary& PellorinTypeLibrary();
// ITypeLib / ITypeInfo over it (lives as long as the process).
platform::com::TableTypeLib& PellorinTypeLib();

// A new object, plain or aggregated in `outer` (then `iid` must be
// IID_IUnknown: CLASS_E_NOAGGREGATION otherwise), returning its `iid`
// interface with one reference; counted in PellorinModule(). E_POINTER for
// a null `object`, E_NOINTERFACE (and no object) for an interface the class
// does not offer. Both classes are aggregatable; the signature is
// ClassFactory::Create.
platform::com::HRESULT CreateKVDPlayerCtrl(platform::com::IUnknown* outer, const platform::com::IID& iid, void** object);
platform::com::HRESULT CreateDummy(platform::com::IUnknown* outer, const platform::com::IID& iid, void** object);

}  // namespace pellorin
