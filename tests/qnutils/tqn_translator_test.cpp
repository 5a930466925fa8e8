// The translator: which keys a form's walk writes and reads, how values and
// fonts are stored, and when the file is read, refused and written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/ansi_text.h"
#include "platform/base/debug_output.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tfont.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"
#include "tests/qnutils/translator_forms.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::forms;
using qnutils::TQNTranslator;
using qnutils_test::TListForm;
using qnutils_test::TMainLikeForm;
using qnutils_test::TSkipForm;
using testsupport::ReadFileBytes;
using testsupport::Utf16LeFile;
using testsupport::WriteFileBytes;

// Each test installs the headless forms backend before initializing the language utilities, so
// forms can be created without a display; TearDown finalizes them again.
class TranslatorTest : public testing::Test {
protected:
    void SetUp() override {
        InstallFormsBackend(std::make_unique<HeadlessFormsBackend>());
        qnutils::InitializeQNLangUtils();
    }
    void TearDown() override { qnutils::FinalizeQNLangUtils(); }

    TQNTranslator& Translator() { return *qnutils::GlobalTranslator(); }
    // Points the translator at `name` in the temporary folder, holding
    // `text` (UTF-16 when given).
    fs::path UseFile(const std::optional<std::string>& text, bool writable, const char* name = "test.lng") {
        // With no text no file is written, so the translator starts from an empty file.
        const fs::path path = temp_ / name;
        if (text) WriteFileBytes(path, Utf16LeFile(*text));
        Translator().SetFileName(path.string());
        // writable false makes the translator read-only for this file.
        Translator().SetReadOnly(!writable);
        return path;
    }
    // Key names of a section, in the order the in-memory file holds them, which is what the order
    // checks compare.
    std::vector<std::string> Keys(const char* section) { return Translator().File().ReadSection(section); }
    // nullopt means the key is absent, which is kept apart from a key stored with an empty value.
    std::optional<std::string> Stored(const char* section, const char* key) {
        return Translator().File().Find(section, key);
    }

    // The temporary folder, with every file a test wrote into it, goes when the fixture does.
    testsupport::TempDir temp_;
};

// Destroying the form straight away makes it save before it goes. Its timers, application events
// and browser add no keys, leaving the form's own three in this order.
TEST_F(TranslatorTest, MainWindowShapedFormGivesFontCaptionAndHintOnly) {
    UseFile(std::nullopt, true);
    Create<TMainLikeForm>(nullptr).reset();  // saved before it goes
    EXPECT_EQ(Keys("TMainForm"), (std::vector<std::string>{"Font", "Caption", "Hint"}));
    // The fields are name, colour, height, pitch, size and styles. Size 8 follows from height -11
    // at 96 dpi: 11 * 72 / 96 = 8.25, kept as 8.
    EXPECT_EQ(Stored("TMainForm", "Font"), "Tahoma;clWindowText;-11;0;8;");
    EXPECT_EQ(Stored("TMainForm", "Caption"), "MainForm");
    EXPECT_EQ(Stored("TMainForm", "Hint"), "");
}

// The walk writes, in order, the form's font, the active control's hint, its caption and hint,
// then actOpen, mySep and edtPath's hint. lblBound, the unnamed label, WB, sep, sw, web, the
// frame's label and frmChild give none, and edtPath gives no Text, Category or other property.
TEST_F(TranslatorTest, WalkLeavesOutWhatTheSkipRulesName) {
    UseFile(std::nullopt, true);
    auto form = Create<TSkipForm>(nullptr);
    Translator().SaveForm(*form);
    EXPECT_EQ(Keys("TSkipForm"), (std::vector<std::string>{"Font", "ActiveControl.Hint", "Caption", "Hint",
                                                            "actOpen.Caption", "actOpen.Hint", "mySep.Caption",
                                                            "mySep.Hint", "edtPath.Hint"}));

    // Reading takes the same keys and no others.
    UseFile(std::string("[TSkipForm]\r\nedtPath.Text=changed\r\nedtPath.Hint=hint\r\nlblBound.Caption=x\r\n"
                        "WB.Hint=x\r\nsep.Caption=x\r\nfrmInner.lblInFrame.Caption=x\r\nfrmChild.Caption=x\r\n"
                        "mySep.Caption=walked\r\nactOpen.Category=x\r\n"),
            false, "read.lng");
    // Only keys the walk would write are read. edtPath.Text, the sep, WB and lblBound keys, the
    // frame's label and frmChild are ignored, while mySep.Caption is applied.
    Translator().LoadForm(*form);
    EXPECT_EQ(form->edtPath->text, "typed");
    EXPECT_EQ(form->edtPath->Hint(), "hint");
    EXPECT_EQ(form->edtPath->category, "cat");
    EXPECT_EQ(static_cast<qnutils_test::TNamedItem*>(form->FindComponent("mySep"))->caption, "walked");
    EXPECT_EQ(static_cast<qnutils_test::TNamedItem*>(form->FindComponent("sep"))->caption, "sep");
    // The child form's caption stays empty although the file names it.
    EXPECT_EQ(static_cast<TForm*>(form->FindComponent("frmChild"))->Caption(), "");
}

// A list view's column captions are written before its own properties,
// under its own name rather than its path, and read back into the columns
// it has.
TEST_F(TranslatorTest, ListViewColumnCaptionsAreWrittenAndRead) {
    // The saved file opens with [Language] and [Common], then the form. Column keys use the list
    // view's bare name and the "Colums" spelling, and come before "pnlList.lvParts.Hint", which
    // uses the full path.
    const fs::path path = UseFile(std::nullopt, true, "list.lng");
    Translator().SaveForm(*Create<TListForm>(nullptr));
    EXPECT_EQ(platform::DecodeTextFile(ReadFileBytes(path)),
              "[Language]\r\nName=Default\r\nRightToLeft=0\r\n\r\n[Common]\r\n0=0\r\n\r\n"
              "[TListForm]\r\nFont=\"MS Sans Serif\";clWindowText;-11;0;8;\r\nCaption=Parts\r\nHint=\r\npnlList.Caption=\r\n"
              "pnlList.Hint=\r\nlvParts.Colums0.Caption=名称\r\nlvParts.Colums1.Caption=大小\r\npnlList.lvParts.Hint=parts\r\n"
              "\r\n");

    // Colums1 is applied. Colums2 names no column, and the path-qualified Colums0 key is not the
    // one read, so column 0 keeps its first caption.
    UseFile(std::string("[TListForm]\r\nlvParts.Colums1.Caption=Size\r\nlvParts.Colums2.Caption=x\r\n"
                        "pnlList.lvParts.Colums0.Caption=x\r\n"),
            false, "read.lng");
    auto form = Create<TListForm>(nullptr);
    Translator().LoadForm(*form);
    const auto& columns = form->lvParts->Columns();
    ASSERT_EQ(columns.Count(), 2);  // a key past the last column makes none
    EXPECT_EQ(columns.Items(0).Caption(), "名称");
    EXPECT_EQ(columns.Items(1).Caption(), "Size");
}

// name labels the case, text is set as the caption, and stored is the raw value expected in the
// file.
struct ValueCase {
    const char* name;
    std::string text;
    std::string stored;
};

// gtest prints this name instead of the struct's bytes when a case fails.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class Values : public TranslatorTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(Values, AreStoredEscapedAndReadBackAsTheyWere) {
    UseFile(std::nullopt, true);
    {
        auto form = Create<TMainLikeForm>(nullptr);
        form->SetCaption(GetParam().text);
    }
    // Only the outermost space at each end is escaped, so "  two  " is stored as "#32 two #32".
    // The inner spaces stay, since only spaces at the ends of a value need keeping from trimming.
    EXPECT_EQ(Stored("TMainForm", "Caption"), GetParam().stored);
    const fs::path written = temp_ / "test.lng";
    Translator().SetFileName(written.string());  // read back from the disk
    auto again = Create<TMainLikeForm>(nullptr);
    // The second form reads its caption on creation, from the file just written.
    EXPECT_EQ(again->Caption(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Values,
    testing::Values(ValueCase{"TwoSpacesAtBothEnds", "  two  ", "#32 two #32"},
                    ValueCase{"CrLf", "a\r\nb", "a#13#10b"},
                    ValueCase{"TypedEscape", "#10", "#3510"},  // stays as typed
                    ValueCase{"TypedEdgeSpaceEscape", "#32 ", "#3532#32"},
                    ValueCase{"Equals", "x=y", "x#61y"},
                    ValueCase{"Empty", "", ""},
                    ValueCase{"Chinese", "正在解压缩......", "正在解压缩......"}),
    [](const auto& info) { return info.param.name; });

// Section and key names match ignoring case. A key present with an empty value sets the property
// to empty, while an absent key leaves the property as it was.
TEST_F(TranslatorTest, PresentEmptyKeySetsEmptyAbsentKeyKeepsAndCaseIsIgnored) {
    UseFile(std::string("[tmainform]\r\nhint=\r\nCAPTION=Hallo\r\n"), false);
    auto form = Create<TMainLikeForm>(nullptr);
    EXPECT_EQ(form->Caption(), "Hallo");
    form->SetHint("kept?");
    form->SetCaption("before");
    // The form's values are set by hand first, so the second load shows which keys change them.
    UseFile(std::string("[TMainForm]\r\nHint=\r\n"), false, "other.lng");
    Translator().LoadForm(*form);
    EXPECT_EQ(form->Hint(), "");
    EXPECT_EQ(form->Caption(), "before");
}

// A name with spaces is quoted. A known colour is written by its name, any other as "$" and eight
// hex digits. fpFixed is written as 2, and styles are listed by name, separated by commas.
TEST_F(TranslatorTest, FontValuesAreWrittenAsTheClassLibraryDelimitsThem) {
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    font.SetColor(clWindowText);
    EXPECT_EQ(TQNTranslator::FontToString(font), "Tahoma;clWindowText;-11;0;8;");
    font.SetName("MS Sans Serif");
    font.SetColor(0x00FF8000);
    font.SetPitch(TFontPitch::fpFixed);
    font.SetStyle(fsBold | fsStrikeOut);
    EXPECT_EQ(TQNTranslator::FontToString(font), "\"MS Sans Serif\";$00FF8000;-11;2;8;Bold,Strikeout");
}

// When accepted is false the fields after it are left at their zero defaults and never compared.
struct FontCase {
    const char* name;
    const char* text;
    bool accepted;
    const char* fontName;
    TColor color;
    int32_t height;
    uint32_t style;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class FontValues : public testing::TestWithParam<FontCase> {};

// After a refusal the test stops, so the font's state then is not checked.
TEST_P(FontValues, ParseIntoTheFont) {
    const FontCase& c = GetParam();
    TFont font;
    EXPECT_EQ(TQNTranslator::StringToFont(c.text, font), c.accepted);
    if (!c.accepted) return;
    EXPECT_EQ(font.Name(), c.fontName);
    EXPECT_EQ(font.Color(), c.color);
    EXPECT_EQ(font.Height(), c.height);
    EXPECT_EQ(font.Style(), c.style);
}

// The height comes from the size at 96 dpi, not from the height field. Size 8 gives 8 * 96 / 72 =
// 10.67, rounded to -11. A size of -11 gives 14.67, so 15. A size of 1536 gives exactly -2048, the
// largest accepted. Size 2049 gives about 2732 pixels and is refused. Style names must match case
// exactly: "bold" is ignored while the value is still accepted. Five fields instead of six, an
// unknown colour name or pitch 7 refuse the whole value.
INSTANTIATE_TEST_SUITE_P(
    Texts, FontValues,
    testing::Values(
        FontCase{"Example", "Tahoma;clWindowText;-11;0;8;", true, "Tahoma", clWindowText, -11, 0},
        FontCase{"QuotedNameWithSpaces", "\"MS Sans Serif\";clWindowText;-11;0;8;Bold", true, "MS Sans Serif",
                 clWindowText, -11, fsBold},
        FontCase{"UnquotedNameWithSpaces", "MS Sans Serif;clWindowText;-11;0;8;Bold", false},
        FontCase{"HexColourAndEveryStyle", "Arial;$00FF8000;-13;1;10;Bold,Italic,Underline,Strikeout", true,
                 "Arial", 0x00FF8000, -13, fsBold | fsItalic | fsUnderline | fsStrikeOut},
        FontCase{"StylesAreCaseSensitive", "Arial;clRed;-11;0;8;bold", true, "Arial", clRed, -11, 0},
        FontCase{"SizeDecidesTheHeight", "Arial;clRed;-20;0;8;", true, "Arial", clRed, -11, 0},
        FontCase{"BadNumber", "Arial;clRed;x;0;8;", false},
        // Sizes as a package's language file may give them: those beyond
        // 2,048 pixels (at 96 dpi), or a height beyond, are malformed.
        FontCase{"SizeZero", "Tahoma;clWindowText;-11;0;0;", true, "Tahoma", clWindowText, 0, 0},
        FontCase{"NegativeSize", "Tahoma;clWindowText;-11;0;-11;", true, "Tahoma", clWindowText, 15, 0},
        FontCase{"LargestSize", "Tahoma;clWindowText;-11;0;1536;", true, "Tahoma", clWindowText, -2048, 0},
        FontCase{"Size2049", "Tahoma;clWindowText;-11;0;2049;", false},
        FontCase{"Size100000", "Tahoma;clWindowText;-11;0;100000;", false},
        FontCase{"SizeToINT32_MIN", "Tahoma;clWindowText;-11;0;1610612736;", false},
        FontCase{"SizeINT_MAX", "Tahoma;clWindowText;-11;0;2147483647;", false},
        FontCase{"SizeINT_MIN", "Tahoma;clWindowText;-11;0;-2147483648;", false},
        FontCase{"HeightBeyond", "Tahoma;clWindowText;-2049;0;8;", false},
        FontCase{"HeightINT_MIN", "Tahoma;clWindowText;-2147483648;0;8;", false},
        FontCase{"BadColour", "Arial;clNoColour;-11;0;8;", false},
        FontCase{"BadPitch", "Arial;clRed;-11;7;8;", false},
        FontCase{"FiveFields", "Arial;clRed;-11;0;8", false}),
    [](const auto& info) { return info.param.name; });

// A valid font is applied as a whole. An unquoted name with spaces refuses the whole value, so the
// style read earlier stays.
TEST_F(TranslatorTest, FormTakesAValidFontWholeAndIgnoresABadOne) {
    UseFile(std::string("[TMainForm]\r\nFont=\"Noto Sans\";clRed;-13;0;10;Italic\r\n"), false);
    auto form = Create<TMainLikeForm>(nullptr);
    EXPECT_EQ(form->Font().Name(), "Noto Sans");
    EXPECT_EQ(form->Font().Style(), uint32_t{fsItalic});
    UseFile(std::string("[TMainForm]\r\nFont=Noto Sans;clRed;-13;0;10;Bold\r\n"), false, "bad.lng");
    // Translate reads the form again from the file now in use.
    form->Translate();
    EXPECT_EQ(form->Font().Style(), uint32_t{fsItalic});
}

// Name and RightToLeft come from [Language]. "0x1" reads as a hex number and counts as true. "yes"
// is no number, so it gives false, and a missing Name gives "Default". Even read-only, the values
// in use are put back into the in-memory file, along with [Common] 0=0.
TEST_F(TranslatorTest, OpeningReadsTheLanguageSectionAndWritesItBack) {
    UseFile(std::string("[Language]\r\nName=中文\r\nRightToLeft=0x1\r\n"), false);
    EXPECT_EQ(Translator().LanguageName(), "中文");
    EXPECT_TRUE(Translator().RightToLeft());
    UseFile(std::string("[Language]\r\nRightToLeft=yes\r\n"), false, "b.lng");
    EXPECT_EQ(Translator().LanguageName(), "Default");
    EXPECT_FALSE(Translator().RightToLeft());
    EXPECT_EQ(Stored("Language", "RightToLeft"), "0");
    EXPECT_EQ(Stored("Common", "0"), "0");
    std::string value;
    EXPECT_TRUE(Translator().ReadCommonValue("0", value));
    EXPECT_EQ(value, "0");
    // A missing key returns false and leaves the key's own name in value.
    EXPECT_FALSE(Translator().ReadValue("Common", "missing", value));
    EXPECT_EQ(value, "missing");
}

// The missing folders are made when the file is written. Then a hand-edited file loses its comment
// line. The untouched [Other] section comes first, and the translator's sections follow with the
// existing Caption translation kept and Font and Hint added.
TEST_F(TranslatorTest, WritingFromNothingAndOverAHandEditedFile) {
    const fs::path path = UseFile(std::nullopt, true, "sub/folder/new.lng");  // folders made on writing
    Create<TMainLikeForm>(nullptr).reset();
    EXPECT_EQ(platform::DecodeTextFile(ReadFileBytes(path)),
              "[Language]\r\nName=Default\r\nRightToLeft=0\r\n\r\n[Common]\r\n0=0\r\n\r\n"
              "[TMainForm]\r\nFont=Tahoma;clWindowText;-11;0;8;\r\nCaption=MainForm\r\nHint=\r\n\r\n");

    UseFile(std::string("; translated by hand\r\n[TMainForm]\r\nCaption=主窗口\r\n\r\n[Other]\r\nk=v\r\n"), true,
            "edited.lng");
    Create<TMainLikeForm>(nullptr).reset();
    EXPECT_EQ(platform::DecodeTextFile(ReadFileBytes(temp_ / "edited.lng")),
              "[Other]\r\nk=v\r\n\r\n[Language]\r\nName=Default\r\nRightToLeft=0\r\n\r\n[Common]\r\n0=0\r\n\r\n"
              "[TMainForm]\r\nFont=Tahoma;clWindowText;-11;0;8;\r\nCaption=主窗口\r\nHint=\r\n\r\n");
}

// The new inode and the single folder entry show a fresh file renamed over the old one; the 0640
// mode is carried over.
TEST_F(TranslatorTest, WritesReplaceTheFileKeepingItsPermissions) {
    const fs::path path = UseFile(std::string("[Other]\r\nk=v\r\n"), true);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    Translator().UpdateFile();
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
}

// A read-only translator writes nothing. Without write bits the file is left alone even when
// writable is set, and the form adds no keys to memory. WriteValue still changes memory, but the
// later UpdateFile leaves the disk unchanged.
TEST_F(TranslatorTest, ReadOnlyOrWithoutWriteBitsNothingIsWritten) {
    const fs::path path = UseFile(std::string("[Other]\r\nk=v\r\n"), false);
    const std::string original = ReadFileBytes(path);
    Create<TMainLikeForm>(nullptr).reset();
    Translator().UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), original);

    Translator().SetReadOnly(false);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);  // even root, who could write it, leaves it alone
    Create<TMainLikeForm>(nullptr).reset();
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_FALSE(Stored("TMainForm", "Caption").has_value());
    Translator().WriteValue("TShowDialogStr", "OKCaption", "OK");  // tables still change the file in memory
    EXPECT_EQ(Stored("TShowDialogStr", "OKCaption"), "OK");
    Translator().UpdateFile();  // and the later write fails silently
    EXPECT_EQ(ReadFileBytes(path), original);
}

// A FIFO and a file one byte over 16 MiB (16777217 bytes) are not read, so the form keeps its own
// caption. Writing is refused with a debug message, the large file keeps its size, and the FIFO is
// still a FIFO.
TEST_F(TranslatorTest, AFileThatCannotBeReadIsNeitherUsedNorWritten) {
    const fs::path fifo = temp_ / "fifo.lng";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const fs::path large = temp_ / "large.lng";
    WriteFileBytes(large, Utf16LeFile("[TMainForm]\r\nCaption=Big\r\n"));
    fs::resize_file(large, 16 * 1024 * 1024 + 1);
    for (const fs::path& path : {fifo, large}) {
        platform::DebugCapture debug;
        // The FIFO's 0 is never compared, because only regular files are checked below.
        const auto size = fs::is_regular_file(path) ? fs::file_size(path) : 0;
        Translator().SetFileName(path.string());
        Translator().SetReadOnly(false);
        auto form = Create<TMainLikeForm>(nullptr);
        EXPECT_EQ(form->Caption(), "MainForm") << path;
        form.reset();
        Translator().UpdateFile();
        EXPECT_TRUE(debug.Contains("will not be written")) << path;
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(fs::file_size(path), size);
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// With the module name on, sections get a "qnutils_test." prefix. The lowercase "helpfile" counts
// as a skipped property.
TEST_F(TranslatorTest, SectionsCanCarryTheProgramsName) {
    Translator().SetUseModuleName(true);
    auto form = Create<TMainLikeForm>(nullptr);
    EXPECT_EQ(Translator().SectionName(*form), "qnutils_test.TMainForm");
    EXPECT_TRUE(TQNTranslator::IsSkippedProperty("helpfile"));
    EXPECT_FALSE(TQNTranslator::IsSkippedProperty("Hint"));
}

}  // namespace
