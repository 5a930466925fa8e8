// The launcher's message boxes, its application object and the base
// form's translation steps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/ansi_text.h"
#include "platform/base/message_box_buttons.h"
#include "platform/base/message_box_flags.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_application.h"
#include "qnutils/tqn_translator.h"
#include "qnutils/tqn_vclfn.h"
#include "tests/qnutils/translator_forms.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::forms;
using platform::MessageBoxCall;
using platform::MessageBoxInterceptor;
using qnutils::TQNVclfn;

// Every test starts with a headless forms backend and a fresh global translator, and TearDown
// finalizes the VCL and language utilities in that order.
class DialogsTest : public testing::Test {
protected:
    void SetUp() override {
        InstallFormsBackend(std::make_unique<HeadlessFormsBackend>());
        qnutils::InitializeQNLangUtils();
    }
    void TearDown() override {
        qnutils::FinalizeQNVclUtils();
        qnutils::FinalizeQNLangUtils();
    }
    testsupport::TempDir temp_;
};

TEST_F(DialogsTest, PromptIsAnInformationBoxCaptionedPrompt) {
    MessageBoxInterceptor boxes;
    TQNVclfn::Prompt("课件文件不存在！");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "提示");
    EXPECT_EQ(boxes.Calls()[0].text, "课件文件不存在！");
    // 0x40 is MB_ICONINFORMATION with MB_OK (0).
    EXPECT_EQ(boxes.Calls()[0].flags, 0x40u);
}

TEST_F(DialogsTest, ConfirmIsTrueOnlyForYes) {
    // Zero stands for a box that reports no button. Only IDYES gives true, and NO, CANCEL or zero
    // give false.
    for (const int answer : {platform::IDYES, platform::IDNO, platform::IDCANCEL, 0}) {
        MessageBoxInterceptor boxes([answer](const MessageBoxCall&) { return answer; });
        EXPECT_EQ(TQNVclfn::Confirm("确认退出？"), answer == platform::IDYES) << answer;
        EXPECT_EQ(boxes.Calls().at(0).caption, "确认");
        // 0x24 is MB_ICONQUESTION (0x20) with MB_YESNO (0x4).
        EXPECT_EQ(boxes.Calls().at(0).flags, 0x24u);
    }
}

// kind picks the default button, flags is the style the box must get, and defaultButton is what
// ConfirmEx must return when the box is answered as set up here.
struct ConfirmCase {
    bool withCancel;
    int32_t kind;
    uint32_t flags;
    int defaultButton;
};

class ConfirmEx : public DialogsTest, public testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmEx, FlagsAndDefaultButtonFollowKindAndCancel) {
    MessageBoxInterceptor boxes;
    EXPECT_EQ(TQNVclfn::ConfirmEx("?", GetParam().withCancel, GetParam().kind), GetParam().defaultButton);
    EXPECT_EQ(boxes.Calls().at(0).flags, GetParam().flags);
}

// withCancel swaps MB_YESNO (4) for MB_YESNOCANCEL (3). Kinds 2, 3 and 4 add 0x100, 0x200 and
// 0x300 for the second, third and fourth button, and kinds 0, 1 and 5 add nothing. Kind 2 returns
// IDNO, and kind 3 returns IDCANCEL only when a Cancel button exists, otherwise IDYES.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfirmEx,
    testing::Values(ConfirmCase{false, 0, 0x24, platform::IDYES}, ConfirmCase{false, 1, 0x24, platform::IDYES},
                    ConfirmCase{false, 2, 0x124, platform::IDNO}, ConfirmCase{false, 3, 0x224, platform::IDYES},
                    ConfirmCase{false, 4, 0x324, platform::IDYES}, ConfirmCase{false, 5, 0x24, platform::IDYES},
                    ConfirmCase{true, 0, 0x23, platform::IDYES}, ConfirmCase{true, 1, 0x23, platform::IDYES},
                    ConfirmCase{true, 2, 0x123, platform::IDNO}, ConfirmCase{true, 3, 0x223, platform::IDCANCEL},
                    ConfirmCase{true, 4, 0x323, platform::IDYES}, ConfirmCase{true, 5, 0x23, platform::IDYES}),
    [](const auto& info) {
        // Gives case names such as "WithCancelKind3" or "YesNoKind0".
        return std::string(info.param.withCancel ? "WithCancel" : "YesNo") + "Kind" + std::to_string(info.param.kind);
    });

TEST_F(DialogsTest, CaptionsFollowTheLanguageFile) {
    const fs::path path = temp_ / "en.lng";
    // Only ConfirmCaption is in the UTF-16LE language file, so Prompt keeps its built-in caption.
    testsupport::WriteFileBytes(path, testsupport::Utf16LeFile("[TShowDialogStr]\r\nConfirmCaption=Confirm\r\n"));
    qnutils::GlobalTranslator()->SetFileName(path.string());
    MessageBoxInterceptor boxes;
    TQNVclfn::ConfirmEx("Exit?", true, 3);
    TQNVclfn::Prompt("Missing");
    EXPECT_EQ(boxes.Calls().at(0).caption, "Confirm");
    EXPECT_EQ(boxes.Calls().at(1).caption, "提示");  // not in the file: built in
}

// A right-to-left desktop adds MB_RTLREADING. The box belongs to the form shown last, and the
// modal level is 1 while the box is open.
TEST_F(DialogsTest, BoxesAreOwnedByTheActiveFormInAModalPhaseAndReadRightToLeftWhenTheDesktopDoes) {
    HeadlessFormsBackend::Options options;
    options.rightToLeft = true;
    InstallFormsBackend(std::make_unique<HeadlessFormsBackend>(options));
    auto main = Create<TForm>(nullptr);
    auto popup = Create<TForm>(nullptr);
    main->Show();
    popup->Show();
    std::vector<int> levels;
    MessageBoxInterceptor boxes([&](const MessageBoxCall&) -> int {
        levels.push_back(Application().ModalLevel());
        // The second box fails, to check that the modal level still goes back to 0 after the
        // exception.
        if (levels.size() == 2) throw std::runtime_error("box failed");
        return platform::IDOK;
    });
    TQNVclfn::Prompt("one");
    EXPECT_THROW(TQNVclfn::Prompt("two"), std::runtime_error);
    EXPECT_EQ(levels, (std::vector<int>{1, 1}));
    EXPECT_EQ(Application().ModalLevel(), 0) << "the modal phase ends also when the box fails";
    EXPECT_EQ(boxes.Calls().at(0).owner, reinterpret_cast<std::uintptr_t>(popup.get()));
    EXPECT_EQ(boxes.Calls().at(0).flags, 0x40u | platform::MB_RTLREADING);
    popup->Hide();
    TQNVclfn::Prompt("three");
    // Once the popup is hidden, the still-visible main form becomes the owner.
    EXPECT_EQ(boxes.Calls().at(2).owner, reinterpret_cast<std::uintptr_t>(main.get()));
}

TEST_F(DialogsTest, ApplicationObjectGivesTheProgramsPath) {
    EXPECT_EQ(fs::path(qnutils::QNApplication().ExeName()).filename(), "qnutils_test");
    // Every call returns the same object.
    EXPECT_EQ(&qnutils::QNApplication(), &qnutils::QNApplication());
}

// A base form whose destroy event changes its caption.
class TClosingForm : public qnutils_test::TMainLikeForm {
public:
    explicit TClosingForm(TComponent* owner) : TMainLikeForm(owner) {
        OnDestroy = [this](Persistent&) { SetCaption("changed by OnDestroy"); };
    }
};

// First a read-only translator writes nothing. Then a writable one saves the form's caption before
// OnDestroy changes it. Finally the file's mode is set to 0444 and the name is set again, after
// which a changed caption must not reach the file.
TEST_F(DialogsTest, BaseFormSavesBeforeOnDestroyOnlyWhenTheFileIsWritable) {
    qnutils::TQNTranslator& translator = *qnutils::GlobalTranslator();
    const fs::path path = temp_ / "base.lng";
    translator.SetFileName(path.string());
    translator.SetReadOnly(true);
    Create<TClosingForm>(nullptr).reset();
    EXPECT_FALSE(fs::exists(path));

    translator.SetReadOnly(false);
    Create<TClosingForm>(nullptr).reset();
    const std::string written = platform::DecodeTextFile(testsupport::ReadFileBytes(path));
    // The caption from before OnDestroy ran is what gets saved.
    EXPECT_NE(written.find("Caption=MainForm\r\n"), std::string::npos) << written;

    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    translator.SetFileName(path.string());
    {
        auto form = Create<TClosingForm>(nullptr);
        form->SetCaption("new caption");
    }
    // Neither "new caption" nor OnDestroy's text is saved; the file is unchanged.
    EXPECT_EQ(platform::DecodeTextFile(testsupport::ReadFileBytes(path)), written);
}

TEST_F(DialogsTest, WithoutAGlobalTranslatorFormsNeitherReadNorWrite) {
    qnutils::FinalizeQNLangUtils();
    auto form = Create<TClosingForm>(nullptr);
    // With no translator the form keeps its built-in caption and writes no file when destroyed.
    EXPECT_EQ(form->Caption(), "MainForm");
    form.reset();
    EXPECT_EQ(qnutils::GlobalTranslator(), nullptr);
}

}  // namespace
