#pragma once
// The library's registry scripts: 101 the application, 103 the control
// KVDPlayerCtrl, 104 the class Dummy (registry_script.h), and the keys of
// the type library PellorinLib.

#include "pellorin/module/registry_script.h"

namespace pellorin::module {

const RegistryScript& ApplicationScript();  // 101
const RegistryScript& ControlScript();      // 103
const RegistryScript& DummyScript();        // 104
// TypeLib\{LIBID}\1.0 with its name, the library's path for locale 409,
// flags and help folder (%MODULE% and %HELPDIR%).
const RegistryScript& TypeLibraryScript();

}  // namespace pellorin::module
