/*
 * Tests the COM layer: GUID text conversion, a file-based registry that maps class ids to absolute
 * library paths, and CoCreateInstance loading a registered test component and returning a distinct
 * HRESULT for each failure. The registry root comes from an environment variable that the fixture
 * sets, so every test registers into its own temporary folder. The failure tests start the out
 * pointer non-null and expect it reset to null.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/com/class_registry.h"
#include "platform/com/com_ptr.h"
#include "platform/com/create_instance.h"
#include "tests/platform/com/test_component.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::com;

TEST(GuidTest, TextRoundTrip) {
    // The first three fields print as hex groups and the eight bytes split as 4 then 12 hex
    // digits.
    const GUID writer{0x76C302FA, 0x9DEA, 0x4EEF, {0xB2, 0x63, 0x23, 0xAB, 0xFF, 0x93, 0x84, 0xAA}};
    EXPECT_EQ(ToString(writer), "{76C302FA-9DEA-4EEF-B263-23ABFF9384AA}");
    EXPECT_EQ(ParseGuid("{76C302FA-9DEA-4EEF-B263-23ABFF9384AA}"), writer);
    // Parsing accepts lower case, while ToString writes upper case.
    EXPECT_EQ(ParseGuid("{76c302fa-9dea-4eef-b263-23abff9384aa}"), writer);
    EXPECT_EQ(ToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

TEST(GuidTest, RejectsMalformedText) {
    // Rejected in turn: empty, no braces, one digit short or long in the last group, a wrong
    // separator, a non-hex digit, no closing brace, a sign inside a group, a minus inside a group,
    // and a space.
    for (const char* text : {"", "76C302FA-9DEA-4EEF-B263-23ABFF9384AA", "{76C302FA-9DEA-4EEF-B263-23ABFF9384A}",
                             "{76C302FA-9DEA-4EEF-B263-23ABFF9384AAA}", "{76C302FA-9DEA-4EEF-B263_23ABFF9384AA}",
                             "{76C302FG-9DEA-4EEF-B263-23ABFF9384AA}", "{76C302FA-9DEA-4EEF-B263-23ABFF9384AA",
                             "{+76C302F-9DEA-4EEF-B263-23ABFF9384AA}", "{76C302FA--DEA-4EEF-B263-23ABFF9384AA}",
                             "{76C302FA-9DEA-4EEF-B263-23ABFF93 4AA}"}) {
        EXPECT_FALSE(ParseGuid(text).has_value()) << text;
    }
}

// Every test gets a registry of its own.
class RegistryTest : public ::testing::Test {
protected:
    // The overwrite flag 1 replaces any earlier root; TearDown unsets it so later tests do not see
    // a removed folder.
    void SetUp() override { ::setenv(kRegistryVariable, root_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv(kRegistryVariable); }

    testsupport::TempDir root_;
};

TEST_F(RegistryTest, RegisterFindAndUnregister) {
    // The user hive lives at user/classes under the root.
    EXPECT_EQ(HivePath(RegistryScope::User), root_ / "user" / "classes");
    EXPECT_FALSE(FindInprocServer(comtest::CLSID_Adder).has_value());
    EXPECT_EQ(RegisterInprocServer(comtest::CLSID_Adder, "/opt/kvd/adder.so"), S_OK);
    EXPECT_EQ(FindInprocServer(comtest::CLSID_Adder), std::filesystem::path("/opt/kvd/adder.so"));
    // Registration stores the path as the empty-named value under CLSID, the class id's text and
    // InprocServer32.
    EXPECT_EQ(LoadHive(RegistryScope::User).Find({"CLSID", "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}", "InprocServer32"})
                  ->Value(""),
              "/opt/kvd/adder.so");
    // A second registration replaces the first.
    EXPECT_EQ(RegisterInprocServer(comtest::CLSID_Adder, "/opt/kvd/adder2.so"), S_OK);
    // Registering the same path again still returns S_OK.
    EXPECT_EQ(RegisterInprocServer(comtest::CLSID_Adder, "/opt/kvd/adder2.so"), S_OK);
    EXPECT_EQ(FindInprocServer(comtest::CLSID_Adder), std::filesystem::path("/opt/kvd/adder2.so"));
    EXPECT_EQ(UnregisterServer(comtest::CLSID_Adder), S_OK);
    // Unregistering a class that is no longer there returns S_FALSE rather than an error.
    EXPECT_EQ(UnregisterServer(comtest::CLSID_Adder), S_FALSE);
    EXPECT_FALSE(FindInprocServer(comtest::CLSID_Adder).has_value());
}

TEST_F(RegistryTest, OnlyAbsolutePathsAreRegisteredOrUsed) {
    // A relative path is refused at registration with E_INVALIDARG.
    EXPECT_EQ(RegisterInprocServer(comtest::CLSID_Adder, "adder.so"), E_INVALIDARG);
    // An entry written by hand with a bare name is not used either.
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User,
                                RegistryEdit().SetValue("CLSID\\" + ToString(comtest::CLSID_Adder) + "\\InprocServer32",
                                                        "", "libadder.so")),
              S_OK);
    // Lookup skips a value that is not absolute, so creation behaves as if the class were not
    // registered.
    EXPECT_FALSE(FindInprocServer(comtest::CLSID_Adder).has_value());
    // The out pointer starts non-null so the test can see creation reset it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(comtest::CLSID_Adder, nullptr, comtest::IID_IAdder, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(RegistryTest, CreatesARegisteredClass) {
    ASSERT_EQ(RegisterInprocServer(comtest::CLSID_Adder, KVD_COM_TEST_COMPONENT), S_OK);
    ComPtr<comtest::IAdder> adder;
    ASSERT_EQ(CoCreateInstance(comtest::CLSID_Adder, nullptr, comtest::IID_IAdder, adder.PutVoid()), S_OK);
    EXPECT_EQ(adder->Add(2, 3), 5);
    // LiveObjects counts the component's live objects, so a second creation gives 2.
    EXPECT_EQ(adder->LiveObjects(), 1);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(adder.As(IID_IUnknown, unknown), S_OK);
    ComPtr<IClassFactory> notOffered;
    EXPECT_EQ(adder.As(IID_IClassFactory, notOffered), E_NOINTERFACE);
    ComPtr<comtest::IAdder> second;
    ASSERT_EQ(CoCreateInstance(comtest::CLSID_Adder, nullptr, comtest::IID_IAdder, second.PutVoid()), S_OK);
    EXPECT_EQ(second->LiveObjects(), 2);
    // unknown and adder both refer to the first object, which goes away only after both are reset,
    // leaving 1.
    unknown.Reset();
    adder.Reset();
    EXPECT_EQ(second->LiveObjects(), 1);
}

struct CreationFailure {
    const char* name;
    const char* library;  // null: not registered
    HRESULT expected;
};

void PrintTo(const CreationFailure& c, std::ostream* out) { *out << c.name; }

class CreationFailureTest : public RegistryTest, public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(CreationFailureTest, FailsWithTheCodeAndNoObject) {
    const CreationFailure& c = GetParam();
    if (c.library) {
        ASSERT_EQ(RegisterInprocServer(comtest::CLSID_Adder, c.library), S_OK);
    }
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(comtest::CLSID_Adder, nullptr, comtest::IID_IAdder, &object), c.expected);
    EXPECT_EQ(object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreationFailureTest,
    ::testing::Values(CreationFailure{"NotRegistered", nullptr, static_cast<HRESULT>(0x80040154u)},
                      CreationFailure{"LibraryMissing", "/nonexistent/kvd/writer.so", E_MODULE_NOT_FOUND},
                      CreationFailure{"NoEntryPoint", KVD_COM_TEST_NO_ENTRY, CO_E_ERRORINDLL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, ClassTheLibraryDoesNotServe) {
    // The component library is registered for a class id it does not serve, so the library loads
    // but refuses the class.
    const CLSID other{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(RegisterInprocServer(other, KVD_COM_TEST_COMPONENT), S_OK);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(other, nullptr, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(RegistryTest, AggregationIsRefused) {
    ASSERT_EQ(RegisterInprocServer(comtest::CLSID_Adder, KVD_COM_TEST_COMPONENT), S_OK);
    ComPtr<comtest::IAdder> outer;
    ASSERT_EQ(CoCreateInstance(comtest::CLSID_Adder, nullptr, comtest::IID_IAdder, outer.PutVoid()), S_OK);
    void* object = nullptr;
    // A non-null outer object asks for aggregation, which the component refuses.
    EXPECT_EQ(CoCreateInstance(comtest::CLSID_Adder, outer.Get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
}

}  // namespace
