// libpellorin.so's resources: string 100, and the type library that a
// client loads through the path the registration names, which describes
// what the control's own type information does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellorin/module/pellorin_strings.h"
#include "platform/com/class_factory.h"
#include "platform/com/class_info.h"
#include "platform/com/com_ptr.h"
#include "platform/com/load_type_lib.h"
#include "platform/version/elf_section.h"
#include "tests/pellorin/module/module_fixture.h"
#include "tests/platform/com/type_info_text.h"

namespace pellorin_module_test {
namespace {

// The name is read from a named ELF section of the module file; building the std::string from the
// raw bytes means a trailing terminator or padding in the section would make the comparison fail.
TEST(ModuleResources, String100IsTheProjectName) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(platform::version::ReadElfSection(ModulePath(), pellorin::module::kProjectNameSection, 64, bytes),
              platform::version::ElfSectionResult::Found);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Pellorin");
}

using ModuleTypeLibrary = ModuleTest;

TEST_F(ModuleTypeLibrary, LoadedThroughTheRegisteredPathItDescribesTheControlsOwnTypeInformation) {
    // Registration has to come first: LoadRegTypeLib finds the library only through what
    // registerServer wrote, which the end of this test confirms by getting TYPE_E_LIBNOTREGISTERED
    // after unregistering.
    ASSERT_EQ(Module().registerServer(), com::S_OK);
    com::ComPtr<com::ITypeLib> loaded;
    ASSERT_EQ(com::LoadRegTypeLib(pellorin::LIBID_PellorinLib, 1, 0, 0x409, loaded.Put()), com::S_OK);

    com::ComPtr<com::IClassFactory> factory;
    // The control is created through the module's own class factory, as a client would, and then
    // asked for its class type information.
    ASSERT_EQ(Module().getClassObject(kControl, com::IID_IClassFactory, factory.PutVoid()), com::S_OK);
    com::ComPtr<com::IProvideClassInfo> control;
    ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_IProvideClassInfo, control.PutVoid()), com::S_OK);
    com::ComPtr<com::ITypeInfo> own;
    ASSERT_EQ(control->GetClassInfo(own.Put()), com::S_OK);
    com::ComPtr<com::ITypeInfo> described;
    // The same class is looked up by its GUID in the library loaded through the registration.
    ASSERT_EQ(loaded->GetTypeInfoOfGuid(kControl, described.Put()), com::S_OK);
    // The class, with its interface and events in full.
    const std::string text = comtest::TypeInfoText(own.Get());
    EXPECT_NE(text.find("\"Duration\" \"property Duration\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"PosChange\" \"method PosChange\""), std::string::npos) << text;
    // Comparing the whole text makes any difference in members, interfaces or events fail, not
    // just the two names checked above.
    EXPECT_EQ(comtest::TypeInfoText(described.Get()), text);

    // The whole library the control's type information belongs to.
    com::ComPtr<com::ITypeLib> ownLibrary;
    uint32_t index = 0;
    // The index is the class's position in its library and is not checked here.
    ASSERT_EQ(own->GetContainingTypeLib(ownLibrary.Put(), &index), com::S_OK);
    // The containing library must read the same as the registered one, down to every type it
    // holds.
    EXPECT_EQ(comtest::TypeLibText(loaded.Get()), comtest::TypeLibText(ownLibrary.Get()));
    EXPECT_EQ(Module().unregisterServer(), com::S_OK);
    com::ComPtr<com::ITypeLib> none;
    EXPECT_EQ(com::LoadRegTypeLib(pellorin::LIBID_PellorinLib, 1, 0, 0x409, none.Put()),
              com::TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
}  // namespace pellorin_module_test
