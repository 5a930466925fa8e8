/*
 * Loads the module once per process and resolves its five exported entry points into one table
 * that every test shares. Each ModuleTest points the component registry variable at its own
 * temporary root for the length of the test, and reads a scope's hive file back as text.
 */
#include "tests/pellorin/module/module_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <stdexcept>

#include "tests/support/file_bytes.h"

namespace pellorin_module_test {

std::filesystem::path ModulePath() { return KVD_PELLORIN_MODULE; }

const ModuleEntryPoints& Module() {
    // The lambda runs only on the first call. If it throws, the static stays uninitialised and the
    // next call tries the load again. The handle is never closed, so the function pointers stay
    // valid for the rest of the process.
    static const ModuleEntryPoints entries = [] {
        void* library = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        // dlerror carries the loader's own message, such as a missing file or an unresolved
        // dependency.
        if (library == nullptr) throw std::runtime_error(dlerror());
        auto find = [&](const char* name) {
            void* symbol = dlsym(library, name);
            // A missing export fails the whole load, so the table never holds a null pointer.
            if (symbol == nullptr) throw std::runtime_error(std::string("no entry point ") + name);
            return symbol;
        };
        ModuleEntryPoints found;
        // decltype ties each cast to the field's declared signature, so a signature change in the
        // header follows here.
        found.canUnloadNow = reinterpret_cast<decltype(found.canUnloadNow)>(find("DllCanUnloadNow"));
        found.getClassObject = reinterpret_cast<decltype(found.getClassObject)>(find("DllGetClassObject"));
        found.registerServer = reinterpret_cast<decltype(found.registerServer)>(find("DllRegisterServer"));
        found.unregisterServer = reinterpret_cast<decltype(found.unregisterServer)>(find("DllUnregisterServer"));
        found.install = reinterpret_cast<decltype(found.install)>(find("DllInstall"));
        return found;
    }();
    return entries;
}

// Overwrite flag 1 replaces any value inherited from the environment or from an earlier test.
void ModuleTest::SetUp() { ::setenv(com::kRegistryVariable, root_.path().c_str(), 1); }

// The variable is cleared so that later code in the process does not resolve hives under this
// test's root.
void ModuleTest::TearDown() { ::unsetenv(com::kRegistryVariable); }

std::string ModuleTest::HiveText(com::RegistryScope scope) const {
    const std::filesystem::path hive = com::HivePath(scope);
    // HivePath follows the variable set in SetUp. A missing file reads as "", which tests use to
    // show that a scope was never written.
    return std::filesystem::exists(hive) ? testsupport::ReadFileBytes(hive) : std::string();
}

}  // namespace pellorin_module_test
