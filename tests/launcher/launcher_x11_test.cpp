// The progress window and a question box on GTK, and the launcher as a
// program on WebKitGTK from its start page to its clean-up, on an Xvfb of
// this test's own without a window manager. GTK starts once per process, so these
// tests have a binary of their own, and one server and one GTK serve every
// test the process runs (CTest runs each in a process of its own).
#include "tests/launcher/launcher_x11_fixture.h"

namespace launchertest {
namespace {

TEST_F(LauncherX11, ProgressWindowShowsBothBarsCentredWithTheirCaptions) {
    launcher::TProgressForm::ShowProgress("正在解压缩......", 50, 100, "正在处理文件: index.htm", 25, 100);
    const Screenshot shot("progress_form");
    ASSERT_TRUE(shot.Valid());
    const TRect window = shot.Drawn();
    EXPECT_EQ(window, TRect::FromSize((kScreenWidth - 500) / 2, (kScreenHeight - 105) / 2, 500, 105))
        << shot.Path();
    const Rgb fill{51, 153, 255};
    EXPECT_NEAR(shot.Share(window.Left + 16, window.Top + 28 + 2, 465, fill), 0.50, 0.03) << shot.Path();
    EXPECT_NEAR(shot.Share(window.Left + 16, window.Top + 76 + 2, 465, fill), 0.25, 0.03) << shot.Path();
    EXPECT_GT(shot.DarkPixels(TRect::FromSize(window.Left + 16, window.Top + 12, 465, 13)), 40) << "lblTotal";
    EXPECT_GT(shot.DarkPixels(TRect::FromSize(window.Left + 16, window.Top + 60, 465, 13)), 40) << "lblPart";
    EXPECT_EQ(shot.At(window.Left + 4, window.Top + 4), (Rgb{240, 240, 240})) << "the panel's face";
    launcher::TProgressForm::HideProgress();
    launcher::FinalizeProgressForm();
}

TEST_F(LauncherX11, BringToFrontRaisesAFormAboveTheOthers) {
    const auto make = [](TColor color, int left) {
        ObjectPtr<TForm> form = Create<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetColor(color);
        form->SetBounds(left, 100, 300, 200);
        return form;
    };
    ObjectPtr<TForm> red = make(clRed, 100);
    ObjectPtr<TForm> blue = make(clBlue, 250);
    red->Show();
    blue->Show();
    Application().ProcessMessages();
    const Rgb redPixel{255, 0, 0};
    const Rgb bluePixel{0, 0, 255};
    EXPECT_EQ(Screenshot("bring_to_front_before").At(320, 200), bluePixel);
    red->BringToFront();
    Application().ProcessMessages();
    const Screenshot after("bring_to_front_after");
    EXPECT_EQ(after.At(320, 200), redPixel) << after.Path();
    EXPECT_EQ(after.At(500, 200), bluePixel) << after.Path();
    blue->Hide();
    blue->BringToFront();  // a hidden form stays hidden
    Application().ProcessMessages();
    EXPECT_EQ(Screenshot("bring_to_front_hidden").At(500, 200), Rgb{});
}

TEST_F(LauncherX11, QuestionBoxTakesTheKeyboardAndEnterGivesItsDefaultButton) {
    qnutils::InitializeQNLangUtils();
    auto owner = Create<TForm>(nullptr);
    owner->SetCaption("owner");
    owner->SetBounds(100, 100, 400, 300);
    owner->Show();
    Application().ProcessMessages();

    Display* display = XOpenDisplay(GtkSession::Get().DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    // The pointer away from every window: with no window manager, keys
    // would follow it unless the box takes the keyboard.
    XTestFakeMotionEvent(display, -1, kScreenWidth - 1, kScreenHeight - 1, 0);
    XFlush(display);

    // Polls on the loop the box runs until the box holds the keyboard,
    // then presses Enter; gives the box up after five seconds.
    int polls = 0;
    int boxCentreX = 0;
    int boxCentreY = 0;
    auto& poller = CreateOwned<TTimer>(*owner);
    poller.SetInterval(20);
    poller.SetOnTimer([&](Persistent&) {
        const Window box = FocusedWindowTitled(display, "确认");
        if (box != 0) {
            poller.SetEnabled(false);
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, box, &attributes);
            Window child = 0;
            XTranslateCoordinates(display, box, DefaultRootWindow(display), attributes.width / 2,
                                  attributes.height / 2, &boxCentreX, &boxCentreY, &child);
            Screenshot("question_box");
            const KeyCode enter = XKeysymToKeycode(display, XK_Return);
            XTestFakeKeyEvent(display, enter, True, 0);
            XTestFakeKeyEvent(display, enter, False, 0);
            XFlush(display);
        } else if (++polls == 250) {
            poller.SetEnabled(false);
            for (GList* l = gtk_window_list_toplevels(); l != nullptr; l = l->next) {
                if (GTK_IS_DIALOG(l->data)) gtk_dialog_response(GTK_DIALOG(l->data), 99);
            }
        }
    });

    const int answer = qnutils::TQNVclfn::ConfirmEx("确认退出？", false, 2);
    EXPECT_EQ(answer, platform::IDNO) << "99: the box never took the keyboard";
    EXPECT_NEAR(boxCentreX, 300, 2) << "centred on its owner";
    EXPECT_NEAR(boxCentreY, 250, 2) << "centred on its owner";
    XCloseDisplay(display);
    owner.reset();
    qnutils::FinalizeQNVclUtils();
    qnutils::FinalizeQNLangUtils();
}

// The launcher's lesson page: a block, an alert on load, an empty frame,
// and an exit button that closes the window.
constexpr const char* kLessonPage =
    "<html><body style='margin:0;background:rgb(250,250,210)'>"
    "<div style='position:absolute;left:120px;top:90px;width:240px;height:160px;"
    "background:rgb(30,160,90)'></div>"
    "<iframe src='about:blank' style='position:absolute;left:600px;top:90px'></iframe>"
    "<button id='exit' style='position:absolute;left:420px;top:400px;width:200px;height:80px;"
    "border:0;background:rgb(200,40,40)' onclick='window.close()'>exit</button>"
    "<script>window.onload = function () { alert('welcome'); };</script>"
    "</body></html>";

TEST_F(LauncherProgramX11, ShowsItsPageOverTheWorkAreaAndItsExitButtonEndsItAndItsNamesakes) {
    signal(SIGPIPE, SIG_IGN);  // a wrongly killed helper fails its question, not the test binary
    // Everybody may enter, so a process of another user can run a copy.
    fs::permissions(temp_.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    const std::string name = UniqueName("kvdlesson");
    const fs::path package =
        MakePackage(name, {{.name = "index.htm", .data = kLessonPage},
                           {.name = "en.lng", .data = "[TAppStr]\r\nConfirmExit=Leave this lesson?\r\n"}});
    fs::create_directories(temp_ / "tmp");

    // Namesakes the clean-up ends and others it spares.
    using testsupport::NamedHelper;
    NamedHelper::Place(temp_ / "elsewhere" / name);
    const std::string decoyName = UniqueName("kvdkeep");
    NamedHelper::Place(temp_ / "elsewhere" / decoyName);
    NamedHelper sleeper({(temp_ / "elsewhere" / name).string(), "sleep"});
    NamedHelper decoy({(temp_ / "elsewhere" / decoyName).string(), "sleep"});
    std::unique_ptr<NamedHelper> otherUser;
    if (geteuid() == 0) {
        NamedHelper::Place(temp_ / "nobody" / name);
        otherUser = std::make_unique<NamedHelper>(std::vector<std::string>{
            "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", (temp_ / "nobody" / name).string(),
            "sleep"});
    }

    const auto launcher = StartLauncher(
        {package.string()},
        {{"TMPDIR", (temp_ / "tmp").string()}, {"KVD_COM_REGISTRY", (temp_ / "registry").string()}});

    const auto extracted = ExtractionFolder();
    ASSERT_TRUE(extracted);
    const fs::path folder = *extracted;
    EXPECT_EQ(folder.parent_path(), temp_ / "tmp");
    gchar* uri = g_filename_to_uri((folder / "index.htm").c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);
    const std::string pageUri = uri;
    g_free(uri);
    ASSERT_TRUE(LineStarting("web: navigation complete " + pageUri));

    // Painted over the whole work area (the screen: no desktop here), the
    // alert handled without a box.
    const Rgb block{30, 160, 90};
    const Rgb page{250, 250, 210};
    const Rgb button{200, 40, 40};
    ASSERT_TRUE(RunGlibUntil([&] { return Screenshot("launcher_page_wait").At(240, 170) == block; }));
    const Screenshot shot("launcher_page");
    EXPECT_EQ(shot.At(240, 170), block) << shot.Path();
    EXPECT_EQ(shot.At(119, 170), page) << shot.Path();
    EXPECT_EQ(shot.At(0, 0), page) << shot.Path();
    EXPECT_EQ(shot.At(kScreenWidth - 1, kScreenHeight - 1), page) << shot.Path();
    EXPECT_EQ(shot.At(440, 410), button) << shot.Path();
    Display* display = XOpenDisplay(GtkSession::Get().DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(ViewableTopLevels(display).size(), 1u) << "the launcher's window and no alert box";

    // The exit button asks the question of the package's language file.
    Click(display, 520, 440);
    EXPECT_TRUE(LineStarting("box: 确认: Leave this lesson?"));
    ASSERT_TRUE(RunGlibUntil([&] { return FocusedWindowTitled(display, "确认") != 0; }));
    Screenshot("launcher_exit_question");
    ASSERT_TRUE(PressEnterIn(display, "确认"));
    XCloseDisplay(display);

    const std::optional<int> status = launcher->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(sleeper.Killed());
    EXPECT_TRUE(decoy.Answers());
    if (otherUser) {
        EXPECT_TRUE(otherUser->Answers());
    }
}

// A page that asks to close the window 20,000 times, and a frame of it that
// posts the close message 20,000 times: one question, asked while the rest
// come and go; the launcher lives on, and Yes ends it.
TEST_F(LauncherProgramX11, ACloseStormFromThePageAndAFrameAsksOnceAndYesEndsIt) {
    signal(SIGPIPE, SIG_IGN);
    const std::string storm = "for (var i = 0; i < 20000; ++i) ";
    const fs::path package = MakePackage(
        UniqueName("kvdstorm"),
        {{.name = "index.htm",
          .data = "<html><body><iframe src='frame.htm'></iframe><script>window.onload = function () {" + storm +
                  "window.close(); alert('page storm done'); };</script></body></html>"},
         {.name = "frame.htm",
          .data = "<html><body><script>" + storm +
                  "window.webkit.messageHandlers.kvdCloseWindow.postMessage('');"
                  "alert('frame storm done');</script></body></html>"}});
    fs::create_directories(temp_ / "tmp");
    const auto launcher = StartLauncher({package.string()}, {{"TMPDIR", (temp_ / "tmp").string()},
                                                             {"KVD_COM_REGISTRY", (temp_ / "registry").string()}});
    const auto folder = ExtractionFolder();
    ASSERT_TRUE(folder);

    // Both storms have run to their end: the launcher is alive.
    int questions = 0;
    bool pageDone = false;
    bool frameDone = false;
    const auto read = [&](const std::function<bool()>& until) {
        while (!until()) {
            const auto line = NextLine();
            if (!line) return false;
            if (line->starts_with("box: ")) ++questions;
            pageDone = pageDone || line->ends_with(": page storm done");
            frameDone = frameDone || line->ends_with(": frame storm done");
        }
        return true;
    };
    ASSERT_TRUE(read([&] { return pageDone && frameDone && questions > 0; }));
    EXPECT_EQ(questions, 1);
    Display* display = XOpenDisplay(GtkSession::Get().DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(RunGlibUntil([&] { return FocusedWindowTitled(display, "确认") != 0; }));
    Screenshot("launcher_close_storm_question");
    EXPECT_EQ(ViewableTopLevels(display).size(), 2u) << "the launcher's window and one question";
    ASSERT_TRUE(PressEnterIn(display, "确认"));
    XCloseDisplay(display);

    read([] { return false; });  // to the end of its output
    EXPECT_EQ(questions, 1);
    const std::optional<int> status = launcher->WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(fs::exists(*folder));
}

}  // namespace
}  // namespace launchertest
