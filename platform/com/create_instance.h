#pragma once
// Creation by CLSID. The class's library (class_registry.h) is loaded with
// dlopen on first use and stays loaded until the process ends; its entry
// point gives the class factory, which makes the object.
//
// Every component library exports, with C linkage:
//   HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object);
// which returns the `iid` interface (normally IClassFactory) of the class
// object for `clsid`, or CLASS_E_CLASSNOTAVAILABLE for a class it does not
// serve.
//
// Threads: any; libraries are loaded one at a time.

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace platform::com {

using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
inline constexpr const char* kDllGetClassObjectName = "DllGetClassObject";

// The class object's `iid` interface. REGDB_E_CLASSNOTREG when no library
// is registered for the class, E_MODULE_NOT_FOUND when it does not load
// (the loader's reason goes to the debug output), CO_E_ERRORINDLL when it
// lacks the entry point, else what the entry point returns.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object);

// A new object of the class, as its `iid` interface: CoGetClassObject for
// IClassFactory, then CreateInstance. On failure *object is null.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object);

}  // namespace platform::com
