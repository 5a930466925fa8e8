// The launcher's string tables: the built-in texts, translation from the
// language file when a table is made, and what a writable set-up leaves
// in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/brannock_consts.h"
#include "launcher/tapp_str.h"
#include "platform/base/ansi_text.h"
#include "platform/forms/headless_forms_backend.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"
#include "qnutils/tshow_dialog_str.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launcher::AppStr;
using qnutils::ShowDialogStr;

// Teardown finalizes the launcher's constants and then the language unit, the reverse of set-up,
// because AppStr takes its texts from the global translator.
class StringTablesTest : public testing::Test {
protected:
    void SetUp() override {
        platform::forms::InstallFormsBackend(std::make_unique<platform::forms::HeadlessFormsBackend>());
        qnutils::InitializeQNLangUtils();
    }
    void TearDown() override {
        launcher::FinalizeBrannockConsts();
        qnutils::FinalizeQNLangUtils();
    }
    qnutils::TQNTranslator& Translator() { return *qnutils::GlobalTranslator(); }
    // Writes the text as a UTF-16LE language file in the temporary folder and returns its path for
    // the translator.
    fs::path File(const char* name, const char* text) {
        const fs::path path = temp_ / name;
        testsupport::WriteFileBytes(path, testsupport::Utf16LeFile(text));
        return path;
    }
    testsupport::TempDir temp_;
};

// With no language file set, each accessor returns its built-in text: eight dialog captions and
// ten launcher texts.
TEST_F(StringTablesTest, EighteenBuiltInTextsAreTheSystemsOwn) {
    // Full-width marks written as code points, so that a look-alike ASCII
    // character in the code would show.
    EXPECT_EQ(ShowDialogStr().CancelCaption(), "\u53D6\u6D88");
    EXPECT_EQ(ShowDialogStr().ConfirmCaption(), "\u786E\u8BA4");
    EXPECT_EQ(ShowDialogStr().ErrorCaption(), "\u9519\u8BEF");
    EXPECT_EQ(ShowDialogStr().NoCaption(), "\u5426");
    EXPECT_EQ(ShowDialogStr().OKCaption(), "\u786E\u5B9A");
    EXPECT_EQ(ShowDialogStr().PromptCaption(), "\u63D0\u793A");
    EXPECT_EQ(ShowDialogStr().WarningCaption(), "\u8B66\u544A");
    EXPECT_EQ(ShowDialogStr().YesCaption(), "\u662F");

    const launcher::TAppStr& app = AppStr();
    EXPECT_EQ(app.ConfirmCloseWnd1(), "您查看的网页正在试图关闭窗口\u3002\n\n是否关闭此窗口?");
    EXPECT_EQ(app.ConfirmCloseWnd2(),
              "The web page you are viewing is trying to close the window.\n\nDo you want to close this window?");
    EXPECT_EQ(app.ConfirmCloseWnd3(),
              "The webpage you are viewing is trying to close the window.\n\nDo you want to close this window?");
    EXPECT_EQ(app.ConfirmCloseWnd4(), "您目前檢視的網頁試圖關閉視窗\u3002\n\n要關閉這個視窗嗎?");
    EXPECT_EQ(app.ConfirmCloseWnd5(), "您正在檢視的網頁嘗試要關閉視窗\u3002\n\n您是否要關閉此視窗?");
    EXPECT_EQ(app.ConfirmExit(), "确认退出\uFF1F");
    EXPECT_EQ(app.KJFileNotExists(), "课件文件不存在\uFF01");
    EXPECT_EQ(app.PlayerExeName(), "播放.exe");
    EXPECT_EQ(app.UnZippingTotal(), "正在解压缩......");
    EXPECT_EQ(app.UnZippingPartFmt(), "正在处理文件: %s");
}

// The "langs" folder does not exist yet. Making AppStr fills only the translator's memory, and
// finalizing the language unit writes the file, making the folder too.
TEST_F(StringTablesTest, WritableWithoutAFileTheFirstUseLeavesEveryTextSorted) {
    const fs::path path = temp_ / "langs" / "brannock.lng";
    Translator().SetFileName(path.string());
    Translator().SetReadOnly(false);
    AppStr();
    EXPECT_FALSE(fs::exists(path)) << "tables write into memory only";
    qnutils::FinalizeQNLangUtils();  // the unit's end writes the file
    // Only [Language], [Common] and [TAppStr] appear, because AppStr is the only table made. Line
    // feeds are stored as #10, so each "\n\n" becomes "#10#10". Keys come in sorted order, so
    // UnZippingPartFmt precedes UnZippingTotal.
    EXPECT_EQ(platform::DecodeTextFile(testsupport::ReadFileBytes(path)),
              "[Language]\r\nName=Default\r\nRightToLeft=0\r\n\r\n[Common]\r\n0=0\r\n\r\n[TAppStr]\r\n"
              "ConfirmCloseWnd1=您查看的网页正在试图关闭窗口。#10#10是否关闭此窗口?\r\n"
              "ConfirmCloseWnd2=The web page you are viewing is trying to close the window.#10#10"
              "Do you want to close this window?\r\n"
              "ConfirmCloseWnd3=The webpage you are viewing is trying to close the window.#10#10"
              "Do you want to close this window?\r\n"
              "ConfirmCloseWnd4=您目前檢視的網頁試圖關閉視窗。#10#10要關閉這個視窗嗎?\r\n"
              "ConfirmCloseWnd5=您正在檢視的網頁嘗試要關閉視窗。#10#10您是否要關閉此視窗?\r\n"
              "ConfirmExit=确认退出？\r\nKJFileNotExists=课件文件不存在！\r\nPlayerExeName=播放.exe\r\n"
              "UnZippingPartFmt=正在处理文件: %s\r\nUnZippingTotal=正在解压缩......\r\n\r\n");
}

// A file that names one key replaces only that text; the other two checked here keep their
// built-in values.
TEST_F(StringTablesTest, AFileSettingOnlyTheExitQuestionChangesNothingElse) {
    Translator().SetFileName(File("en.lng", "[TAppStr]\r\nConfirmExit=Exit?\r\n").string());
    EXPECT_EQ(AppStr().ConfirmExit(), "Exit?");
    EXPECT_EQ(AppStr().KJFileNotExists(), "课件文件不存在！");
    EXPECT_EQ(AppStr().ConfirmCloseWnd2(),
              "The web page you are viewing is trying to close the window.\n\nDo you want to close this window?");
}

// On reading, "#10" turns back into a line feed, while a real CRLF ends the value, so
// ConfirmCloseWnd2 keeps only "Line one".
TEST_F(StringTablesTest, PromptsWithLineFeedsSurviveAndAHandBrokenOneEndsAtTheBreak) {
    Translator().SetFileName(File("zh.lng", "[TAppStr]\r\nConfirmCloseWnd1=第一行#10#10第二行\r\n"
                                            "ConfirmCloseWnd2=Line one\r\nLine two\r\n")
                                 .string());
    EXPECT_EQ(AppStr().ConfirmCloseWnd1(), "第一行\n\n第二行");
    EXPECT_EQ(AppStr().ConfirmCloseWnd2(), "Line one");
}

// A table takes its texts when first made. ShowDialogStr, made under a.lng, still answers "A"
// after the switch, while AppStr, first made after it, reads "B?".
TEST_F(StringTablesTest, ALaterSwitchOfTheFileReachesOnlyTablesMadeAfterIt) {
    Translator().SetFileName(File("a.lng", "[TShowDialogStr]\r\nPromptCaption=A\r\n[TAppStr]\r\nConfirmExit=A?\r\n")
                                 .string());
    EXPECT_EQ(ShowDialogStr().PromptCaption(), "A");
    Translator().SetFileName(File("b.lng", "[TShowDialogStr]\r\nPromptCaption=B\r\n[TAppStr]\r\nConfirmExit=B?\r\n")
                                 .string());
    Translator().SetReadOnly(true);
    EXPECT_EQ(ShowDialogStr().PromptCaption(), "A");
    EXPECT_EQ(AppStr().ConfirmExit(), "B?");
}

}  // namespace
