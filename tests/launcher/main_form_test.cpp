// The main window headless with the null browser and fake time: the start
// page it chooses and opens 100 ms after its start-up (or the missing-page
// box, which ends the loop without the clean-up), the close prompt's exit
// question and the closing sequence, every way to the clean-up, and a
// start-up that fails half-way.
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/brannock_consts.h"
#include "launcher/tapp_str.h"
#include "platform/base/debug_output.h"
#include "platform/base/message_box_flags.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/com/hresult.h"
#include "platform/forms/tapplication.h"
#include "platform/web/browser.h"
#include "qnutils/text_case.h"
#include "tests/launcher/main_form_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using launcher_test::MainFormFixture;
using platform::web::MessageRequest;

// The built launcher is read once per test program and kept in a function-local static, so every
// package test puts the same image in front of its archive.
const std::string& LauncherImage() {
    static const std::string image = testsupport::ReadFileBytes(testsupport::BinFolder() / "brannock");
    return image;
}

class MainFormTest : public MainFormFixture {
protected:
    std::string App(const std::string& name) const { return app_.string() + "/" + name; }

    // A package of the built launcher holding `entries`, as the program
    // file the window reads.
    launcher::LauncherEnvironment PackageEnvironment(const std::vector<testsupport::ZipEntrySpec>& entries) {
        // The package, named like the launcher, replaces /proc/self/exe as the program file, so
        // the window finds an archive to unpack.
        const fs::path package = temp_ / "kvd-lesson";
        testsupport::WriteFileBytes(package,
                                    testsupport::PackageBytes(LauncherImage(), testsupport::ZipBytes(entries)));
        launcher::LauncherEnvironment environment = Environment();
        environment.programFile = package.string();
        return environment;
    }
    // The window has opened `page` (after its start-up, at 100 ms).
    void StartShowing(const std::string& page = "index.htm") {
        // The assert makes every later check in a test rest on exactly one navigation, to this
        // page.
        testsupport::WriteFileBytes(app_ / page, "<html/>");
        Start(Environment({page}));
        Advance(100);
        ASSERT_EQ(Navigations(), std::vector<std::string>{App(page)});
    }
    // The result is whether the window handled the message; the close-prompt tests expect true.
    bool Raise(const std::string& text, uint32_t type = platform::web::kAlertType) {
        return Browser().RaiseShowMessage(MessageRequest{text, platform::web::kMessageCaption, type});
    }
    // The killProcesses hook is called by the clean-up with or without a package, so a non-empty
    // list shows that the clean-up ran.
    bool CleanedUp() const { return !killed_.empty(); }
};

struct StartCase {
    const char* name;
    std::vector<std::string> parameters;
    std::optional<std::string> opened;  // under the launcher's folder ("/" first: as it stands); none: the box
};

class StartPageTest : public MainFormTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartPageTest, OpensThePageOnceAt100MsOrShowsTheMissingPageBoxAndEndsTheLoop) {
    const StartCase& c = GetParam();
    testsupport::WriteFileBytes(app_ / "index.htm", "<html/>");
    testsupport::WriteFileBytes(app_ / "page.htm", "<html/>");
    fs::create_directories(app_ / "sub");
    fs::create_directories(app_ / "dir");
    testsupport::WriteFileBytes(app_ / "sub" / "page.htm", "<html/>");
    testsupport::WriteFileBytes(temp_ / "elsewhere.htm", "<html/>");
    // The case table cannot hold the temporary path, so ELSEWHERE is swapped for the absolute path
    // of the file written outside the launcher folder.
    std::vector<std::string> parameters = c.parameters;
    for (std::string& parameter : parameters) {
        if (parameter == "ELSEWHERE") parameter = (temp_ / "elsewhere.htm").string();
    }

    Start(Environment(parameters));
    // The window fills the back end's work area as soon as it is shown.
    EXPECT_EQ(form_->BoundsRect(), launcher_test::kWorkArea);
    // At 90 ms nothing has been opened or asked. The page or the box comes in the step that
    // reaches 100 ms, and the further 300 ms show that it happens only once.
    Advance(90);
    EXPECT_TRUE(Navigations().empty());
    EXPECT_TRUE(Boxes().empty());
    Advance(10);
    Advance(300);  // never again
    if (c.opened) {
        // Expectations are joined to the launcher folder, except "/", which maps to the absolute
        // file. For example, bare_name expects app_/page.htm.
        const std::string expected = c.opened->front() == '/' ? (temp_ / "elsewhere.htm").string() : App(*c.opened);
        EXPECT_EQ(Navigations(), std::vector<std::string>{expected});
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Quits(), 0);
    } else {
        EXPECT_TRUE(Navigations().empty());
        // A folder, a missing file and a web address each end in one box and one end of the loop,
        // with no navigation.
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, "课件文件不存在！");
        EXPECT_EQ(Boxes()[0].caption, "提示");
        EXPECT_EQ(Quits(), 1);
    }
    EXPECT_FALSE(CleanedUp());
}

// Each instance's name ends with its case's first field.
INSTANTIATE_TEST_SUITE_P(
    Parameters, StartPageTest,
    testing::Values(StartCase{"none", {}, "index.htm"},                              //
                    StartCase{"blanks_and_a_tab", {"  \t "}, "index.htm"},          //
                    StartCase{"bare_name", {"page.htm"}, "page.htm"},               //
                    StartCase{"relative_path", {"sub/page.htm"}, "sub/page.htm"},   //
                    StartCase{"absolute_file", {"ELSEWHERE"}, "/"},                 //
                    StartCase{"folder", {"dir"}, std::nullopt},                     //
                    StartCase{"missing_file", {"missing.htm"}, std::nullopt},       //
                    StartCase{"web_address", {"http://example.invalid/x"}, std::nullopt}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(MainFormTest, APackageWithoutStartPageShowsTheBoxAndLeavesItsFolder) {
    // The package holds page.htm but no index.htm, so the default start page in the unpacked
    // folder is missing.
    Start(PackageEnvironment({{.name = "page.htm", .data = "<html/>"}}));
    ASSERT_TRUE(form_->Packed());
    // With no parameter, the start page is index.htm in the folder the package was unpacked to.
    EXPECT_EQ(form_->StartPage(), form_->TempDir() + "index.htm");
    Advance(100);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "课件文件不存在！");
    EXPECT_EQ(Quits(), 1);
    EXPECT_FALSE(CleanedUp());
    // The unpacked folder stays, because the box ends the loop without the clean-up.
    EXPECT_TRUE(fs::exists(form_->TempDir() + "page.htm"));
}

TEST_F(MainFormTest, EveryClosePromptInAnotherCaseAsksTheExitQuestionAndNoLeavesThePage) {
    StartShowing();
    const launcher::TAppStr& texts = launcher::AppStr();
    // Each of the five texts still counts as a close prompt when upper-cased, so the match ignores
    // case, and each one asks its own question.
    for (const std::string& prompt : {texts.ConfirmCloseWnd1(), texts.ConfirmCloseWnd2(), texts.ConfirmCloseWnd3(),
                                      texts.ConfirmCloseWnd4(), texts.ConfirmCloseWnd5()}) {
        SCOPED_TRACE(prompt);
        const size_t before = Boxes().size();
        EXPECT_TRUE(Raise(qnutils::UpperCase(prompt), platform::web::kCloseWindowType)) << "S_OK: handled";
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back().text, "确认退出？");
        EXPECT_EQ(Boxes().back().caption, "确认");
        EXPECT_EQ(Boxes().back().flags, 0x24u);
    }
    // Every answer was IDNO, as set by SetUp, so 100 ms later the start page is still the only
    // navigation and nothing has ended.
    Advance(100);
    EXPECT_EQ(Navigations().size(), 1u) << "No does nothing";
    EXPECT_FALSE(CleanedUp());
    EXPECT_EQ(Quits(), 0);
}

TEST_F(MainFormTest, TheBrowsersOwnPromptTextIsAClosePrompt) {
    StartShowing();
    // The web layer's own close prompt text is matched as well as the launcher's five.
    EXPECT_TRUE(Raise(platform::web::kCloseWindowPrompt, platform::web::kCloseWindowType));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "确认退出？");
}

TEST_F(MainFormTest, AnAlertIsHandledWithoutABoxAndEndsNothing) {
    StartShowing();
    EXPECT_TRUE(Raise("hello"));
    // A close text with a trailing blank is not a close prompt, because only the whole text
    // matches. An alert never shows a box.
    EXPECT_TRUE(Raise(launcher::AppStr().ConfirmCloseWnd2() + " "));  // not the whole text
    Advance(100);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Navigations().size(), 1u);
    EXPECT_FALSE(CleanedUp());
}

TEST_F(MainFormTest, YesNavigatesToBlankAtTheNextTickAndItsCompletionCleansUpAtTheFollowingOne) {
    StartShowing();
    answer_ = platform::IDYES;
    // The question is raised between ticks, and the navigation to about:blank is done at the next
    // tick, not inside the answer.
    Advance(5);  // between two ticks
    EXPECT_TRUE(Raise(launcher::AppStr().ConfirmCloseWnd1(), platform::web::kCloseWindowType));
    EXPECT_EQ(Navigations().size(), 1u);
    Advance(10);
    EXPECT_EQ(Navigations().back(), "about:blank");
    EXPECT_FALSE(CleanedUp());

    // The completion alone does not clean up; the clean-up waits for the following tick.
    Browser().CompleteNavigation("about:blank");
    EXPECT_FALSE(CleanedUp());
    Advance(10);
    EXPECT_EQ(killed_, std::vector<std::string>{"kvd-lesson"});
    EXPECT_TRUE(removed_.empty()) << "no package, no folder";
    EXPECT_EQ(Quits(), 1) << "a launcher the walk did not end still ends";
}

// The browser's options as the window was designed: not silent, forms'
// auto-complete and themes on, boxes' captions left alone.
TEST_F(MainFormTest, TheBrowserGetsTheDesignedOptions) {
    StartShowing();
    EXPECT_FALSE(form_->WB->Silent());
    EXPECT_EQ(form_->WB->UserInterfaceOptions(),
              uint32_t{platform::forms::EnablesFormsAutoComplete | platform::forms::EnableThemes});
    EXPECT_FALSE(form_->WB->ReplaceCaption());
    EXPECT_EQ(Browser().Options(),
              (platform::web::BrowserOptions{.formsAutoComplete = true, .themes = true}));
}

// A page that never yields never lets "about:blank" load: the clean-up
// comes kBlankWaitMs after the navigation was asked for, once.
TEST_F(MainFormTest, BlankNotReachedAfterYesCleansUpWhenTheWaitIsOver) {
    StartShowing();
    answer_ = platform::IDYES;
    EXPECT_TRUE(Raise(launcher::AppStr().ConfirmCloseWnd1(), platform::web::kCloseWindowType));
    Advance(10);
    ASSERT_EQ(Navigations().back(), "about:blank");
    // Output is captured only from here, so the message checked below is the one the wait writes.
    platform::DebugCapture debug;
    // Ten milliseconds short of the wait, nothing has run; the next step runs the clean-up once.
    Advance(launcher::kBlankWaitMs - 10);
    EXPECT_FALSE(CleanedUp());
    Advance(10);
    EXPECT_EQ(killed_, std::vector<std::string>{"kvd-lesson"});
    EXPECT_TRUE(debug.Contains("brannock: about:blank not reached in 3000 ms"));
}

// A page that asks to close again and again (window.close() in a loop, from
// any frame): while the question is open its requests are answered without
// another box, and after Yes none asks again; Yes still ends it.
TEST_F(MainFormTest, OneExitQuestionAtATimeAndNoneAfterYes) {
    StartShowing();
    const std::string prompt = launcher::AppStr().ConfirmCloseWnd1();
    int boxes = 0;
    // This interceptor answers the questions in this test. Inside the first question it raises a
    // thousand close prompts and an alert, each of which must be handled without a second box, and
    // then answers Yes.
    const platform::MessageBoxInterceptor answering([&](const platform::MessageBoxCall&) {
        // A second box would push the count past 1 and fail the check below.
        if (++boxes > 1) return platform::IDNO;
        for (int i = 0; i < 1000; ++i) EXPECT_TRUE(Raise(prompt, platform::web::kCloseWindowType));
        EXPECT_TRUE(Raise("an alert"));
        return platform::IDYES;
    });
    platform::DebugCapture debug;
    EXPECT_TRUE(Raise(prompt, platform::web::kCloseWindowType));
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(debug.Contains("web: message handled without asking: the host is answering one"));
    // After Yes the closing has begun, so another close prompt is handled without asking.
    EXPECT_TRUE(Raise(prompt, platform::web::kCloseWindowType));
    EXPECT_EQ(boxes, 1) << "asked again after Yes";

    Advance(10);
    EXPECT_EQ(Navigations().back(), "about:blank");
    Browser().CompleteNavigation("about:blank");
    Advance(10);
    EXPECT_TRUE(CleanedUp());
}

TEST_F(MainFormTest, ThePagesOwnBlankAndOnlyBlankLeadsToTheCleanUp) {
    StartShowing();
    // A completed navigation to any other page does not count.
    Browser().CompleteNavigation(App("next.htm"));
    Advance(20);
    EXPECT_FALSE(CleanedUp());
    // The about:blank match ignores case. A completion the page made itself, with no Yes, is
    // enough.
    Browser().CompleteNavigation("ABOUT:Blank");
    Advance(10);
    EXPECT_TRUE(CleanedUp());
}

TEST_F(MainFormTest, AClosedWindowAndTheEndSignalsReachTheCleanUpWhichRemovesThePackagesFolder) {
    // The empty optional stands for closing the window. The other three raise a real signal in
    // this process, which the window acts on at the next 10 ms step.
    for (const std::optional<int> signal : {std::optional<int>(), std::optional<int>(SIGTERM),
                                            std::optional<int>(SIGINT), std::optional<int>(SIGHUP)}) {
        SCOPED_TRACE(signal ? strsignal(*signal) : "FormClose");
        killed_.clear();
        removed_.clear();
        // Each round clears both lists and starts a new window over the same package path, so its
        // expectations concern only that window.
        Start(PackageEnvironment({{.name = "index.htm", .data = "<html/>"}, {.name = "sub/a.htm", .data = "a"}}));
        const std::string folder = form_->TempDir();
        Advance(100);
        ASSERT_EQ(Navigations(), std::vector<std::string>{folder + "index.htm"});
        if (signal) {
            ASSERT_EQ(raise(*signal), 0);
            Advance(10);
        } else {
            form_->Close();
        }
        // With a package the clean-up hands the unpacked folder to the hook, which also deletes it
        // from disk.
        EXPECT_EQ(removed_, std::vector<std::string>{folder});
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(killed_, std::vector<std::string>{"kvd-lesson"});
        // This round's window is dropped before the next one is made.
        form_.reset();
    }
}

// The display gone: the process is about to end without its loop, and
// the folder goes first; nothing else is ended.
TEST_F(MainFormTest, ALostDisplayRemovesThePackagesFolder) {
    Start(PackageEnvironment({{.name = "index.htm", .data = "<html/>"}}));
    const std::string folder = form_->TempDir();
    // Only the folder is removed here; killProcesses is not called.
    platform::forms::Application().DisplayLost();
    EXPECT_EQ(removed_, std::vector<std::string>{folder});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(killed_.empty());
    form_.reset();
    // Destroying the window clears the handler it set, so a later lost display reaches no freed
    // window.
    EXPECT_FALSE(platform::forms::Application().OnDisplayLost) << "left with the window";
}

TEST_F(MainFormTest, AFailedStartUpLeavesTheWindowWithoutAPageAndTheLoopRunning) {
    const std::string archive = testsupport::ZipBytes({{.name = "index.htm", .data = "<html/>"}});
    const fs::path package = temp_ / "kvd-lesson";
    // The archive's offset lies past the end of the file: a damaged package.
    testsupport::WriteFileBytes(package, testsupport::PackageBytes(LauncherImage(), archive, 0x7FFFFFF0));
    launcher::LauncherEnvironment environment = Environment();
    environment.programFile = package.string();
    platform::DebugCapture debug;
    Start(environment);
    // The start-up's exception is logged by the application instead of escaping Start, and the
    // window is still shown.
    EXPECT_TRUE(debug.Contains("application: exception"));
    EXPECT_TRUE(form_->Visible());
    Advance(300);
    EXPECT_TRUE(Navigations().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Quits(), 0);
    // Closing still runs the clean-up, which removes the temporary folder the start-up had already
    // made.
    form_->Close();
    EXPECT_EQ(removed_, std::vector<std::string>{form_->TempDir()}) << "the folder it made";
    EXPECT_TRUE(CleanedUp());
}

}  // namespace
