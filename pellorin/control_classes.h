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
inline constexpr platform::com::CLSID CLSID_KVDPlayerCtrl{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
// {335C7B84-7665-4172-8E9B-68A34C645345}
inline constexpr platform::com::CLSID CLSID_Dummy{0x335C7B84, 0x7665, 0x4172, {0x8E, 0x9B, 0x68, 0xA3, 0x4C, 0x64, 0x53, 0x45}};
// {1B74C517-6F7F-41A4-9840-265D26CB1ACA}, version 1.0, locale 0x409.
inline constexpr platform::com::GUID LIBID_PellorinLib{0x1B74C517, 0x6F7F, 0x41A4, {0x98, 0x40, 0x26, 0x5D, 0x26, 0xCB, 0x1A, 0xCA}};
// {58121CEF-CC9B-4F70-A713-97EB4C4A89F3}
inline constexpr platform::com::IID IID_IKVDPlayerCtrl{0x58121CEF, 0xCC9B, 0x4F70, {0xA7, 0x13, 0x97, 0xEB, 0x4C, 0x4A, 0x89, 0xF3}};
// {4A7B075F-49C3-4545-B1BF-240003E0B7F5}
inline constexpr platform::com::IID DIID__IKVDPlayerCtrlEvents{0x4A7B075F, 0x49C3, 0x4545, {0xB1, 0xBF, 0x24, 0x00, 0x03, 0xE0, 0xB7, 0xF5}};
// {AE1E91A4-B736-4688-A066-14E304B8DB1F}
inline constexpr platform::com::IID IID_IDummy{0xAE1E91A4, 0xB736, 0x4688, {0xA0, 0x66, 0x14, 0xE3, 0x04, 0xB8, 0xDB, 0x1F}};
// {C821A4EC-DC3A-4D3C-B77D-C38E0C3A31BB}: the application the control runs in.
inline constexpr platform::com::GUID APPID_Pellorin{0xC821A4EC, 0xDC3A, 0x4D3C, {0xB7, 0x7D, 0xC3, 0x8E, 0x0C, 0x3A, 0x31, 0xBB}};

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
