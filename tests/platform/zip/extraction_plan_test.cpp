// Member names and the plan of an extraction: what is refused before
// anything is written, where each member goes and with which mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text_error.h"
#include "platform/zip/extraction_plan.h"
#include "platform/zip/member_path.h"

namespace {

using namespace platform::zip;

// One name and what ParseMemberName must make of it: the parts, joined with "/", give the expected
// path and their count the depth. An empty list means the name must be refused, so an accepted
// name with no parts (the root) cannot be listed here and is checked on its own below.
struct NameCase {
    std::string name;
    std::vector<std::string> parts;  // empty: refused
    bool folder = false;
};

// Puts "/" only between parts: {"a", "b", "c.txt"} gives "a/b/c.txt", and no parts give "".
std::string Joined(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

// "d/d/.../d" with `levels` parts.
std::string Levels(size_t levels) {
    // Starts with one "d" and adds "/d" for each further level, so Levels(3) is "d/d/d"; Levels(0)
    // and Levels(1) both give "d".
    std::string name = "d";
    for (size_t i = 1; i < levels; ++i) name += "/d";
    return name;
}

TEST(MemberPathTest, NamesBecomeRelativePathsOrAreRefused) {
    // Backslashes count as separators, repeated separators and "." parts drop out, and a trailing
    // separator makes a folder. ".." as a whole part, a leading separator, a drive prefix, an
    // empty name, a part of 256 characters and one level too many are refused. ".." inside a part
    // and a colon after the first part are kept.
    const std::vector<NameCase> cases = {
        {"index.htm", {"index.htm"}},
        {"a/b/c.txt", {"a", "b", "c.txt"}},
        {"a\\b\\c.txt", {"a", "b", "c.txt"}},
        {"a//./b/", {"a", "b"}, true},
        {"sub\\", {"sub"}, true},
        {"x/C:y", {"x", "C:y"}},
        {"..x/y..", {"..x", "y.."}},
        {"./" + Levels(kMaxMemberDepth) + "/./", std::vector<std::string>(kMaxMemberDepth, "d"), true},
        {"../x", {}},
        {"a/../../x", {}},
        {"a/..", {}},
        {"a\\..\\x", {}},
        {"/tmp/x", {}},
        {"\\x", {}},
        {"\\\\server\\share\\x", {}},
        {"C:\\x", {}},
        {"c:x", {}},
        {"", {}},
        {"/", {}},
        {std::string(256, 'n'), {}},
        {std::string(2048, 'a') + "/" + std::string(2048, 'b'), {}},
        {Levels(kMaxMemberDepth + 1), {}},
    };
    for (const NameCase& c : cases) {
        std::string reason;
        const auto path = ParseMemberName(c.name, reason);
        if (c.parts.empty()) {
            EXPECT_FALSE(path) << c.name;
            // A refusal must also fill in the reason, not just return an empty result.
            EXPECT_FALSE(reason.empty()) << c.name;
        } else {
            ASSERT_TRUE(path) << c.name << ": " << reason;
            EXPECT_EQ(path->path, Joined(c.parts)) << c.name;
            EXPECT_EQ(path->depth, c.parts.size()) << c.name;
            EXPECT_EQ(path->folder, c.folder) << c.name;
        }
    }
    std::string reason;
    // 255 characters in one part are accepted while 256 are refused in the table, so 255 is the
    // longest part allowed.
    EXPECT_TRUE(ParseMemberName(std::string(255, 'n'), reason));
    // The root itself, as archivers that archive "." write it: no parts.
    // Whether such a name may be a file is the plan's question.
    for (const std::string root : {"./", ".\\", "."}) {
        const auto path = ParseMemberName(root, reason);
        ASSERT_TRUE(path) << root;
        EXPECT_TRUE(path->path.empty()) << root;
        EXPECT_EQ(path->depth, 0u) << root;
        EXPECT_EQ(path->folder, root != ".") << root;
    }
}

// The static counter gives every member made in the process a new, increasing index, across all
// tests. A nonzero unixMode marks the host as Unix and puts the mode in the top 16 bits of the
// external attributes (0100644 becomes 0100644 << 16). Zero leaves the host and attributes at
// their defaults.
ZipMember Member(std::string name, uint32_t unixMode = 0, uint64_t size = 10) {
    static uint64_t next = 0;
    ZipMember member;
    member.index = next++;
    member.name = std::move(name);
    member.size = size;
    if (unixMode != 0) {
        member.hostSystem = kHostUnix;
        member.externalAttributes = unixMode << 16;
    }
    return member;
}

TEST(ExtractionPlanTest, RefusesTheWholeArchiveForAnyBadMember) {
    // Each list must make Select throw a TextError whose text contains the reason, even when the
    // bad member follows good ones. The file types come from the mode's type bits, and "TEMP.ZIP"
    // is refused as reserved just as "temp.zip" is. "./" with "." asks for the root as both a
    // folder and a file.
    const std::vector<std::pair<std::vector<ZipMember>, std::string>> cases = {
        {{Member("ok.htm"), Member("../x")}, "\"..\""},
        {{Member("ok.htm"), Member("link", 0120777)}, "symbolic link"},
        {{Member("dev", 0020644)}, "not a file"},
        {{Member("blk", 0060644)}, "not a file"},
        {{Member("fifo", 0010644)}, "not a file"},
        {{Member("sock", 0140644)}, "not a file"},
        {{Member("a"), Member("a/b")}, "a file and a folder"},
        {{Member("a/b"), Member("a")}, "a file and a folder"},
        {{Member("a/"), Member("a")}, "a file and a folder"},
        {{Member("d", 0040755), Member("d")}, "a file and a folder"},
        {{Member("temp.zip")}, "reserved"},
        {{Member("temp.zip/x.lng")}, "reserved"},
        {{Member("TEMP.ZIP"), Member("temp.zip/")}, "reserved"},
        {{Member("./"), Member(".")}, "an empty name"},
        {{Member(Levels(kMaxMemberDepth + 1) + "/")}, "levels"},
    };
    UnzipOptions options;
    options.reservedNames = {"temp.zip"};
    for (const auto& [members, reason] : cases) {
        try {
            // ADD_FAILURE is reached only if Select returns instead of throwing.
            ExtractionPlan(members).Select(options);
            ADD_FAILURE() << members.back().name << " was not refused";
        } catch (const platform::TextError& error) {
            EXPECT_NE(error.text().find(reason), std::string::npos) << error.text();
        }
    }
    // The flat layout refuses the same archive: its other members still count.
    options.fileMask = "*.lng";
    options.recreateFolders = false;
    EXPECT_THROW(ExtractionPlan({Member("x.lng"), Member("../x")}).Select(options), platform::TextError);
}

TEST(ExtractionPlanTest, LaysOutFoldersAndSelectedFilesWithTheirModes) {
    ZipMember dosReadOnly = Member("ro.htm");
    // There is no Unix mode here, so the attributes are set directly, and the plan reads this
    // value as read-only (0444 below).
    dosReadOnly.externalAttributes = 0x21;
    const std::vector<ZipMember> members = {
        Member("pages\\"),       Member("pages\\a.htm", 0100644), Member("Lang/Zh.LNG", 0104755),
        Member("x.lng", 0101600), Member("same", 0100000),        dosReadOnly,
        Member("d", 0042777),    Member("en.lng/"),         Member("./"),
        Member(".", 0040755),
    };
    const ExtractionPlan plan(members);
    const auto name = [&](const Extraction::Write& write) { return std::string(plan.Name(*write.entry)); };
    const std::vector<Extraction::Write> all = plan.Select(UnzipOptions{}).writes;
    // Ten members give eight writes because "./" and "." both name the root. Writes keep the
    // members' order.
    ASSERT_EQ(all.size(), 8u) << "the root's own entries passed over";
    EXPECT_TRUE(all[0].entry->folder);
    EXPECT_EQ(all[0].path, "pages");
    EXPECT_EQ(name(all[1]), "pages/a.htm");
    EXPECT_EQ(all[1].entry->mode, 0644u);
    EXPECT_EQ(all[2].path, "Lang/Zh.LNG");
    EXPECT_EQ(all[2].entry->mode, 0755u);  // set-user-id dropped
    EXPECT_EQ(all[3].entry->mode, 0600u);  // sticky dropped
    EXPECT_EQ(all[4].entry->mode, 0644u);  // no permission bits stored
    EXPECT_EQ(all[5].entry->mode, 0444u);  // read-only on the desktop platform
    EXPECT_TRUE(all[6].entry->folder);
    // "d" has the folder type bits, so it becomes a folder whose size is 0, although Member gives
    // every member a size of 10.
    EXPECT_EQ(all[6].entry->size, 0u);

    UnzipOptions languages;
    languages.fileMask = "*.lng";
    languages.recreateFolders = false;
    const std::vector<Extraction::Write> flat = plan.Select(languages).writes;
    ASSERT_EQ(flat.size(), 2u);  // the folder "en.lng/" is no file
    EXPECT_EQ(name(flat[0]), "Lang/Zh.LNG");
    // In the flat layout the written path keeps only the last part, while the plan's Name still
    // gives the full member name.
    EXPECT_EQ(flat[0].path, "Zh.LNG");
    EXPECT_EQ(flat[1].path, "x.lng");
}

// Every folder an extraction makes counts once, whether a member names it
// or only lies below it; the flat layout makes none.
TEST(ExtractionPlanTest, CountsEveryFolderTheExtractionMakes) {
    struct FolderCase {
        std::vector<std::string> names;
        uint64_t folders;
        UnzipOptions options = {};
    };
    UnzipOptions languages;
    languages.fileMask = "*.lng";
    UnzipOptions flat = languages;
    flat.recreateFolders = false;
    const std::vector<FolderCase> cases = {
        {{"index.htm"}, 0},
        {{"a/", "a/x", "a\\y"}, 1},
        {{"a/b/c/x"}, 3},
        {{"a/b/c/"}, 3},
        {{"a/b/x", "a/c/y", "a/b/z", "a/b/"}, 3},
        {{"a/b/x", "a/b/x", "a!/x", "a/b!/x"}, 4},  // "a", "a/b", "a!", "a/b!"
        {{"x/" + Levels(kMaxMemberDepth - 1), "y/" + Levels(kMaxMemberDepth - 1)}, 2 * (kMaxMemberDepth - 1)},
        {{"a/b/x.lng", "c/d/y.htm", "c/e/"}, 4, languages},  // "c/d" holds nothing selected
        {{"a/b/x.lng", "c/"}, 0, flat},
    };
    for (const FolderCase& c : cases) {
        std::vector<ZipMember> members;
        for (const std::string& name : c.names) members.push_back(Member(name));
        EXPECT_EQ(ExtractionPlan(members).Select(c.options).folders, c.folders) << ::testing::PrintToString(c.names);
    }
}

}  // namespace
