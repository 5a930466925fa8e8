#include "pellorin/module/module_registration.h"

#include <string>

#include "pellorin/control_classes.h"
#include "pellorin/kvdplayerctrl.h"
#include "pellorin/module/pellorin_scripts.h"
#include "platform/com/guid.h"

namespace pellorin::module {
namespace {

namespace com = platform::com;

const RegistryScript* const kModuleScripts[] = {&ApplicationScript(), &ControlScript(), &DummyScript(),
                                                &TypeLibraryScript()};

ScriptSubstitutions Substitutions(const std::filesystem::path& module) {
    return {{"%MODULE%", module.string()},
            {"%APPID%", com::ToString(APPID_Pellorin)},
            // The status the control reports, written in decimal.
            {"%OLEMISC%", std::to_string(CKVDPlayerCtrl::kMiscStatus)},
            {"%HELPDIR%", module.parent_path().string()}};
}

std::string TypeLibraryKey() { return "TypeLib\\" + com::ToString(LIBID_PellorinLib); }

}  // namespace

com::HRESULT RegisterModule(com::RegistryScope scope, const std::filesystem::path& module) {
    if (!module.is_absolute()) return com::E_INVALIDARG;
    const ScriptSubstitutions substitutions = Substitutions(module);
    com::RegistryEdit edit;
    for (const RegistryScript* script : kModuleScripts) AddRegistration(*script, substitutions, edit);
    return com::ApplyRegistryEdit(scope, edit);
}

com::HRESULT UnregisterModule(com::RegistryScope scope) {
    // Placeholders only appear in values and in the application's key, which
    // needs %APPID%; the module's path plays no part in what is removed.
    const ScriptSubstitutions substitutions = Substitutions("/");
    com::RegistryEdit edit;
    for (const RegistryScript* script : kModuleScripts) AddUnregistration(*script, substitutions, edit);
    // Other versions of the type library, or other libraries, keep theirs.
    edit.DeleteKeyIfEmpty(TypeLibraryKey()).DeleteKeyIfEmpty("TypeLib");
    return com::ApplyRegistryEdit(scope, edit);
}

}  // namespace pellorin::module
