/*
 * Checks recorder::CheckSuiteVersions on a temporary folder that holds, under the names Morvell
 * and Kestrin, a copied probe program, a shell script or nothing. Each parameterized case places
 * both files and compares the result with its mismatch flag. A separate test shows that files
 * ending in .exe are not taken for the two programs.
 */
#include "recorder/suite_versions.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// What stands in the recorder's folder as the controller and the wizard:
// a probe program (tests/platform/version), a shell script, or nothing.
constexpr const char* kScript = "script";

struct VersionCase {
    const char* name;
    const char* morvell;  // nullptr: missing
    const char* kestrin;
    bool mismatch;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class SuiteVersionsTest : public ::testing::TestWithParam<VersionCase> {};

// A null program places nothing, leaving that name missing. kScript writes a two-line shell
// script. Any other text is used as a path and copied.
void Place(const testsupport::TempDir& folder, const char* program, const char* as) {
    if (program == nullptr) return;
    if (std::string(program) == kScript) {
        std::ofstream(folder / as) << "#!/bin/sh\nexit 0\n";
        return;
    }
    // copy_file with default options throws if the target exists, so each name can be placed only
    // once per folder.
    std::filesystem::copy_file(program, folder / as);
}

TEST_P(SuiteVersionsTest, ComparesTheFileVersionTexts) {
    const VersionCase& c = GetParam();
    testsupport::TempDir folder;
    Place(folder, c.morvell, "Morvell");
    Place(folder, c.kestrin, "Kestrin");
    // A true result is what every case expects when a program is missing, unreadable or carries
    // different text.
    EXPECT_EQ(recorder::CheckSuiteVersions(folder.path()), c.mismatch);
}

// The KVD_PROBE_ macros are used by Place as file paths. Only SameText and SameChineseText expect
// matching versions.
const VersionCase kCases[] = {
    {"SameText", KVD_PROBE_SAME, KVD_PROBE_SAME, false},
    {"SameChineseText", KVD_PROBE_CHINESE, KVD_PROBE_CHINESE, false},
    {"DifferentText", KVD_PROBE_SAME, KVD_PROBE_OTHER, true},
    {"TrailingBlank", KVD_PROBE_SAME, KVD_PROBE_BLANK, true},
    {"LetterCase", KVD_PROBE_CASE, KVD_PROBE_SAME, true},
    {"MissingController", nullptr, KVD_PROBE_SAME, true},
    {"MissingWizard", KVD_PROBE_SAME, nullptr, true},
    {"NoBlock", KVD_PROBE_SAME, KVD_PROBE_NONE, true},
    {"OtherLanguageTable", KVD_PROBE_ENGLISH, KVD_PROBE_SAME, true},
    {"NotAnElfFile", kScript, KVD_PROBE_SAME, true},
};

// Names each instance after its case, so a failure reads as
// Recorder/SuiteVersionsTest.ComparesTheFileVersionTexts/NoBlock.
INSTANTIATE_TEST_SUITE_P(Recorder, SuiteVersionsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SuiteVersionsFileTest, SiblingsWithExeAreNotLookedFor) {
    testsupport::TempDir folder;
    Place(folder, KVD_PROBE_SAME, "Morvell.exe");
    Place(folder, KVD_PROBE_SAME, "Kestrin.exe");
    // With only the .exe names present, the result is a mismatch, as when both files are missing.
    EXPECT_TRUE(recorder::CheckSuiteVersions(folder.path()));
}

}  // namespace
