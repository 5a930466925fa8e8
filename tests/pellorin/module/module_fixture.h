#pragma once
// libpellorin.so as a host or kvdregsvr sees it: loaded with dlopen from the
// build tree, its five entry points looked up by name, the component
// registry pointed at a fresh temporary root (KVD_COM_REGISTRY).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pellorin/control_classes.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/registry.h"
#include "tests/support/temp_dir.h"

namespace pellorin_module_test {

namespace com = platform::com;

inline constexpr com::CLSID kControl = pellorin::CLSID_KVDPlayerCtrl;
inline constexpr com::CLSID kDummy = pellorin::CLSID_Dummy;

// The library as built (absolute).
std::filesystem::path ModulePath();

struct ModuleEntryPoints {
    com::HRESULT (*canUnloadNow)() = nullptr;
    com::HRESULT (*getClassObject)(const com::CLSID&, const com::IID&, void**) = nullptr;
    com::HRESULT (*registerServer)() = nullptr;
    com::HRESULT (*unregisterServer)() = nullptr;
    com::HRESULT (*install)(bool, const char16_t*) = nullptr;
};

// Loads the library (once per process; it stays) and finds its entry points.
const ModuleEntryPoints& Module();

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The hive file's text; "" when there is none.
    std::string HiveText(com::RegistryScope scope) const;

    testsupport::TempDir root_;
};

}  // namespace pellorin_module_test
