// Registration of libpellorin.so in a temporary component registry: the
// keys and values written for the machine and for the user, creation by
// CLSID and ProgID, the user's registration over the machine's, what
// unregistration leaves, DllInstall's command line, and a registration that
// cannot be written.

#include <fstream>
#include <string>
#include <vector>

#include "platform/com/class_registry.h"
#include "platform/com/create_instance.h"
#include "platform/com/unknown.h"
#include "tests/pellorin/module/module_fixture.h"
#include "tests/support/file_bytes.h"

namespace pellorin_module_test {
namespace {

using com::RegistryScope;

// Everything a registration writes, as the hive holds it.
std::string RegisteredHive(const std::string& module) {
    // HELPDIR holds the folder that contains the library. Both the path and the folder are spliced
    // in verbatim, so the expected text matches only the exact path the module registers.
    const std::string folder = std::filesystem::path(module).parent_path().string();
    // The hive is compared as whole text. Key order, value quoting, the header line and every
    // trailing newline must all match exactly.
    return "KVD registry 1\n"
           "[AppID]\n"
           "[AppID\\Pellorin.DLL]\n"
           "\"AppID\"=\"{C821A4EC-DC3A-4D3C-B77D-C38E0C3A31BB}\"\n"
           "[AppID\\{C821A4EC-DC3A-4D3C-B77D-C38E0C3A31BB}]\n"
           "@=\"Pellorin\"\n"
           "[CLSID]\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}]\n"
           "@=\"Dummy Class\"\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}\\InprocServer32]\n"
           "@=\"" + module + "\"\n"
           "\"ThreadingModel\"=\"Apartment\"\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}\\ProgID]\n"
           "@=\"Pellorin.Dummy.1\"\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}\\Programmable]\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}\\TypeLib]\n"
           "@=\"{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\"\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}\\Version]\n"
           "@=\"1.0\"\n"
           "[CLSID\\{335C7B84-7665-4172-8E9B-68A34C645345}\\VersionIndependentProgID]\n"
           "@=\"Pellorin.Dummy\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}]\n"
           "@=\"KVDPlayerCtrl Class\"\n"
           "\"AppID\"=\"{C821A4EC-DC3A-4D3C-B77D-C38E0C3A31BB}\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\Control]\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\InprocServer32]\n"
           "@=\"" + module + "\"\n"
           "\"ThreadingModel\"=\"Apartment\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\MiscStatus]\n"
           "@=\"0\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\MiscStatus\\1]\n"
           "@=\"131473\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\ProgID]\n"
           "@=\"Pellorin.KVDPlayerCtrl.1\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\Programmable]\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\ToolboxBitmap32]\n"
           "@=\"" + module + ", 102\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\TypeLib]\n"
           "@=\"{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\Version]\n"
           "@=\"1.0\"\n"
           "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\VersionIndependentProgID]\n"
           "@=\"Pellorin.KVDPlayerCtrl\"\n"
           "[Pellorin.Dummy]\n"
           "@=\"Dummy Class\"\n"
           "[Pellorin.Dummy\\CLSID]\n"
           "@=\"{335C7B84-7665-4172-8E9B-68A34C645345}\"\n"
           "[Pellorin.Dummy\\CurVer]\n"
           "@=\"Pellorin.Dummy.1\"\n"
           "[Pellorin.Dummy.1]\n"
           "@=\"Dummy Class\"\n"
           "[Pellorin.Dummy.1\\CLSID]\n"
           "@=\"{335C7B84-7665-4172-8E9B-68A34C645345}\"\n"
           "[Pellorin.KVDPlayerCtrl]\n"
           "@=\"KVDPlayerCtrl Class\"\n"
           "[Pellorin.KVDPlayerCtrl\\CLSID]\n"
           "@=\"{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\"\n"
           "[Pellorin.KVDPlayerCtrl\\CurVer]\n"
           "@=\"Pellorin.KVDPlayerCtrl.1\"\n"
           "[Pellorin.KVDPlayerCtrl.1]\n"
           "@=\"KVDPlayerCtrl Class\"\n"
           "[Pellorin.KVDPlayerCtrl.1\\CLSID]\n"
           "@=\"{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\"\n"
           "[TypeLib]\n"
           "[TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}]\n"
           "[TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\\1.0]\n"
           "@=\"Pellorin 1.0 Type Library\"\n"
           "[TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\\1.0\\409]\n"
           "[TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\\1.0\\409\\win32]\n"
           "@=\"" + module + "\"\n"
           "[TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\\1.0\\FLAGS]\n"
           "@=\"0\"\n"
           "[TypeLib\\{1B74C517-6F7F-41A4-9840-265D26CB1ACA}\\1.0\\HELPDIR]\n"
           "@=\"" + folder + "\"\n";
}

// What unregistration leaves: the two shared roots.
constexpr const char* kUnregisteredHive = "KVD registry 1\n[AppID]\n[CLSID]\n";

// A new object of the class, released at once.
com::HRESULT CreateAndRelease(const com::CLSID& clsid) {
    // The out pointer starts null and is released only when creation filled it. The caller sees
    // just the creation result, and no object outlives the call.
    com::IUnknown* object = nullptr;
    const com::HRESULT result = com::CoCreateInstance(clsid, nullptr, com::IID_IUnknown, reinterpret_cast<void**>(&object));
    if (object != nullptr) object->Release();
    return result;
}

TEST_F(ModuleTest, RegistrationRoundTripForTheMachineAndForTheUser) {
    struct Case {
        RegistryScope scope;
        com::HRESULT (*registerIt)();
        com::HRESULT (*unregisterIt)();
    };
    // The machine scope goes through DllRegisterServer and DllUnregisterServer. The user scope
    // goes through DllInstall with "user". Both paths must write identical hive text.
    const Case cases[] = {
        {RegistryScope::Machine, [] { return Module().registerServer(); }, [] { return Module().unregisterServer(); }},
        {RegistryScope::User, [] { return Module().install(true, u"user"); },
         [] { return Module().install(false, u"user"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope == RegistryScope::User ? "user" : "machine");
        // The other scope must never gain a hive file while this case runs.
        const RegistryScope other = c.scope == RegistryScope::User ? RegistryScope::Machine : RegistryScope::User;
        ASSERT_EQ(c.registerIt(), com::S_OK);
        EXPECT_EQ(HiveText(c.scope), RegisteredHive(ModulePath().string()));
        EXPECT_EQ(HiveText(other), "");

        // Creation by CLSID resolves through whichever hive holds the registration.
        EXPECT_EQ(CreateAndRelease(kControl), com::S_OK);
        EXPECT_EQ(CreateAndRelease(kDummy), com::S_OK);
        // ProgID lookup ignores letter case, and both the version-independent name and the
        // versioned name map to the control's CLSID.
        for (const char* progId : {"Pellorin.KVDPlayerCtrl", "pellorin.kvdplayerctrl.1"}) {
            com::CLSID clsid{};
            EXPECT_EQ(com::CLSIDFromProgID(progId, &clsid), com::S_OK) << progId;
            EXPECT_EQ(clsid, kControl) << progId;
            EXPECT_EQ(CreateAndRelease(clsid), com::S_OK) << progId;
        }
        // Registering again changes nothing.
        EXPECT_TRUE(com::Succeeded(c.registerIt()));
        EXPECT_EQ(HiveText(c.scope), RegisteredHive(ModulePath().string()));

        ASSERT_EQ(c.unregisterIt(), com::S_OK);
        // Unregistration removes every key the registration wrote but keeps the shared AppID and
        // CLSID roots.
        EXPECT_EQ(HiveText(c.scope), kUnregisteredHive);
        EXPECT_EQ(CreateAndRelease(kControl), com::REGDB_E_CLASSNOTREG);
        EXPECT_EQ(CreateAndRelease(kDummy), com::REGDB_E_CLASSNOTREG);
        com::CLSID clsid{};
        // Once the ProgID key is gone, the name no longer converts to a class id.
        EXPECT_EQ(com::CLSIDFromProgID("Pellorin.KVDPlayerCtrl", &clsid), com::CO_E_CLASSSTRING);
        // Deleting the hive lets the next case start with no file in either scope, which the ""
        // check for the other scope relies on.
        std::filesystem::remove(com::HivePath(c.scope));
    }
}

TEST_F(ModuleTest, TheUsersRegistrationHidesTheMachines) {
    // The machine's entry names a library that is not there.
    ASSERT_EQ(com::ApplyRegistryEdit(RegistryScope::Machine,
                                     com::RegistryEdit().SetValue(
                                         "CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\InprocServer32", "",
                                         (root_ / "gone.so").string())),
              com::S_OK);
    // With only the machine's entry present, creation follows its path and fails on the absent
    // library.
    EXPECT_EQ(CreateAndRelease(kControl), com::E_MODULE_NOT_FOUND);
    ASSERT_EQ(Module().install(true, u"user"), com::S_OK);
    // Once the user scope holds a registration, it is consulted before the machine's entry.
    EXPECT_EQ(CreateAndRelease(kControl), com::S_OK);
    ASSERT_EQ(Module().install(false, u"user"), com::S_OK);
    // Unregistering the user's copy leaves the machine's key untouched, so lookup falls back to
    // the broken entry.
    EXPECT_EQ(CreateAndRelease(kControl), com::E_MODULE_NOT_FOUND) << "the machine's entry shows again";
}

TEST_F(ModuleTest, DllInstallRegistersForTheUserOnlyWhenItsCommandLineIsUser) {
    struct Case {
        const char16_t* commandLine;
        RegistryScope scope;
    };
    // Only the exact word "user", in any letter case, selects the user scope. Longer, shorter,
    // padded, empty and null command lines all mean the machine.
    const Case cases[] = {{u"user", RegistryScope::User},
                          {u"USER", RegistryScope::User},
                          {u"uSeR", RegistryScope::User},
                          {u"users", RegistryScope::Machine},
                          {u"use", RegistryScope::Machine},
                          {u" user", RegistryScope::Machine},
                          {u"", RegistryScope::Machine},
                          {nullptr, RegistryScope::Machine}};
    for (const Case& c : cases) {
        // Narrows each char16_t unit to a char for the trace, which is enough for these ASCII
        // cases. A null command line is shown as "(none)".
        SCOPED_TRACE(c.commandLine ? std::string(c.commandLine, c.commandLine + std::char_traits<char16_t>::length(c.commandLine))
                                   : std::string("(none)"));
        const RegistryScope other = c.scope == RegistryScope::User ? RegistryScope::Machine : RegistryScope::User;
        // Registering and unregistering with the same command line must both act on the same scope
        // and leave the other without a file.
        ASSERT_EQ(Module().install(true, c.commandLine), com::S_OK);
        EXPECT_EQ(HiveText(c.scope), RegisteredHive(ModulePath().string()));
        EXPECT_EQ(HiveText(other), "");
        ASSERT_EQ(Module().install(false, c.commandLine), com::S_OK);
        EXPECT_EQ(HiveText(c.scope), kUnregisteredHive);
        EXPECT_EQ(HiveText(other), "");
        // Removing the hive stops a leftover unregistered file from being read by the next case.
        std::filesystem::remove(com::HivePath(c.scope));
    }
    // The user's choice held for its own call only.
    ASSERT_EQ(Module().install(true, u"user"), com::S_OK);
    // The earlier user install must not change the scope of a later DllRegisterServer, which still
    // writes the machine hive.
    ASSERT_EQ(Module().registerServer(), com::S_OK);
    EXPECT_EQ(HiveText(RegistryScope::Machine), RegisteredHive(ModulePath().string()));
}

TEST_F(ModuleTest, ARegistrationThatCannotBeWrittenLeavesNothing) {
    // The registry's root is a plain file: no hive folder can be made under it.
    const std::filesystem::path plain = root_ / "plain";
    testsupport::WriteFileBytes(plain, "not a folder");
    ::setenv(com::kRegistryVariable, plain.c_str(), 1);
    // Every registering entry point reports the same code, and the plain file is left byte for
    // byte as it was.
    EXPECT_EQ(Module().registerServer(), com::REGDB_E_WRITEREGDB);
    EXPECT_EQ(Module().install(true, u"user"), com::REGDB_E_WRITEREGDB);
    EXPECT_EQ(Module().install(true, nullptr), com::REGDB_E_WRITEREGDB);
    EXPECT_EQ(testsupport::ReadFileBytes(plain), "not a folder");
    // A failed write leaves no registration anywhere, so creation finds no class.
    EXPECT_EQ(CreateAndRelease(kControl), com::REGDB_E_CLASSNOTREG);

    // A user hive that does not parse is kept as it is, and no key lands in
    // the machine's hive instead.
    ::setenv(com::kRegistryVariable, root_.path().c_str(), 1);
    // The hive's folder is made by hand so that a broken file can stand where the user hive
    // belongs.
    std::filesystem::create_directories(com::HivePath(RegistryScope::User).parent_path());
    testsupport::WriteFileBytes(com::HivePath(RegistryScope::User), "broken\n");
    // A user hive that does not parse fails the write, with no fallback to the machine scope, and
    // the file is not rewritten.
    EXPECT_EQ(Module().install(true, u"USER"), com::REGDB_E_WRITEREGDB);
    EXPECT_EQ(HiveText(RegistryScope::User), "broken\n");
    EXPECT_EQ(HiveText(RegistryScope::Machine), "");
}

TEST_F(ModuleTest, DllInstallUndoesARegistrationThatFailed) {
    // A hive so nearly full that the registration would pass its bound,
    // holding a stale entry of the control: the registration fails whole,
    // and the unregistration that follows takes the stale entry away.
    com::RegistryEdit fill;
    // A leftover default value under the control's ProgID key, left behind by an earlier
    // registration.
    fill.SetValue("Pellorin.KVDPlayerCtrl", "", "stale");
    // Enough empty keys that, as the comment above says, the registration's own keys would push
    // the hive past its bound.
    for (int i = 0; i < 9980; ++i) fill.CreateKey("Filler\\k" + std::to_string(i));
    ASSERT_EQ(com::ApplyRegistryEdit(RegistryScope::User, fill), com::S_OK);

    // The registration fails whole. DllInstall then unregisters, which also removes the stale
    // ProgID key.
    EXPECT_EQ(Module().install(true, u"user"), com::REGDB_E_WRITEREGDB);
    const com::RegistryView view = com::RegistryView::Load();
    // Neither the stale ProgID key nor any CLSID key of the control remains after the undo.
    EXPECT_EQ(view.OpenKey("Pellorin.KVDPlayerCtrl"), nullptr);
    EXPECT_EQ(view.OpenKey("CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}"), nullptr);
    // The last filler key survives, so the undo removes only the control's keys and leaves the
    // rest of the hive in place.
    EXPECT_NE(view.OpenKey("Filler\\k9979"), nullptr);
}

}  // namespace
}  // namespace pellorin_module_test
