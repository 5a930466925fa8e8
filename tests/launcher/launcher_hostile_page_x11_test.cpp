// The launcher as a program on WebKitGTK against pages that misbehave, and
// against the loss of its display: a page's print() opens the print
// dialog only for a click in the page and never beside another box; a page
// that never yields does not keep the launcher up after Yes; a display
// that goes takes the launcher with it, and its unpacked folder too.
#include "tests/launcher/launcher_x11_fixture.h"

#include <algorithm>

#include "platform/com/class_registry.h"
#include "platform/com/registry.h"

namespace launchertest {
namespace {

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
constexpr platform::com::CLSID kPlayer{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
constexpr Rgb kButton{40, 40, 200};

// A page running `script`, with buttons of 200 x 80 pixels, the first at
// (20, 20), the next 250 pixels to its right, each running its `onclick`
// (away from the middle of the screen, where boxes are centred).
std::string PageWithButtons(const std::string& script, const std::vector<std::string>& onclicks) {
    std::string html = "<html><body style='margin:0;background:rgb(250,250,210)'>";
    for (size_t i = 0; i < onclicks.size(); ++i) {
        html += "<button style='position:absolute;left:" + std::to_string(20 + 250 * i) +
                "px;top:20px;width:200px;height:80px;border:0;background:rgb(40,40,200)' onclick='" + onclicks[i] +
                "'>button</button>";
    }
    return html + "<script>" + script + "</script></body></html>";
}

class LauncherHostilePage : public LauncherProgramX11 {
protected:
    void SetUp() override {
        LauncherProgramX11::SetUp();
        signal(SIGPIPE, SIG_IGN);
        fs::create_directories(temp_ / "tmp");
    }
    // Starts a package of `index` on the test's display and waits until
    // the page is painted; false when it never is.
    bool StartPackage(const std::string& index) {
        const fs::path package = MakePackage(UniqueName("kvdhostile"), {{.name = "index.htm", .data = index}});
        launcher_ = StartLauncher({package.string()}, {{"TMPDIR", (temp_ / "tmp").string()},
                                                       {"KVD_COM_REGISTRY", (temp_ / "registry").string()}});
        folder_ = ExtractionFolder();
        if (!folder_) return false;
        for (;;) {
            const auto line = NextLine();
            if (!line) return false;
            if (line->starts_with("web: navigation complete ")) break;
            early_.push_back(*line);
        }
        display_ = XOpenDisplay(GtkSession::Get().DisplayName().c_str());
        return display_ != nullptr &&
               RunGlibUntil([] { return Screenshot().At(120, 60) == kButton; });
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    // The one viewable top-level that is not the launcher's window (which
    // covers the screen); 0 when there is none or more than one.
    Window BoxWindow() {
        Window box = 0;
        int boxes = 0;
        for (const Window window : ViewableTopLevels(display_)) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display_, window, &attributes);
            if (attributes.width == kScreenWidth && attributes.height == kScreenHeight) continue;
            box = window;
            ++boxes;
        }
        return boxes == 1 ? box : 0;
    }

    // A debug line holding `text`, among those StartPackage read or after.
    bool Wrote(const std::string& text) {
        return std::any_of(early_.begin(), early_.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; }) ||
               LineWith(text);
    }

    std::vector<std::string> early_;  // debug lines before the page was shown
    std::unique_ptr<testsupport::SpawnedProcess> launcher_;
    std::optional<fs::path> folder_;
    Display* display_ = nullptr;
};

// print() without a click first does nothing; a click's prints open one
// dialog, and after Escape the click's further prints do nothing; a print
// while the exit question is up does nothing either.
TEST_F(LauncherHostilePage, PrintOpensOneDialogPerClickAndNoneWhileAnotherBoxIsUp) {
    ASSERT_TRUE(StartPackage(PageWithButtons(
        "window.onload = function () { print(); alert(\"loaded\"); };",
        {"for (var i = 0; i < 20; ++i) print(); alert(\"prints asked\");", "window.close(); print();"})));
    ASSERT_TRUE(Wrote("web: print refused: not the first request for a box since a click or key press"));
    EXPECT_EQ(ViewableTopLevels(display_).size(), 1u);

    Click(display_, 120, 60);
    int dialogs = 0;
    std::optional<std::string> line;
    while ((line = NextLine()) && !line->ends_with(": prints asked")) {
        if (line->starts_with("web: print dialog")) {
            ++dialogs;
            Window dialog = 0;
            ASSERT_TRUE(RunGlibUntil([&] { return (dialog = BoxWindow()) != 0; })) << Screenshot("print_dialog").Path();
            Screenshot("print_dialog");
            PressEscapeIn(display_, dialog);
        }
    }
    ASSERT_TRUE(line) << "the page's prints never ended";
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(RunGlibUntil([&] { return ViewableTopLevels(display_).size() == 1; }));

    // The exit button closes the window, then prints: the print comes while
    // the question is up or after it, never as a dialog.
    Click(display_, 370, 60);
    while ((line = NextLine()) && !line->starts_with("box: 确认")) {
        EXPECT_FALSE(line->starts_with("web: print dialog"));
    }
    ASSERT_TRUE(line);
    ASSERT_TRUE(RunGlibUntil([&] { return BoxWindow() != 0; }));
    Screenshot("print_beside_question");
    EXPECT_EQ(ViewableTopLevels(display_).size(), 2u) << "the launcher's window and its question";
    ASSERT_TRUE(PressEnterIn(display_, "确认"));
    while ((line = NextLine())) EXPECT_FALSE(line->starts_with("web: print dialog"));
    const std::optional<int> status = launcher_->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(fs::exists(*folder_));
}

// The page's exit button closes the window and then loops for ever: after
// Yes, "about:blank" is never reached, and the launcher ends all the same.
TEST_F(LauncherHostilePage, APageThatNeverYieldsDoesNotKeepTheLauncherUpAfterYes) {
    ASSERT_TRUE(StartPackage(PageWithButtons("", {"window.close(); for (;;) {}"})));
    Click(display_, 120, 60);
    ASSERT_TRUE(LineStarting("box: 确认"));
    ASSERT_TRUE(PressEnterIn(display_, "确认"));
    EXPECT_TRUE(LineStarting("brannock: about:blank not reached"));
    const std::optional<int> status = launcher_->WaitForExit();
    ASSERT_TRUE(status) << "still up";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(fs::exists(*folder_));
}

struct LostDisplayCase {
    const char* name;
    bool player;  // the page hosts the player control
};

class LostDisplayTest : public LauncherProgramX11, public testing::WithParamInterface<LostDisplayCase> {};

// The launcher runs on a display of its own, which then ends.
TEST_P(LostDisplayTest, LosingTheDisplayEndsTheLauncherAndRemovesItsFolder) {
    signal(SIGPIPE, SIG_IGN);
    const fs::path registry = temp_ / "registry";
    std::string index = "<html><body>lesson</body></html>";
    if (GetParam().player) {
        setenv(platform::com::kRegistryVariable, registry.c_str(), 1);
        ASSERT_EQ(platform::com::RegisterInprocServer(kPlayer, KVD_PELLORIN_MODULE), platform::com::S_OK);
        unsetenv(platform::com::kRegistryVariable);
        index = "<html><body><object classid='clsid:BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C'"
                " style='width:100px;height:100px'></object></body></html>";
    }
    testsupport::PrivateXServer display(kScreenWidth, kScreenHeight);
    fs::create_directories(temp_ / "tmp");
    const fs::path package = MakePackage(UniqueName("kvdlost"), {{.name = "index.htm", .data = index}});
    const auto launcher = StartLauncher({package.string()}, {{"DISPLAY", display.DisplayName()},
                                                             {"TMPDIR", (temp_ / "tmp").string()},
                                                             {platform::com::kRegistryVariable, registry.string()}});
    const auto folder = ExtractionFolder();
    ASSERT_TRUE(folder);
    // The page shown, and its player hosted (which comes first is WebKit's).
    bool shown = false;
    bool hosted = !GetParam().player;
    while (!shown || !hosted) {
        const auto line = NextLine();
        ASSERT_TRUE(line) << "shown " << shown << ", hosted " << hosted;
        shown = shown || line->starts_with("web: navigation complete ");
        hosted = hosted || line->ends_with(" hosts {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}");
    }
    ASSERT_TRUE(fs::exists(*folder));

    display.Kill();
    const std::optional<int> status = launcher->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    EXPECT_FALSE(fs::exists(*folder));
}

INSTANTIATE_TEST_SUITE_P(Pages, LostDisplayTest,
                         testing::Values(LostDisplayCase{"plain", false}, LostDisplayCase{"player", true}),
                         [](const testing::TestParamInfo<LostDisplayCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace launchertest
