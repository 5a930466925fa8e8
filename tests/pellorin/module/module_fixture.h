#pragma once
// libpellorin.so as a host or kvdregsvr sees it: loaded with dlopen from the
// build tree, its five entry points looked up by name, the component
// registry pointed at a fresh temporary root (KVD_COM_REGISTRY).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/registry.h"
#include "tests/support/temp_dir.h"

namespace pellorin_module_test {

namespace com = platform::com;

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
inline constexpr com::CLSID kControl{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
// {335C7B84-7665-4172-8E9B-68A34C645345}
inline constexpr com::CLSID kDummy{0x335C7B84, 0x7665, 0x4172, {0x8E, 0x9B, 0x68, 0xA3, 0x4C, 0x64, 0x53, 0x45}};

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
