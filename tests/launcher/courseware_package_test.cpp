// The package half of the main window, headless: a package made at test
// time from the built launcher, a libzip archive and the trailer, unpacked
// into a fresh folder under $TMPDIR with the progress recorded; and
// hostile packages, each refused or unpacked harmlessly, leaving nothing
// outside $TMPDIR's folders and no temp.zip.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "launcher/brannock_consts.h"
#include "launcher/tmain_form.h"
#include "launcher/tprogress_form.h"
#include "platform/base/text_error.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tsp_tbx_label.h"
#include "platform/forms/tsp_tbx_progress_bar.h"
#include "platform/zip/member_path.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_sysfn.h"
#include "qnutils/tqn_translator.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_limit.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using launcher::TMainForm;
using launcher::TProgressForm;
using namespace platform::forms;
using testsupport::ZipEntrySpec;

// What the progress window showed at each refresh.
struct Shown {
    // Captions and positions are copied from lblTotal, pbTotal, lblPart and pbPart, so later
    // changes to the form do not alter earlier records.
    std::string total;
    int32_t totalPosition;
    std::string part;
    int32_t partPosition;
};

// The headless back end, noting the progress window at every refresh.
class RecordingBackend : public HeadlessFormsBackend {
public:
    // Holds a reference, so the vector must outlive the backend. The fixture owns shown_ and
    // uninstalls the backend in TearDown.
    explicit RecordingBackend(std::vector<Shown>& shown) : shown_(shown) {}
    void ProcessMessages() override {
        // Runs the headless pump first and then samples the form. A missing or hidden progress
        // form records nothing, so refreshes outside unzipping leave shown_ empty.
        HeadlessFormsBackend::ProcessMessages();
        const TProgressForm* form = TProgressForm::Instance();
        if (form == nullptr || !form->Visible()) return;
        shown_.push_back({form->lblTotal->Caption(), form->pbTotal->Position(), form->lblPart->Caption(),
                          form->pbPart->Position()});
    }

private:
    std::vector<Shown>& shown_;
};

mode_t ModeOf(const fs::path& path) {
    // lstat reads a symlink's own mode, not its target's.
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    // Keeps the permission, set-id and sticky bits and drops the file-type bits.
    return info.st_mode & 07777;
}

// "d/d/.../d" with `levels` parts.
std::string Levels(size_t levels) {
    // For example, Levels(3) gives "d/d/d".
    std::string name = "d";
    for (size_t i = 1; i < levels; ++i) name += "/d";
    return name;
}

const std::string& LauncherImage() {
    // Read once for all tests; the built launcher's bytes form the front of each real package.
    static const std::string image = testsupport::ReadFileBytes(testsupport::BinFolder() / "brannock");
    return image;
}

class CoursewarePackageTest : public testing::Test {
protected:
    void SetUp() override {
        // The backend is installed before anything creates forms, so every progress refresh in the
        // test lands in shown_.
        InstallFormsBackend(std::make_unique<RecordingBackend>(shown_));
        qnutils::InitializeQNLangUtils();
        fs::create_directory(tmp_);
        // TMPDIR points at the fixture's own folder, so extraction folders can be listed by
        // UnderTmp and checked against tmp_.
        setenv("TMPDIR", tmp_.c_str(), 1);
        form_ = Create<TMainForm>(nullptr);  // its start-up finds this test program unpacked
    }
    void TearDown() override {
        // Releases the form before finalizing the units it uses, undoing the set-up in reverse
        // order.
        form_.reset();
        launcher::FinalizeProgressForm();
        launcher::FinalizeBrannockConsts();
        qnutils::FinalizeQNLangUtils();
        unsetenv("TMPDIR");
        InstallFormsBackend(nullptr);
    }
    void UsePackage(const std::string& bytes) {
        testsupport::WriteFileBytes(package_, bytes);
        // Points the form at the package instead of the running test program.
        form_->ProgramFile = package_.string();
    }
    // Every entry below $TMPDIR, relative to it.
    std::vector<std::string> UnderTmp() const {
        std::vector<std::string> names;
        // The walk is recursive, so a nested file shows as guid/.../name. The list is sorted so
        // comparisons do not depend on directory order.
        for (const auto& entry : fs::recursive_directory_iterator(tmp_)) {
            names.push_back(entry.path().lexically_relative(tmp_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir temp_;
    fs::path tmp_ = temp_ / "tmp";
    fs::path package_ = temp_ / "brannock";
    std::vector<Shown> shown_;
    ObjectPtr<TMainForm> form_;
};

TEST_F(CoursewarePackageTest, UnpacksTheLanguageFilesFirstThenTheCoursewareWithProgress) {
    // 5 << 20 is 5,242,880 bytes of varying content, stored uncompressed, so this member alone
    // spans many part-percent refreshes.
    std::string recording(5 << 20, '\0');
    for (size_t i = 0; i < recording.size(); ++i) recording[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<ZipEntrySpec> entries = {
        {.name = "index.htm", .data = "<html>index</html>"},
        {.name = "pages/"},
        {.name = "pages/sub/p2.htm", .data = std::string(20000, 'p')},
        {.name = "Lang/ZH.LNG", .data = "[TAppStr]\r\n"},
        {.name = "en.Lng", .data = "[TAppStr]\r\n"},
        {.name = "media/screen.kvd", .data = recording, .store = true},
        {.name = "\xD6\xD0\xCE\xC4/\xCB\xB5\xC3\xF7.htm", .data = "gbk", .utf8Flag = false},
    };
    const std::string archive = testsupport::ZipBytes(entries);
    UsePackage(testsupport::PackageBytes(LauncherImage(), archive));
    // Until IsPackedExe has run, the form does not report the file as packed.
    EXPECT_FALSE(form_->Packed());

    ASSERT_TRUE(form_->IsPackedExe());
    // The archive starts right after the image, so its offset equals the image's size.
    EXPECT_EQ(form_->ZipOffset(), static_cast<int32_t>(LauncherImage().size()));
    // Language files come out first: after this call only they and temp.zip are in the folder.
    const std::string language = form_->ExtractLanguageFile();
    const std::string folder = form_->TempDir();
    // The parent folder's name must be a GUID in upper-case hex wrapped in braces.
    EXPECT_TRUE(std::regex_match(fs::path(folder).parent_path().filename().string(),
                                 std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")));
    EXPECT_EQ(fs::path(folder).parent_path().parent_path(), tmp_);
    // 0700 lets only the owner read, write or enter.
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(language, folder + "en.Lng");  // before "ZH.LNG" with case ignored
    EXPECT_EQ(form_->TempZipPath(), folder + "temp.zip");
    EXPECT_EQ(testsupport::ReadFileBytes(form_->TempZipPath()), archive);
    EXPECT_TRUE(fs::exists(folder + "ZH.LNG"));
    EXPECT_FALSE(fs::exists(folder + "index.htm"));
    EXPECT_TRUE(shown_.empty());

    // Returns the folder plus index.htm. Afterwards temp.zip is gone and the progress window is
    // hidden.
    EXPECT_EQ(form_->UnzipCourseware(), folder + "index.htm");
    EXPECT_FALSE(fs::exists(form_->TempZipPath()));
    EXPECT_FALSE(TProgressForm::Instance()->Visible());
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "index.htm"), "<html>index</html>");
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "media/screen.kvd"), recording);
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "中文/说明.htm"), "gbk");
    // Folders made for nested members also get 0700.
    EXPECT_EQ(ModeOf(folder + "pages/sub"), 0700u);
    // A language file under Lang/ also comes out at its own path, besides the flat copy made
    // earlier.
    EXPECT_TRUE(fs::exists(folder + "Lang/ZH.LNG"));

    // Every member's name and percents show; the total never goes back.
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.front().part, "正在处理文件: index.htm");
    EXPECT_EQ(shown_.back().totalPosition, 100);
    // Part percents shown while screen.kvd, the 5 MiB member, unpacks; there must be at least 10
    // of them, ending at 100.
    std::vector<int32_t> recordingPercents;
    for (size_t i = 0; i < shown_.size(); ++i) {
        EXPECT_EQ(shown_[i].total, "正在解压缩......");
        EXPECT_EQ(shown_[i].part.rfind("正在处理文件: ", 0), 0u) << shown_[i].part;
        if (shown_[i].part == "正在处理文件: screen.kvd") recordingPercents.push_back(shown_[i].partPosition);
        // The first refresh has no predecessor to compare with.
        if (i == 0) continue;
        EXPECT_GE(shown_[i].totalPosition, shown_[i - 1].totalPosition);
    }
    EXPECT_GE(recordingPercents.size(), 10u);
    EXPECT_EQ(recordingPercents.back(), 100);

    // A second run makes a folder of its own.
    ASSERT_TRUE(form_->IsPackedExe());
    // Called again on the same form, it makes a new GUID folder rather than reusing the first one.
    form_->ExtractLanguageFile();
    EXPECT_NE(form_->TempDir(), folder);
    form_->UnzipCourseware();
    EXPECT_TRUE(fs::exists(form_->TempDir() + "index.htm"));
}

TEST_F(CoursewarePackageTest, TheTotalShowsOnlyAtAStartOrAMemberPercent) {
    // A translated pattern is no printf format: its first "%s" takes the name.
    testsupport::WriteFileBytes(temp_ / "en.lng", "[TAppStr]\r\nUnZippingPartFmt=File %d: %s (%s)\r\n");
    qnutils::GlobalTranslator()->SetFileName((temp_ / "en.lng").string());
    // A total percent alone does not refresh the window.
    form_->UnzipTotalPercentDone(40);
    EXPECT_TRUE(shown_.empty());
    // A member percent refreshes, showing the pending total of 40 with the part at 10.
    form_->UnzipFilePercentDone(10);
    form_->UnzipTotalPercentDone(60);
    bool skip = false;
    // A member start refreshes too, with the total of 60 and the part caption built from the base
    // name.
    form_->UnzipStartFile(3, "pages/sub/p2.htm", skip);
    EXPECT_FALSE(skip);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].totalPosition, 40);
    EXPECT_EQ(shown_[0].partPosition, 10);
    EXPECT_EQ(shown_[1].totalPosition, 60);
    EXPECT_EQ(shown_[1].part, "File %d: p2.htm (%s)");
}

TEST_F(CoursewarePackageTest, WithoutLanguageFileTheResultIsTheFolder) {
    // With only index.htm and no .lng member, ExtractLanguageFile returns the folder itself.
    UsePackage(testsupport::PackageBytes("image", testsupport::ZipBytes({{.name = "index.htm", .data = "x"}})));
    ASSERT_TRUE(form_->IsPackedExe());
    EXPECT_EQ(form_->ExtractLanguageFile(), form_->TempDir());
}

// As deep as member names may go: extracted, and removed by the clean-up,
// with a few descriptors at hand.
TEST_F(CoursewarePackageTest, TheDeepestTreeIsExtractedAndCleanedWithFewDescriptors) {
    // kMaxMemberDepth parts is the deepest name accepted; the hostile cases refuse Levels(129).
    const std::string deepest = Levels(platform::zip::kMaxMemberDepth);
    UsePackage(testsupport::PackageBytes(
        "image", testsupport::ZipBytes({{.name = "index.htm", .data = "x"}, {.name = deepest, .data = "deep"}})));
    {
        // At most 16 descriptors may be open while extracting and deleting, so neither step can
        // keep a descriptor open for each level of the tree.
        const testsupport::DescriptorLimit limit(16);
        ASSERT_TRUE(form_->IsPackedExe());
        form_->ExtractLanguageFile();
        form_->UnzipCourseware();
        EXPECT_EQ(testsupport::ReadFileBytes(form_->TempDir() + deepest), "deep");
        // After this clean-up nothing at all is left under $TMPDIR, the GUID folder included.
        qnutils::TQNSysfn::DeleteDir(form_->TempDir());
    }
    EXPECT_TRUE(UnderTmp().empty());
}

struct HostileCase {
    std::string name;
    std::string bytes;
    // False when IsPackedExe must reject the bytes; the rest of the case is then skipped.
    bool packed = true;
    // Whether ExtractLanguageFile or UnzipCourseware must throw TextError.
    bool refused = true;
    // Besides the GUID folder: what it holds afterwards.
    std::vector<std::string> extracted;
};

// More than the file system holding `folder` has free: members of a byte
// that each declare nearly 4 GiB.
std::string BeyondTheFreeSpace(const std::string& image, const fs::path& folder) {
    // Each one-byte member declares kDeclared bytes.
    constexpr uint32_t kDeclared = 0xFFFFFFF0;
    // With 10 GiB free, 10 GiB / kDeclared is 2, plus 2 gives 4 members declaring nearly 16 GiB.
    // Adding 2 always pushes the total past the free space.
    const uint64_t members = fs::space(folder).available / kDeclared + 2;
    std::vector<ZipEntrySpec> entries = {{.name = "index.htm", .data = "x"}};
    for (uint64_t i = 0; i < members; ++i) entries.push_back({.name = "big" + std::to_string(i), .data = "x"});
    std::string archive = testsupport::ZipBytes(entries);
    // The archive is built with real one-byte data; then the declared size of each big member is
    // rewritten.
    for (uint64_t i = 0; i < members; ++i) archive = testsupport::WithDeclaredSize(archive, "big" + std::to_string(i), kDeclared);
    return testsupport::PackageBytes(image, archive);
}

std::vector<HostileCase> HostileCases(const fs::path& outside) {
    // A short image of a few bytes, which the cases other than the trailer ones still expect
    // IsPackedExe to accept.
    const std::string image = "\x7F" "ELF image";
    const auto package = [&](const std::vector<ZipEntrySpec>& entries) {
        return testsupport::PackageBytes(image, testsupport::ZipBytes(entries));
    };
    const ZipEntrySpec index{.name = "index.htm", .data = "x"};
    // a.htm is stored, so its marker bytes sit unchanged in the archive. Flipping one bit then
    // breaks only the CRC check, and the case expects a.htm on disk despite the refusal.
    std::string damaged = testsupport::ZipBytes({index, {.name = "a.htm", .data = "MARKER" + std::string(50, 'm'), .store = true}});
    damaged[damaged.find("MARKER")] ^= 1;
    const std::string archive = testsupport::ZipBytes({index});
    // The package length with a 7-byte trailer. An offset of size - 6 points one byte into the
    // trailer, and size + 100 points past the end.
    const auto size = static_cast<int32_t>(image.size() + archive.size() + 7);
    return {
        {"dot-dot", package({index, {.name = "../x", .data = "x"}})},
        {"dot-dot inside", package({index, {.name = "a/../../x", .data = "x"}})},
        {"absolute", package({index, {.name = (outside / "x").string(), .data = "x"}})},
        {"drive letter", package({index, {.name = "C:\\x", .data = "x"}})},
        {"symlink", package({index, {.name = "link", .data = outside.string(), .unixMode = 0120777}})},
        {"through a symlink",
         package({{.name = "link", .data = outside.string(), .unixMode = 0120777}, {.name = "link/x", .data = "x"}})},
        {"device", package({index, {.name = "dev", .unixMode = 0020666}})},
        {"set-id bits", package({index, {.name = "run", .data = "#!", .unixMode = 0106755}}), true, false,
         {"index.htm", "run"}},
        {"temp.zip", package({index, {.name = "temp.zip", .data = "x"}})},
        {"file and folder", package({{.name = "a", .data = "x"}, {.name = "a/b", .data = "y"}})},
        {"damaged CRC", testsupport::PackageBytes(image, damaged), true, true, {"a.htm", "index.htm"}},
        {"zero members", package({}), true, false, {}},
        {"the archived folder's own entry", package({{.name = "./"}, {.name = "./index.htm", .data = "x"}}), true,
         false, {"index.htm"}},
        {"one level too deep", package({index, {.name = Levels(129), .data = "x"}})},
        {"beyond the free space", BeyondTheFreeSpace(image, outside)},
        {"under 7 bytes", "xEXE", false},
        {"lower-case exe", testsupport::PackageBytes(image, archive).substr(0, image.size() + archive.size() + 4) + "exe",
         false},
        {"negative offset", testsupport::PackageBytes(image, archive, -1)},
        {"offset past the end", testsupport::PackageBytes(image, archive, size + 100)},
        {"offset into the trailer", testsupport::PackageBytes(image, archive, size - 6)},
    };
}

TEST_F(CoursewarePackageTest, HostilePackagesLeaveNothingOutsideTheirFolder) {
    const fs::path outside = temp_ / "outside";
    fs::create_directory(outside);
    for (const HostileCase& c : HostileCases(outside)) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty $TMPDIR, so UnderTmp shows only what that case left.
        fs::remove_all(tmp_);
        fs::create_directory(tmp_);
        UsePackage(c.bytes);
        ASSERT_EQ(form_->IsPackedExe(), c.packed);
        // A rejected package has nothing to extract.
        if (!c.packed) continue;
        bool refused = false;
        try {
            form_->ExtractLanguageFile();
            // Both steps sit in one try, so a refusal from either one counts.
            form_->UnzipCourseware();
        } catch (const platform::TextError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        std::vector<std::string> expected;
        // Empty when no folder was made; then nothing at all may remain under $TMPDIR.
        const std::string guid = fs::path(form_->TempDir()).parent_path().filename();
        if (!guid.empty()) expected.push_back(guid);
        for (const std::string& name : c.extracted) expected.push_back(guid + "/" + name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(UnderTmp(), expected);
        EXPECT_TRUE(fs::is_empty(outside));
        // Only the three entries may sit beside each other in temp_, so no member escaped upward
        // out of tmp.
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(temp_.path()), {}).size(), 3u);  // tmp, outside, package
        if (c.name == "set-id bits") {
            // 0106755 has the set-id bits dropped and becomes a regular file with mode 0755.
            EXPECT_EQ(ModeOf(form_->TempDir() + "run"), 0755u);
        }
    }
}

}  // namespace
