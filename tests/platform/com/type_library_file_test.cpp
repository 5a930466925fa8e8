// The type library file: what is written reads back as the same type
// library, anything damaged or past a bound is refused; LoadTypeLib reads it
// from a library's section, LoadRegTypeLib through the registration, and a
// loaded library lives while any of its type information is referenced.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/com/load_type_lib.h"
#include "platform/com/registry.h"
#include "platform/com/table_type_lib.h"
#include "platform/com/type_library_file.h"
#include "tests/platform/com/test_object.h"
#include "tests/platform/com/type_info_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::com;
using Bytes = std::vector<uint8_t>;

// Wraps the parsed image's library in a TableTypeLib so TypeLibText can render it just like the
// compiled-in library. The wrapper lives only for this call, while `image` is still alive.
std::string ImageText(const TypeLibraryImage& image) {
    TableTypeLib library(image.Library());
    return comtest::TypeLibText(&library);
}

// A full round trip: the size is predicted exactly, parsing gives the same text as the compiled-in
// library, and encoding the parsed library again gives identical bytes.
TEST(TypeLibraryFile, WhatIsWrittenReadsBackAsTheSameLibrary) {
    const Bytes bytes = EncodeTypeLibraryFile(comtest::kTestLibrary);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size(), TypeLibraryFileSize(comtest::kTestLibrary));
    const auto image = TypeLibraryImage::Parse(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageText(*image), comtest::TypeLibText(&comtest::TestTypeLib()));
    EXPECT_EQ(EncodeTypeLibraryFile(image->Library()), bytes);
}

// One interface "I" with one member "M" of one parameter "p", one class "C"
// implementing it: small enough to place every field by hand.
constexpr DispatchParam kParams[] = {{"p", VT_I4, PARAMFLAG_FIN}};
// Member id 1, name "M", called as a function, with kParams and an empty help string.
constexpr DispatchMember kMembers[] = {{1, "M", INVOKE_FUNC, kParams, ""}};
constexpr DispatchInterface kInterface{IID{1, 2, 3, {}}, "I", "", TKIND_INTERFACE, 0, kMembers};
constexpr const DispatchInterface* kInterfaces[] = {&kInterface};
// The class implements interface 0 of kInterfaces; the encoding refers to it by that index, which
// ImplementedInterfaceMissing changes to 1.
constexpr ImplementedInterface kImplements[] = {{&kInterface, IMPLTYPEFLAG_FDEFAULT}};
constexpr CoClassEntry kClasses[] = {{CLSID{4, 5, 6, {}}, "C", "", TYPEFLAG_FCANCREATE, kImplements}};
constexpr TypeLibrary kSmall{GUID{7, 8, 9, {}}, "L", "", 1, 0, 0x409, kInterfaces, kClasses};
// Where its fields lie.
constexpr size_t kLibraryNameText = 32;
// Byte offsets within kSmall's encoding. They hold only for exactly this library, so any change to
// kSmall or to the format moves them and the damage cases would then hit other bytes. The library
// name's text starts at kLibraryNameText, after a 16-bit little-endian length in the two bytes
// before it.
constexpr size_t kInterfaceKind = 58;
constexpr size_t kInvokeKind = 70;
constexpr size_t kParamType = 79;
constexpr size_t kImplementedIndex = 109;
constexpr size_t kSmallSize = 115;

// Written by the compiler, as a component library's resource is.
constexpr auto kSmallFile = MakeTypeLibraryFile<TypeLibraryFileSize(kSmall)>(kSmall);

TEST(TypeLibraryFile, TheCompilerWritesWhatTheProgramWrites) {
    // Checked at compile time: the compile-time encoding of kSmall is 115 bytes.
    static_assert(kSmallFile.size() == kSmallSize);
    // The constexpr encoder and the run-time encoder must produce identical bytes.
    EXPECT_EQ(Bytes(kSmallFile.begin(), kSmallFile.end()), EncodeTypeLibraryFile(kSmall));
    EXPECT_NE(TypeLibraryImage::Parse(kSmallFile), nullptr);
}

// One named edit applied to a good copy of kSmallFile; the name becomes the test's suffix through
// the lambda below.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsRefused) {
    Bytes bytes(kSmallFile.begin(), kSmallFile.end());
    GetParam().apply(bytes);
    // Each edit must make Parse return null as a whole, never a partly read image.
    EXPECT_EQ(TypeLibraryImage::Parse(bytes), nullptr);
}

// Each case breaks one rule: a magic byte, the format version, the text rules (no zero byte, valid
// UTF-8, length within the file), the kind of interface and invoke, the parameter tag (by-value
// variant, bare VT_BYREF, array bit), the index of the implemented interface, exact length, and
// the largest file size.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        Damage{"OtherMagic", [](Bytes& b) { b[3] = 'X'; }},
        Damage{"OtherFormatVersion", [](Bytes& b) { platform::WriteLe16(&b[4], 2); }},
        Damage{"ZeroByteInText", [](Bytes& b) { b[kLibraryNameText] = 0; }},
        Damage{"TextNotUtf8", [](Bytes& b) { b[kLibraryNameText] = 0xFF; }},
        Damage{"TextLongerThanTheFile", [](Bytes& b) { platform::WriteLe16(&b[kLibraryNameText - 2], 0xFFFF); }},
        Damage{"UnknownInterfaceKind", [](Bytes& b) { b[kInterfaceKind] = TKIND_COCLASS; }},
        Damage{"UnknownInvokeKind", [](Bytes& b) { b[kInvokeKind] = 3; }},
        Damage{"VariantByValue", [](Bytes& b) { platform::WriteLe16(&b[kParamType], VT_VARIANT); }},
        Damage{"EmptyByReference", [](Bytes& b) { platform::WriteLe16(&b[kParamType], VT_BYREF); }},
        Damage{"ArrayType", [](Bytes& b) { platform::WriteLe16(&b[kParamType], 0x2000 | VT_I4); }},
        Damage{"ImplementedInterfaceMissing", [](Bytes& b) { platform::WriteLe16(&b[kImplementedIndex], 1); }},
        Damage{"ByteAfterTheEnd", [](Bytes& b) { b.push_back(0); }},
        Damage{"LargerThanAFileMayBe", [](Bytes& b) { b.resize(type_library_file::kMaxFileSize + 1); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(TypeLibraryFile, EveryShortenedFileIsRefused) {
    // Every prefix from 0 to 114 bytes must be refused, so each field read needs its own bounds
    // check; the streamed size names the length that got through.
    for (size_t size = 0; size < kSmallFile.size(); ++size) {
        EXPECT_EQ(TypeLibraryImage::Parse(std::span(kSmallFile.data(), size)), nullptr) << size;
    }
}

TEST(TypeLibraryFile, BoundsHoldForTheWriterAndTheReader) {
    // A text of kMaxText bytes is written and read; one byte more is
    // neither.
    std::string help(type_library_file::kMaxText, 'h');
    TypeLibrary library = kSmall;
    library.help = help.c_str();
    Bytes bytes = EncodeTypeLibraryFile(library);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NE(TypeLibraryImage::Parse(bytes), nullptr);
    // The help text's 16-bit length lies right after the one-byte name "L". Setting it to kMaxText
    // + 1 and inserting one more 'h' gives a help text one byte over the bound but still
    // consistent with the file, so Parse must refuse it by the bound, not by running out of bytes.
    const size_t helpLength = kLibraryNameText + 1;
    platform::WriteLe16(&bytes[helpLength], static_cast<uint16_t>(help.size() + 1));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(helpLength + 2), 'h');
    EXPECT_EQ(TypeLibraryImage::Parse(bytes), nullptr);
    help.push_back('h');
    library.help = help.c_str();
    // The writer refuses the same oversized text by returning an empty vector.
    EXPECT_TRUE(EncodeTypeLibraryFile(library).empty());

    // More interfaces than a file may hold.
    const std::vector<const DispatchInterface*> many(type_library_file::kMaxInterfaces + 1, &kInterface);
    library = kSmall;
    library.interfaces = many;
    EXPECT_TRUE(EncodeTypeLibraryFile(library).empty());
    EXPECT_EQ(TypeLibraryFileSize(library), 0u);
}

// ELF files for LoadTypeLib: a library built here, with and without a type
// library section.
class LoadTypeLibTest : public ::testing::Test {
protected:
    // A copy of the test component carrying `bytes` as its type library.
    std::filesystem::path ComponentWith(const Bytes& bytes) {
        // The section bytes are rewritten to the same file on each call; objcopy copies them into
        // the named section of a new copy of the test component.
        const std::filesystem::path section = dir_.path() / "section";
        testsupport::WriteFileBytes(section, std::string(bytes.begin(), bytes.end()));
        // The counter gives each copy its own name, so one test can make several components.
        const std::filesystem::path library = dir_.path() / ("component" + std::to_string(++made_) + ".so");
        const std::string command = std::string("objcopy --add-section ") + type_library_file::kResourceSection +
                                    "=" + section.string() + " " + KVD_COM_TEST_COMPONENT + " " + library.string();
        // A failed objcopy is reported, but the path is still returned and the test goes on.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return library;
    }

    testsupport::TempDir dir_;
    int made_ = 0;
};

TEST_F(LoadTypeLibTest, ReadsTheLibrarysSection) {
    const std::filesystem::path library = ComponentWith(EncodeTypeLibraryFile(comtest::kTestLibrary));
    ITypeLib* loaded = nullptr;
    ASSERT_EQ(LoadTypeLib(library, &loaded), S_OK);
    EXPECT_EQ(comtest::TypeLibText(loaded), comtest::TypeLibText(&comtest::TestTypeLib()));
    loaded->Release();
}

TEST_F(LoadTypeLibTest, FilesWithoutAWellFormedLibraryAreRefused) {
    const std::filesystem::path text = dir_.path() / "text.so";
    testsupport::WriteFileBytes(text, "not a library\n");
    Bytes damaged(kSmallFile.begin(), kSmallFile.end());
    damaged[kInvokeKind] = 3;
    const struct {
        const char* name;
        std::filesystem::path file;
        HRESULT expected;
    } cases[] = {
        {"missing", dir_.path() / "missing.so", TYPE_E_CANTLOADLIBRARY},
        {"folder", dir_.path(), TYPE_E_CANTLOADLIBRARY},
        {"not ELF", text, TYPE_E_CANTLOADLIBRARY},
        {"no section", KVD_COM_TEST_COMPONENT, TYPE_E_CANTLOADLIBRARY},
        {"damaged section", ComponentWith(damaged), TYPE_E_INVDATAREAD},
    };
    for (const auto& c : cases) {
        // The out pointer starts as a non-null dummy value so the check below proves that
        // LoadTypeLib clears it on every failure.
        ITypeLib* loaded = reinterpret_cast<ITypeLib*>(&made_);
        // Every listed case but the damaged section is expected to give TYPE_E_CANTLOADLIBRARY; a
        // present but malformed section gives TYPE_E_INVDATAREAD instead.
        EXPECT_EQ(LoadTypeLib(c.file, &loaded), c.expected) << c.name;
        EXPECT_EQ(loaded, nullptr) << c.name;
    }
    EXPECT_EQ(LoadTypeLib(text, nullptr), E_POINTER);
}

// The sanitizer build sees a use after the end, or a leak, if the count is
// wrong.
TEST_F(LoadTypeLibTest, TypeInformationKeepsTheLibrary) {
    ITypeLib* loaded = nullptr;
    ASSERT_EQ(LoadTypeLib(ComponentWith(EncodeTypeLibraryFile(comtest::kTestLibrary)), &loaded), S_OK);
    ITypeInfo* coClass = nullptr;
    ASSERT_EQ(loaded->GetTypeInfoOfGuid(comtest::CLSID_TestObject, &coClass), S_OK);
    // The coclass's reference keeps the library alive after the caller's own is released, so 1
    // remains.
    EXPECT_EQ(loaded->Release(), 1u);

    ITypeInfo* events = nullptr;
    HREFTYPE reference = 0;
    ASSERT_EQ(coClass->GetRefTypeOfImplType(1, &reference), S_OK);
    // Implemented type 1 is the events interface, as the index 1 and the "_ITestEvents" text below
    // confirm.
    ASSERT_EQ(coClass->GetRefTypeInfo(reference, &events), S_OK);
    EXPECT_EQ(coClass->Release(), 1u);
    ITypeLib* containing = nullptr;
    uint32_t index = 0;
    ASSERT_EQ(events->GetContainingTypeLib(&containing, &index), S_OK);
    EXPECT_EQ(index, 1u);
    // After this release one reference remains, the one GetContainingTypeLib gave `containing`.
    EXPECT_EQ(events->Release(), 1u);
    EXPECT_EQ(comtest::TypeInfoText(nullptr), "(no type information)\n");
    EXPECT_NE(comtest::TypeLibText(containing).find("_ITestEvents"), std::string::npos);
    // This last release brings the count to 0 and ends the library; a wrong count shows up under
    // the sanitizer.
    EXPECT_EQ(containing->Release(), 0u);
}

class LoadRegTypeLibTest : public LoadTypeLibTest {
protected:
    // Registry edits go into the temporary directory through this variable, and it is unset again
    // after each test.
    void SetUp() override { ::setenv(kRegistryVariable, dir_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv(kRegistryVariable); }

    // Sets the default value of TypeLib\{libid}\<version>\<locale>\win32 in the user scope to
    // `file`.
    static void Register(const std::string& key, const std::string& file) {
        ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User,
                                    RegistryEdit().SetValue("TypeLib\\" + ToString(comtest::LIBID_TestLib) + "\\" +
                                                                key + "\\win32",
                                                            "", file)),
                  S_OK);
    }
};

TEST_F(LoadRegTypeLibTest, LoadsTheRegisteredFileOfThatVersionAndLocale) {
    const std::string library = ComponentWith(EncodeTypeLibraryFile(comtest::kTestLibrary)).string();
    ITypeLib* loaded = nullptr;
    // Nothing is registered yet, and the out pointer is cleared.
    EXPECT_EQ(LoadRegTypeLib(comtest::LIBID_TestLib, 1, 0, 0x409, &loaded), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(loaded, nullptr);

    Register("1.0\\0", library);  // the neutral locale serves any
    ASSERT_EQ(LoadRegTypeLib(comtest::LIBID_TestLib, 1, 0, 0x409, &loaded), S_OK);
    EXPECT_EQ(comtest::TypeLibText(loaded), comtest::TypeLibText(&comtest::TestTypeLib()));
    loaded->Release();

    // The locale's own entry comes first.
    Register("1.0\\409", (dir_.path() / "missing.so").string());
    // The 409 entry is used even though its file is missing; the failure is reported instead of
    // falling back to the neutral entry.
    EXPECT_EQ(LoadRegTypeLib(comtest::LIBID_TestLib, 1, 0, 0x409, &loaded), TYPE_E_CANTLOADLIBRARY);
    Register("1.0\\409", "relative.so");
    // The relative path is passed over, and the load falls back to the neutral 1.0\0 entry.
    EXPECT_EQ(LoadRegTypeLib(comtest::LIBID_TestLib, 1, 0, 0x409, &loaded), S_OK) << "not absolute: not used";
    loaded->Release();

    // A file holding another version, or another library, is not the one
    // asked for.
    Register("1.1\\409", library);
    // The 1.1 entry points to a file holding version 1.0, so the request counts as not registered,
    // and the out pointer is still cleared.
    EXPECT_EQ(LoadRegTypeLib(comtest::LIBID_TestLib, 1, 1, 0x409, &loaded), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(LoadRegTypeLib(comtest::LIBID_TestLib, 1, 0, 0x409, nullptr), E_POINTER);
}

}  // namespace
