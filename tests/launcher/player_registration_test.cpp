// The registration test of the player control at start-up, in a temporary
// component registry: without the control (nothing registered, or a
// library that does not load) the installer "pellorin" in the launcher's
// folder runs with "/verysilent" and is waited for before the page is
// opened (a recording stand-in shows how it was run; the real installer
// registers the real control for the user); without an installer the
// start-up goes on; with the control registered the installer does not run
// and the instance made is released at once.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/player_installer.h"
#include "platform/com/class_registry.h"
#include "platform/com/create_instance.h"
#include "platform/com/registry.h"
#include "tests/launcher/main_form_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// Writes what it was given and where it runs, one item a line, its PID
// last, into "installer.txt" beside itself.
constexpr const char* kFakeInstaller =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/installer.txt\"\n"
    "stdin=\"$(readlink /proc/$$/fd/0)\"; stdout=\"$(readlink /proc/$$/fd/1)\"\n"
    "{ echo \"$#\"; echo \"$1\"; pwd -P; echo \"$stdin\"; echo \"$stdout\"; echo $$; } > \"$out.new\"\n"
    "mv \"$out.new\" \"$out\"\n";

class PlayerRegistrationTest : public launcher_test::MainFormFixture {
protected:
    void PutFakeInstaller() {
        testsupport::WriteFileBytes(app_ / "pellorin", kFakeInstaller);
        fs::permissions(app_ / "pellorin", fs::perms::owner_all);
    }
    std::vector<std::string> InstallerRecord() {
        std::istringstream lines(testsupport::ReadFileBytes(app_ / "installer.txt"));
        std::vector<std::string> record;
        for (std::string line; std::getline(lines, line);) record.push_back(line);
        return record;
    }
    void StartAndOpen() {
        testsupport::WriteFileBytes(app_ / "index.htm", "<html/>");
        Start(Environment());
        Advance(100);
        EXPECT_EQ(Navigations().size(), 1u) << "the page opens whatever the installer did";
    }
};

TEST_F(PlayerRegistrationTest, WithoutTheControlTheInstallerRunsAndIsWaitedForBeforeThePageOpens) {
    for (const bool registeredButMissing : {false, true}) {
        SCOPED_TRACE(registeredButMissing ? "registered library missing" : "nothing registered");
        if (registeredButMissing) {
            ASSERT_EQ(platform::com::RegisterInprocServer(launcher::CLSID_KVDPlayerCtrl, temp_ / "missing.so"), 0);
        }
        fs::remove(app_ / "installer.txt");
        PutFakeInstaller();
        Start(Environment());
        // The start-up is over: the installer has ended and been collected.
        const std::vector<std::string> record = InstallerRecord();
        ASSERT_EQ(record.size(), 6u);
        EXPECT_EQ(record[0], "1");
        EXPECT_EQ(record[1], "/verysilent");
        EXPECT_EQ(record[2] + "/", fs::canonical(app_).string() + "/");
        EXPECT_EQ(record[3], "/dev/null");
        EXPECT_EQ(record[4], "/dev/null");
        const pid_t installer = std::stoi(record[5]);
        int status = 0;
        EXPECT_EQ(waitpid(installer, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD) << "waited for, not left running";
        form_.reset();
    }
}

TEST_F(PlayerRegistrationTest, WithoutTheControlOrAnInstallerTheStartUpGoesOn) {
    StartAndOpen();
    EXPECT_FALSE(fs::exists(app_ / "installer.txt"));
}

// The real installer and control, as installed: "pellorin" and
// libpellorin.so in the launcher's folder.
TEST_F(PlayerRegistrationTest, TheInstallerRegistersTheControlForTheUserBeforeThePageOpens) {
    fs::copy_file(testsupport::BinFolder() / "pellorin", app_ / "pellorin");
    fs::copy_file(KVD_PELLORIN_MODULE, app_ / "libpellorin.so");
    StartAndOpen();
    const std::optional<fs::path> server = platform::com::FindInprocServer(launcher::CLSID_KVDPlayerCtrl);
    ASSERT_TRUE(server);
    EXPECT_EQ(*server, fs::canonical(app_ / "libpellorin.so"));
    EXPECT_TRUE(fs::exists(platform::com::HivePath(platform::com::RegistryScope::User)));
    EXPECT_FALSE(fs::exists(platform::com::HivePath(platform::com::RegistryScope::Machine)));
    platform::com::IUnknown* control = nullptr;
    ASSERT_EQ(platform::com::CoCreateInstance(launcher::CLSID_KVDPlayerCtrl, nullptr, platform::com::IID_IUnknown,
                                              reinterpret_cast<void**>(&control)),
              0);
    control->Release();
}

TEST_F(PlayerRegistrationTest, ARegisteredControlIsMadeAndReleasedAndNoInstallerRuns) {
    ASSERT_EQ(platform::com::RegisterInprocServer(launcher::CLSID_KVDPlayerCtrl, KVD_PELLORIN_MODULE), 0);
    PutFakeInstaller();
    StartAndOpen();
    EXPECT_FALSE(fs::exists(app_ / "installer.txt"));
    void* library = dlopen(KVD_PELLORIN_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the registry loaded it to make the control";
    const auto canUnloadNow = reinterpret_cast<int (*)()>(dlsym(library, "DllCanUnloadNow"));
    ASSERT_TRUE(canUnloadNow);
    EXPECT_EQ(canUnloadNow(), 0) << "no control left alive";
    dlclose(library);
}

}  // namespace
