// The entry points of libpellorin.so, the player's component library (the
// only symbols it exports: pellorin_module.map). Hosts load it through the
// component registry (platform/com/create_instance.h) or, to register it,
// directly (kvdregsvr).
//
// Registration goes to the machine hive, or with DllInstall's command line
// "user" to the current user's hive for that one call.

#include <cstdint>
#include <string_view>

#include "pellorin/control_classes.h"
#include "pellorin/module/module_path.h"
#include "pellorin/module/module_registration.h"
#include "platform/base/text.h"
#include "platform/com/class_factory.h"

namespace {

namespace com = platform::com;
using pellorin::module::RegisterModule;
using pellorin::module::UnregisterModule;

com::ClassFactory& ControlFactory() {
    static com::ClassFactory factory(pellorin::CLSID_KVDPlayerCtrl, pellorin::PellorinModule(),
                                     &pellorin::CreateKVDPlayerCtrl, com::ClassFactory::Aggregation::Allowed);
    return factory;
}

com::ClassFactory& DummyFactory() {
    static com::ClassFactory factory(pellorin::CLSID_Dummy, pellorin::PellorinModule(), &pellorin::CreateDummy,
                                     com::ClassFactory::Aggregation::Allowed);
    return factory;
}

com::HRESULT Register(com::RegistryScope scope) {
    const std::filesystem::path module = pellorin::module::ThisModulePath();
    if (module.empty()) return com::E_UNEXPECTED;
    return RegisterModule(scope, module);
}

// "user" whole (its five characters with the terminator), in any ASCII case.
bool NamesTheUser(const char16_t* commandLine) {
    if (commandLine == nullptr) return false;
    const std::u16string_view text(commandLine);
    return text.size() == 4 && platform::EqualsIgnoreAsciiCase(platform::Utf16ToUtf8(text), "user");
}

}  // namespace

extern "C" {

com::HRESULT DllCanUnloadNow() { return pellorin::PellorinModule().CanUnloadNow() ? com::S_OK : com::S_FALSE; }

com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid, void** object) {
    com::ClassFactory* const factories[] = {&ControlFactory(), &DummyFactory()};
    return com::ServeClassFactory(factories, clsid, iid, object);
}

com::HRESULT DllRegisterServer() { return Register(com::RegistryScope::Machine); }

com::HRESULT DllUnregisterServer() { return UnregisterModule(com::RegistryScope::Machine); }

// The scope is chosen per call (an argument, not process-wide state), so a
// "user" call never turns a later DllRegisterServer into a user one.
com::HRESULT DllInstall(bool install, const char16_t* commandLine) {
    const com::RegistryScope scope = NamesTheUser(commandLine) ? com::RegistryScope::User : com::RegistryScope::Machine;
    if (!install) return UnregisterModule(scope);
    const com::HRESULT result = Register(scope);
    if (com::Failed(result)) UnregisterModule(scope);
    return result;
}

}  // extern "C"
