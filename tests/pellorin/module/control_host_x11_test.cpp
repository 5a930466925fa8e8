// The player control as a page's host gets it, under a real X server: the
// installer "pellorin /verysilent" registers it in an empty registry, after
// which it is creatable, and control_host creates it by ProgID, activates it
// in its window, scripts it and shows the recording's picture pixel for
// pixel; a click on its bar reaches the host as the control's events.
#include "tests/pellorin/x11_screen_fixture.h"

#include <stdlib.h>

#include "pellorin/control_classes.h"
#include "platform/com/create_instance.h"
#include "platform/com/registry.h"

namespace pellorintest {
namespace {

namespace com = platform::com;

constexpr const com::CLSID& kControl = pellorin::CLSID_KVDPlayerCtrl;

using ControlHostX11 = X11ScreenTest;

TEST_F(ControlHostX11, TheInstalledControlPlaysInTheHostsWindow) {
    const std::string registry = (dir_ / "registry").string();
    const testsupport::EnvironmentChanges environment{{com::kRegistryVariable, registry}};
    ::setenv(com::kRegistryVariable, registry.c_str(), 1);
    com::IUnknown* control = nullptr;
    EXPECT_EQ(com::CoCreateInstance(kControl, nullptr, com::IID_IUnknown, reinterpret_cast<void**>(&control)),
              com::REGDB_E_CLASSNOTREG);

    const testsupport::ProgramRun installer =
        testsupport::RunProgram(testsupport::BinFolder() / "pellorin", {"/verysilent"}, environment);
    EXPECT_EQ(installer.exitCode, 0);
    EXPECT_EQ(installer.output, "");
    ASSERT_EQ(com::CoCreateInstance(kControl, nullptr, com::IID_IUnknown, reinterpret_cast<void**>(&control)),
              com::S_OK);
    control->Release();
    ::unsetenv(com::kRegistryVariable);

    // The same picture twice, a minute apart: the run lasts the test.
    const std::vector<Shot> shots{Full(0, 1), Full(60'000, 1)};
    const std::string recording = (dir_ / "lesson.kvd").string();
    testfiles::WriteFile(recording, BuildRecording(shots));
    ASSERT_EQ(StartProgram({"control_host", recording}, environment), "ready");
    const Image windowed = PictureOnBlack(ExpectedPicture(shots, 0), 160, 120, 0, 0);
    EXPECT_TRUE(Shows(windowed, kDemoX + kPictureX, kDemoY + kPictureY, "control_host"));

    // The middle of the bar: half the duration.
    Click(kDemoX + 8 + 152, kDemoY + 260 - 20 + 9);
    EXPECT_EQ(testsupport::ReadLine(out_.Get()), "SeekPosOver");
    EXPECT_EQ(testsupport::ReadLine(out_.Get()), "PosChange 30000");
}

}  // namespace
}  // namespace pellorintest
