// libpellorin.so as a library: what it exports, that it takes the platform
// from libkvdplatform.so, its version block, when it may be unloaded, and
// the programs that register it (kvdregsvr, the installer pellorin).

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/com/class_factory.h"
#include "platform/com/class_registry.h"
#include "platform/com/create_instance.h"
#include "platform/version/version_info.h"
#include "tests/pellorin/module/module_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"

namespace pellorin_module_test {
namespace {

// Standard output of a shell command line.
std::string CommandOutput(const std::string& command) {
    // Returns the command's whole standard output. It returns "" when the pipe cannot be opened,
    // so a missing tool shows up as a failed comparison rather than a crash.
    std::string output;
    // pclose as the deleter closes the pipe and waits for the child on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return output;
    char buffer[4096];
    // Reads in chunks of up to 4096 bytes until fread returns 0, at end of output or on a read
    // error.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
    return output;
}

// Splits on whitespace into an ordered set, so the order and duplicates of nm's listing do not
// affect the comparison.
std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

TEST(ModuleLibrary, ExportsOnlyItsFiveEntryPointsAndTakesThePlatformFromTheSharedLibrary) {
    const std::string module = ModulePath().string();
    // --defined-only with just-symbols lists only names the library itself defines in its dynamic
    // table. The set must equal the five entry points exactly, so any extra export fails the test.
    EXPECT_EQ(Words(CommandOutput("nm -D --defined-only --format=just-symbols '" + module + "'")),
              (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllInstall", "DllRegisterServer",
                                      "DllUnregisterServer"}));
    // The base, ui and com stand-ins are the host's (libkvdplatform.so):
    // their functions stay undefined here, so no static copy holds a clock,
    // queues or registry of its own.
    const std::string undefined = CommandOutput("nm -DC --undefined-only '" + module + "'");
    // Each string is the start of a demangled name from nm -C. A substring search matches it
    // whatever parameter list follows.
    for (const char* function : {"platform::TickCount()", "platform::SleepMs(", "platform::ui::CreateWindow(",
                                 "platform::ui::PostMessage(", "platform::com::ApplyRegistryEdit("}) {
        // Streaming the name shows which function, if any, was defined inside the module instead
        // of imported.
        EXPECT_NE(undefined.find(function), std::string::npos) << function;
    }
    // readelf prints each NEEDED dependency in brackets, so this finds the shared platform library
    // among them.
    EXPECT_NE(CommandOutput("readelf -d '" + module + "'").find("[libkvdplatform.so]"), std::string::npos);
}

TEST(ModuleLibrary, CarriesItsVersionBlock) {
    const auto block = platform::version::ReadVersionBlock(ModulePath());
    // ASSERT ends the test when the library carries no block, since the queries below would
    // dereference an empty result.
    ASSERT_TRUE(block);
    const std::string table = "\\StringFileInfo\\080403A8\\";
    EXPECT_EQ(block->Query(table + "FileVersion"), "1.0.0.1");
    EXPECT_EQ(block->Query(table + "ProductVersion"), "1.0.0.1");
    EXPECT_EQ(block->Query(table + "FileDescription"), "KvdPlayer");
    EXPECT_EQ(block->Query(table + "ProductName"), "Kvd文件播放器");
    EXPECT_EQ(block->Query(table + "InternalName"), "Pellorin.dll");
    EXPECT_EQ(block->Query(table + "OriginalFilename"), "Pellorin.dll");
}

// An aggregating object that only holds the inner object's unknown.
class Outer final : public com::IUnknown {
public:
    // Answers only IID_IUnknown, with itself. *object is cleared first, so a refused query always
    // leaves null behind.
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override {
        if (!object) return com::E_POINTER;
        *object = nullptr;
        if (!(iid == com::IID_IUnknown)) return com::E_NOINTERFACE;
        *object = this;
        return com::S_OK;
    }
    // Fixed counts: outer lives on the stack, and reference counting never frees it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Receives the inner object's unknown from CreateInstance and keeps it only so the test can
    // release it.
    com::IUnknown* inner = nullptr;
};

TEST(ModuleLibrary, CanUnloadOnlyWithoutLiveObjectsOrLocks) {
    const ModuleEntryPoints& module = Module();
    // Before any factory, object or lock exists, the module reports that it may unload.
    EXPECT_EQ(module.canUnloadNow(), com::S_OK);

    com::IClassFactory* controls = nullptr;
    com::IClassFactory* dummies = nullptr;
    ASSERT_EQ(module.getClassObject(kControl, com::IID_IClassFactory, reinterpret_cast<void**>(&controls)), com::S_OK);
    ASSERT_EQ(module.getClassObject(kDummy, com::IID_IClassFactory, reinterpret_cast<void**>(&dummies)), com::S_OK);
    void* none = nullptr;
    // IID_IUnknown used as a class id is one the module does not serve. The call must fail and
    // leave the out pointer null.
    EXPECT_EQ(module.getClassObject(com::IID_IUnknown, com::IID_IClassFactory, &none), com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);

    com::IUnknown* control = nullptr;
    ASSERT_EQ(controls->CreateInstance(nullptr, com::IID_IUnknown, reinterpret_cast<void**>(&control)), com::S_OK);
    EXPECT_EQ(module.canUnloadNow(), com::S_FALSE) << "a live control";
    control->Release();
    // S_OK here, while both factories are still held, shows that factory references alone do not
    // block unloading. Only live objects and locks do.
    EXPECT_EQ(module.canUnloadNow(), com::S_OK);

    Outer outer;
    // Passing &outer as the controlling unknown creates the Dummy aggregated, and COM aggregation
    // allows only IID_IUnknown as the requested interface.
    ASSERT_EQ(dummies->CreateInstance(&outer, com::IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), com::S_OK);
    EXPECT_EQ(module.canUnloadNow(), com::S_FALSE) << "an aggregated Dummy";
    outer.inner->Release();
    EXPECT_EQ(module.canUnloadNow(), com::S_OK);

    // A server lock counts like a live object until it is matched by LockServer(false).
    ASSERT_EQ(controls->LockServer(true), com::S_OK);
    EXPECT_EQ(module.canUnloadNow(), com::S_FALSE) << "a lock";
    ASSERT_EQ(controls->LockServer(false), com::S_OK);
    EXPECT_EQ(module.canUnloadNow(), com::S_OK);
    controls->Release();
    dummies->Release();
}

class RegistrationPrograms : public ModuleTest {
protected:
    // Each child gets the registry variable pointing at this test's root, so its writes land in
    // the hives that HiveText reads.
    testsupport::ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) {
        return testsupport::RunProgram(testsupport::BinFolder() / program, arguments,
                                       {{com::kRegistryVariable, root_.path().string()}});
    }
};

TEST_F(RegistrationPrograms, KvdregsvrRegistersForTheMachineOrTheUserAndReportsFailuresInHex) {
    const std::string module = ModulePath().string();
    // With no scope switch, kvdregsvr registers for the machine.
    EXPECT_EQ(Run("kvdregsvr", {module}).exitCode, 0);
    EXPECT_NE(HiveText(com::RegistryScope::Machine).find("[Pellorin.KVDPlayerCtrl]"), std::string::npos);
    EXPECT_EQ(Run("kvdregsvr", {"--user", module}).exitCode, 0);
    EXPECT_NE(HiveText(com::RegistryScope::User).find("[Pellorin.KVDPlayerCtrl]"), std::string::npos);
    EXPECT_EQ(Run("kvdregsvr", {"--machine", "--unregister", module}).exitCode, 0);
    EXPECT_EQ(Run("kvdregsvr", {"--user", "--unregister", module}).exitCode, 0);
    // Unregistration leaves each hive holding its header and the two shared root keys, not an
    // empty file.
    EXPECT_EQ(HiveText(com::RegistryScope::Machine), "KVD registry 1\n[AppID]\n[CLSID]\n");
    EXPECT_EQ(HiveText(com::RegistryScope::User), "KVD registry 1\n[AppID]\n[CLSID]\n");

    // Every failure exits with 1 and prints the error code in hexadecimal.
    const testsupport::ProgramRun missing = Run("kvdregsvr", {(root_ / "missing.so").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("0x8007007E"), std::string::npos) << missing.output;
    // A library without the entry points (the platform's own).
    const testsupport::ProgramRun foreign = Run("kvdregsvr", {KVD_PLATFORM_LIBRARY});
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_NE(foreign.output.find("0x800401F9"), std::string::npos) << foreign.output;
    // A hive that cannot be written.
    testsupport::WriteFileBytes(root_ / "plain", "");
    const testsupport::ProgramRun unwritable = testsupport::RunProgram(
        testsupport::BinFolder() / "kvdregsvr", {module}, {{com::kRegistryVariable, (root_ / "plain").string()}});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.output.find("0x80040151"), std::string::npos) << unwritable.output;
    // Exit code 2 marks wrong usage: no library given, or both scope switches at once.
    EXPECT_EQ(Run("kvdregsvr", {}).exitCode, 2);
    EXPECT_EQ(Run("kvdregsvr", {"--user", "--machine", module}).exitCode, 2);
}

TEST_F(RegistrationPrograms, TheInstallerRegistersTheLibraryBesideItForTheUserSilently) {
    // The switch matches in any letter case and with surrounding whitespace ignored.
    for (const std::string silent : {"/verysilent", "/VERYSILENT", "  /VerySilent\t"}) {
        SCOPED_TRACE(silent);
        const testsupport::ProgramRun run = Run("pellorin", {silent});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, "");
        // The user hive's default value must be the library's absolute path as ModulePath gives
        // it.
        EXPECT_NE(HiveText(com::RegistryScope::User).find("@=\"" + ModulePath().string() + "\""), std::string::npos);
        // The installer writes only the user scope, so no machine hive file is created.
        EXPECT_EQ(HiveText(com::RegistryScope::Machine), "");
        // Removing the user hive gives each spelling a fresh start, so each pass checks its own
        // registration.
        std::filesystem::remove(com::HivePath(com::RegistryScope::User));
    }
    // Not the switch: taken for the library's path, which is not there.
    const testsupport::ProgramRun other = Run("pellorin", {"/verysilently"});
    // A near miss of the switch is taken as a path. It exits with 1 and writes no hive.
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(HiveText(com::RegistryScope::User), "");
}

}  // namespace
}  // namespace pellorin_module_test
