// The progress window headless: its layout, its texts in the language file
// (the section key for key), and showing and hiding.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/tprogress_form.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tsp_tbx_label.h"
#include "platform/forms/tsp_tbx_progress_bar.h"
#include "platform/forms/ttnt_panel.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launcher::TProgressForm;
using namespace platform::forms;

// Each test installs a headless forms backend and starts the language unit before any window
// exists. Teardown finalizes the progress form before the language unit, so the window is gone
// before its translator is.
class ProgressFormTest : public testing::Test {
protected:
    void SetUp() override {
        InstallFormsBackend(std::make_unique<HeadlessFormsBackend>());
        qnutils::InitializeQNLangUtils();
    }
    void TearDown() override {
        launcher::FinalizeProgressForm();
        qnutils::FinalizeQNLangUtils();
    }
    qnutils::TQNTranslator& Translator() { return *qnutils::GlobalTranslator(); }
    // Points the global translator at a file in the test's temporary folder and turns read-only
    // off, so the window's texts are written into that file. The tests call it before ShowProgress
    // makes the window.
    void Writable() {
        Translator().SetFileName((temp_ / "brannock.lng").string());
        Translator().SetReadOnly(false);
    }
    // Finalizing first completes the section. The keys come back in file order, which the tests
    // compare exactly.
    std::vector<std::string> SavedKeys() {
        launcher::FinalizeProgressForm();  // the window writes its texts as it goes
        return Translator().File().ReadSection("TProgressForm");
    }
    testsupport::TempDir temp_;
};

// Instance stays null until the first ShowProgress makes and lays out the window. HideProgress
// only hides it, and a later ShowProgress reuses the same object.
TEST_F(ProgressFormTest, ShowProgressLaysTheWindowOutCentredAndHideKeepsIt) {
    EXPECT_EQ(TProgressForm::Instance(), nullptr);
    TProgressForm::ShowProgress("正在解压缩......", 50, 100, "正在处理文件: index.htm", 25, 100);
    TProgressForm* form = TProgressForm::Instance();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    // A width of 500 and a height of 105 on 1024 x 768 give (1024 - 500) / 2 = 262 and (768 - 105)
    // / 2 = 331.5, cut to 331.
    EXPECT_EQ(form->BoundsRect(), TRect::FromSize(262, 331, 500, 105));  // centred on 1024 x 768
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(form->pnlProgress->BoundsRect(), TRect::FromSize(0, 0, 500, 105));
    EXPECT_EQ(form->lblTotal->BoundsRect(), TRect::FromSize(16, 12, 465, 13));
    EXPECT_EQ(form->pbTotal->BoundsRect(), TRect::FromSize(16, 28, 465, 17));
    EXPECT_EQ(form->lblPart->BoundsRect(), TRect::FromSize(16, 60, 465, 13));
    EXPECT_EQ(form->pbPart->BoundsRect(), TRect::FromSize(16, 76, 465, 17));
    EXPECT_EQ(form->lblTotal->Caption(), "正在解压缩......");
    EXPECT_EQ(form->lblPart->Caption(), "正在处理文件: index.htm");
    EXPECT_EQ(form->pbTotal->Caption(), "50%");
    EXPECT_EQ(form->pbPart->Caption(), "25%");
    EXPECT_EQ(form->lblPart->Font().Name(), "Tahoma");
    EXPECT_EQ(form->pbPart->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(form->pbPart->Font().Height(), -11);
    EXPECT_EQ(form->pbPart->Font().Style(), uint32_t{fsBold});
    // The headless peer records what the backend was told, so these checks show that the position,
    // text and bold font reached the peer and not only the control's properties.
    const auto& bar = static_cast<HeadlessPeer*>(form->pbPart->Peer())->State();
    EXPECT_EQ(bar.position, 25);
    EXPECT_EQ(bar.text, "25%");
    EXPECT_TRUE(bar.font.bold);

    TProgressForm::HideProgress();
    EXPECT_FALSE(form->Visible());
    // This call gives the part bar a maximum of 10, so Max() shows the range is set again when the
    // window is reused.
    TProgressForm::ShowProgress("t", 100, 100, "p", 0, 10);
    EXPECT_EQ(TProgressForm::Instance(), form);
    EXPECT_EQ(form->pbPart->Max(), 10);
}

// One ShowProgress with a writable file writes every text key: Font, Caption and Hint, then each
// child's Caption and Hint, with the labels adding LinkText and LinkTextParams.
TEST_F(ProgressFormTest, SectionHoldsTheWindowsTextsKeyForKey) {
    Writable();
    TProgressForm::ShowProgress("total", 1, 2, "part", 1, 4);
    EXPECT_EQ(SavedKeys(),
              (std::vector<std::string>{"Font", "Caption", "Hint", "pnlProgress.Caption", "pnlProgress.Hint",
                                        "lblPart.Caption", "lblPart.Hint", "lblPart.LinkText",
                                        "lblPart.LinkTextParams", "pbPart.Caption", "pbPart.Hint",
                                        "lblTotal.Caption", "lblTotal.Hint", "lblTotal.LinkText",
                                        "lblTotal.LinkTextParams", "pbTotal.Caption", "pbTotal.Hint"}));
    EXPECT_EQ(Translator().File().Find("TProgressForm", "Font"), "Tahoma;clWindowText;-11;0;8;");
    EXPECT_EQ(Translator().File().Find("TProgressForm", "Caption"), "ProgressForm");
    // 1 of 4 gives "25%", so the values written are the window's current texts.
    EXPECT_EQ(Translator().File().Find("TProgressForm", "pbPart.Caption"), "25%");
}

// An active control adds ActiveControl.Caption and ActiveControl.Hint between Font and Caption, so
// the section grows from 17 keys to 19.
TEST_F(ProgressFormTest, ActiveControlKeysComeRightAfterTheFont) {
    Writable();
    TProgressForm::ShowProgress("total", 1, 2, "part", 1, 4);
    TProgressForm::Instance()->SetActiveControl(TProgressForm::Instance()->pbTotal);
    const std::vector<std::string> keys = SavedKeys();
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"Font", "ActiveControl.Caption", "ActiveControl.Hint", "Caption", "Hint"}));
    EXPECT_EQ(keys.size(), 19u);
}

TEST_F(ProgressFormTest, TextsComeFromTheLanguageFile) {
    const fs::path path = temp_ / "en.lng";
    testsupport::WriteFileBytes(path, testsupport::Utf16LeFile("[TProgressForm]\r\nlblPart.Caption=File\r\n"
                                                              "pbTotal.Hint=All files\r\n"
                                                              "lblTotal.LinkTextParams=参数\r\n"));
    Translator().SetFileName(path.string());
    // The window is made here and reads the file's three keys. The file's lblPart.Caption "File"
    // is then replaced by the "part" argument.
    TProgressForm::ShowProgress("total", 0, 1, "part", 0, 1);
    EXPECT_EQ(TProgressForm::Instance()->pbTotal->Hint(), "All files");
    EXPECT_EQ(TProgressForm::Instance()->lblTotal->linkTextParams, "参数");  // an 8-bit text, UTF-8 here
    EXPECT_EQ(TProgressForm::Instance()->lblPart->Caption(), "part");  // ShowProgress sets it after
}

}  // namespace
