#include "pellorin/module/module_registration.h"

#include <string>

#include "pellorin/control_classes.h"
#include "pellorin/module/pellorin_scripts.h"
#include "platform/com/guid.h"

namespace pellorin::module {
namespace {

namespace com = platform::com;

// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT
// | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE, written in decimal.
constexpr unsigned kControlMiscStatus = 0x20191;

const RegistryScript* const kModuleScripts[] = {&ApplicationScript(), &ControlScript(), &DummyScript(),
                                                &TypeLibraryScript()};

ScriptSubstitutions Substitutions(const std::filesystem::path& module) {
    return {{"%MODULE%", module.string()},
            {"%APPID%", com::ToString(APPID_Pellorin)},
            {"%OLEMISC%", std::to_string(kControlMiscStatus)},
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
