// The player control as a page's host gets it, under a real X server: the
// installer "pellorin /verysilent" registers it in an empty registry, after
// which it is creatable, and control_host creates it by ProgID, activates it
// in its window, scripts it and shows the recording's picture pixel for
// pixel; a click on its bar reaches the host as the control's events.
#include "tests/pellorin/x11_screen_fixture.h"

#include <stdlib.h>

#include "platform/com/create_instance.h"
#include "platform/com/registry.h"

namespace pellorintest {
namespace {

namespace com = platform::com;

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
constexpr com::CLSID kControl{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};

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
