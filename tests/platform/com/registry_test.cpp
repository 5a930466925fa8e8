// The component registry: the two hive files, their text, reads of the user
// hive over the machine hive, transactions (failing whole, refused on a
// broken hive, serialised between processes) and ProgID lookup.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/com/class_registry.h"
#include "platform/com/hive_text.h"
#include "platform/com/registry.h"
#include "platform/com/registry_names.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::com;

// kControlKey and kControl spell the same GUID; tests compare the key text with
// ToString(kControl).
const std::string kControlKey = "CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}";
const CLSID kControl{0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};
const CLSID kDummy{0x335C7B84, 0x7665, 0x4172, {0x8E, 0x9B, 0x68, 0xA3, 0x4C, 0x64, 0x53, 0x45}};

// A registration shaped like the control's: a replaced class key, values
// and empty keys.
RegistryEdit ControlRegistration(const std::string& module) {
    // The DeleteTree before the values makes each apply replace the class key whole; CreateKey
    // keeps CLSID even where it would be left empty. Returned by value so callers chain more steps
    // onto it.
    RegistryEdit edit;
    edit.CreateKey("CLSID")
        .DeleteTree(kControlKey)
        .SetValue(kControlKey, "", "KVDPlayerCtrl Class")
        .SetValue(kControlKey + "\\InprocServer32", "", module)
        .SetValue(kControlKey + "\\InprocServer32", "ThreadingModel", "Apartment")
        .CreateKey(kControlKey + "\\Programmable")
        .SetValue("Pellorin.KVDPlayerCtrl\\CLSID", "", ToString(kControl));
    return edit;
}

class RegistryTest : public ::testing::Test {
protected:
    // HivePath and every read or write below follow kRegistryVariable, so each test gets its own
    // temporary root.
    void SetUp() override { ::setenv(kRegistryVariable, root_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv(kRegistryVariable); }

    // Reads the hive file byte for byte, as written.
    std::string HiveText(RegistryScope scope) { return testsupport::ReadFileBytes(HivePath(scope)); }
    void WriteHive(RegistryScope scope, const std::string& text) {
        // Writes raw text past ApplyRegistryEdit, to plant hives it would never produce.
        std::filesystem::create_directories(HivePath(scope).parent_path());
        std::ofstream(HivePath(scope), std::ios::binary) << text;
    }

    testsupport::TempDir root_;
};

TEST_F(RegistryTest, RoundTripInEachHive) {
    EXPECT_EQ(HivePath(RegistryScope::User), root_ / "user" / "classes");
    EXPECT_EQ(HivePath(RegistryScope::Machine), root_ / "machine" / "classes");
    for (const RegistryScope scope : {RegistryScope::User, RegistryScope::Machine}) {
        const std::string module = scope == RegistryScope::User ? "/home/u/libpellorin.so" : "/usr/lib/libpellorin.so";
        ASSERT_EQ(ApplyRegistryEdit(scope, ControlRegistration(module)), S_OK);
        // The same registration again changes nothing and writes nothing.
        EXPECT_EQ(ApplyRegistryEdit(scope, ControlRegistration(module)), S_FALSE);
    }
    // The text: the header line, then one section per key in name order, CLSID's own included,
    // with @ for the default value and quoted names for the rest.
    EXPECT_EQ(HiveText(RegistryScope::Machine),
              "KVD registry 1\n"
              "[CLSID]\n"
              "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}]\n"
              "@=\"KVDPlayerCtrl Class\"\n"
              "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\InprocServer32]\n"
              "@=\"/usr/lib/libpellorin.so\"\n"
              "\"ThreadingModel\"=\"Apartment\"\n"
              "[CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\Programmable]\n"
              "[Pellorin.KVDPlayerCtrl]\n"
              "[Pellorin.KVDPlayerCtrl\\CLSID]\n"
              "@=\"{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\"\n");
    const RegistryKey machine = LoadHive(RegistryScope::Machine);
    // Find takes the path as separate names; the key's values come back with the default first.
    EXPECT_EQ(machine.Find({"CLSID", "{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}", "InprocServer32"})->Values(),
              (std::vector<std::pair<std::string, std::string>>{{"", "/usr/lib/libpellorin.so"},
                                                                {"ThreadingModel", "Apartment"}}));
    // The user hive wins over the machine hive, which holds its own path for the same class.
    EXPECT_EQ(FindInprocServer(kControl), std::filesystem::path("/home/u/libpellorin.so"));
    // Nothing but the hives and their locks is left in the root.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root_.path()).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"machine/classes", "machine/classes.lock", "user/classes",
                                               "user/classes.lock"}));
}

TEST_F(RegistryTest, UserKeyShadowsMachineKeyWhole) {
    // The machine hive gets the control and the dummy class; the user hive then gets the control's
    // InprocServer32 through RegisterInprocServer.
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::Machine, ControlRegistration("/usr/lib/libpellorin.so")
                                                             .SetValue("CLSID\\" + ToString(kDummy) + "\\InprocServer32",
                                                                       "", "/usr/lib/libpellorin.so")),
              S_OK);
    ASSERT_EQ(RegisterInprocServer(kControl, "/home/u/libpellorin.so"), S_OK);
    const RegistryView view = RegistryView::Load();
    EXPECT_EQ(view.QueryValue(kControlKey + "\\InprocServer32", ""), "/home/u/libpellorin.so");
    // The user's key is taken whole: the machine's value beside it is hidden.
    EXPECT_EQ(view.QueryValue(kControlKey + "\\InprocServer32", "ThreadingModel"), std::nullopt);
    // So is the class key the user's registration made on its way, though
    // it holds no values; keys the user hive lacks come from the machine's.
    EXPECT_EQ(view.QueryValue(kControlKey, ""), std::nullopt);
    EXPECT_NE(view.OpenKey(kControlKey + "\\Programmable"), nullptr);
    EXPECT_EQ(FindInprocServer(kDummy), std::filesystem::path("/usr/lib/libpellorin.so"));
    // Subkeys merge both hives, each name once though both hold the control's key.
    EXPECT_EQ(view.Subkeys("CLSID"),
              (std::vector<std::string>{ToString(kDummy), "{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}"}));
    // Under the shadowed key the subkeys still merge: Programmable comes from the machine hive
    // while its values stay hidden.
    EXPECT_EQ(view.Subkeys(kControlKey), (std::vector<std::string>{"InprocServer32", "Programmable"}));
    // Unregistering the user's class uncovers the machine's.
    EXPECT_EQ(UnregisterServer(kControl), S_OK);
    EXPECT_EQ(FindInprocServer(kControl), std::filesystem::path("/usr/lib/libpellorin.so"));
}

TEST_F(RegistryTest, NamesCompareWithoutAsciiCase) {
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().SetValue("Pellorin.Thing\\CLSID", "Name", "a")),
              S_OK);
    // A different case of the same key and value name, so "b" overwrites "a".
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().SetValue("PELLORIN.thing\\clsid", "NAME", "b")),
              S_OK);
    const RegistryView view = RegistryView::Load();
    EXPECT_EQ(view.QueryValue("pellorin.THING\\Clsid", "name"), "b");
    // The first spelling stays.
    EXPECT_EQ(view.Subkeys(""), std::vector<std::string>{"Pellorin.Thing"});
    EXPECT_EQ(view.OpenKey("Pellorin.Thing\\CLSID")->Values()[0].first, "Name");
    // Only ASCII letters fold.
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().CreateKey("Ärger")), S_OK);
    const RegistryView after = RegistryView::Load();
    EXPECT_EQ(after.OpenKey("ärger"), nullptr);
    EXPECT_NE(after.OpenKey("Ärger"), nullptr);
}

TEST_F(RegistryTest, DeleteTreeTakesTheKeyAndEverythingBelow) {
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User, ControlRegistration("/opt/libpellorin.so")), S_OK);
    ASSERT_EQ(RegisterInprocServer(kDummy, "/opt/libpellorin.so"), S_OK);
    // The path in lower case still finds the key; its subkeys go with it, while the dummy class
    // and the ProgID key stay.
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().DeleteTree("clsid\\{bf478ce6-5492-4bd1-8dc7-c4e5b56aa39c}")),
              S_OK);
    const RegistryView view = RegistryView::Load();
    EXPECT_EQ(view.OpenKey(kControlKey + "\\InprocServer32"), nullptr);
    EXPECT_EQ(view.OpenKey(kControlKey), nullptr);
    EXPECT_EQ(view.Subkeys("CLSID"), std::vector<std::string>{ToString(kDummy)});
    EXPECT_NE(view.OpenKey("Pellorin.KVDPlayerCtrl"), nullptr);
    // With the key already gone the edit changes nothing, so S_FALSE, and UnregisterServer agrees.
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().DeleteTree(kControlKey)), S_FALSE);
    EXPECT_EQ(UnregisterServer(kControl), S_FALSE);
    // The empty value name is the default value.
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().DeleteValue("Pellorin.KVDPlayerCtrl\\CLSID", "")),
              S_OK);
    EXPECT_EQ(RegistryView::Load().QueryValue("Pellorin.KVDPlayerCtrl\\CLSID", ""), std::nullopt);
}

TEST_F(RegistryTest, DeleteKeyIfEmptyKeepsAKeyThatStillHoldsSomething) {
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User,
                                RegistryEdit().CreateKey("TypeLib\\{A}\\1.0").SetValue("Other", "", "text")),
              S_OK);
    // DeleteKeyIfEmpty sees the earlier steps of the same edit: {A} is empty once 1.0 is gone,
    // then TypeLib; Other keeps its value and stays, and a missing key is no error.
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit()
                                                         .DeleteTree("TypeLib\\{A}\\1.0")
                                                         .DeleteKeyIfEmpty("TypeLib\\{A}")
                                                         .DeleteKeyIfEmpty("TypeLib")
                                                         .DeleteKeyIfEmpty("Other")
                                                         .DeleteKeyIfEmpty("Missing")),
              S_OK);
    const RegistryView view = RegistryView::Load();
    EXPECT_EQ(view.OpenKey("TypeLib"), nullptr) << "emptied by the edit itself";
    EXPECT_NE(view.OpenKey("Other"), nullptr) << "it holds a value";
}

TEST_F(RegistryTest, InvalidEditsWriteNothing) {
    // Each edit is refused whole with E_INVALIDARG. The last has a valid first step and still
    // writes nothing, because DeleteTree on the root is refused.
    const std::vector<RegistryEdit> edits = {
        RegistryEdit().SetValue("", "x", "root holds no values"),
        RegistryEdit().SetValue("A\\\\B", "", "empty name"),
        RegistryEdit().SetValue("A\\", "", "trailing separator"),
        RegistryEdit().CreateKey("A\tB"),
        RegistryEdit().CreateKey(std::string(kMaxKeyNameBytes + 1, 'k')),
        RegistryEdit().SetValue("A", "", std::string(kMaxValueTextBytes + 1, 'v')),
        RegistryEdit().SetValue("A", std::string(kMaxValueNameBytes + 1, 'n'), ""),
        RegistryEdit().SetValue("A", "", "\xC3"),
        RegistryEdit().SetValue("Fine", "", "first").DeleteTree(""),
    };
    for (const RegistryEdit& edit : edits) EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, edit), E_INVALIDARG);
    std::string deep = "K";
    // "K" plus kMaxKeyDepth more components: one level past the bound.
    for (size_t i = 1; i <= kMaxKeyDepth; ++i) deep += "\\K";
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().CreateKey(deep)), E_INVALIDARG);
    // No refused edit created the hive file.
    EXPECT_FALSE(std::filesystem::exists(HivePath(RegistryScope::User)));
}

TEST_F(RegistryTest, ProgIdToClass) {
    // The control's ProgID resolves through its CurVer, the .1 ProgID, to kControl; the other
    // ProgIDs try a CurVer or CLSID that is missing, broken or points further.
    ASSERT_EQ(ApplyRegistryEdit(
                  RegistryScope::Machine,
                  RegistryEdit()
                      .SetValue("Pellorin.KVDPlayerCtrl.1\\CLSID", "", ToString(kControl))
                      .SetValue("Pellorin.KVDPlayerCtrl\\CLSID", "", ToString(kDummy))  // CurVer wins over it
                      .SetValue("Pellorin.KVDPlayerCtrl\\CurVer", "", "Pellorin.KVDPlayerCtrl.1")
                      .SetValue("Plain\\CLSID", "", ToString(kDummy))
                      .SetValue("Lost\\CLSID", "", ToString(kDummy))
                      .SetValue("Lost\\CurVer", "", "Nowhere.1")  // falls back to its own CLSID
                      // One hop: that ProgID's own CLSID, not its CurVer's.
                      .SetValue("TwoHops\\CurVer", "", "Pellorin.KVDPlayerCtrl")
                      .SetValue("Bad\\CLSID", "", "not a guid")
                      .SetValue("Reaching\\CurVer", "", "Pellorin.KVDPlayerCtrl.1\\..")),
              S_OK);
    struct Case {
        const char* progId;
        HRESULT result;
        CLSID clsid;
    };
    // Names match without case; a ProgID with no key, a CLSID text that is not a GUID, or a name
    // that is a path gives CO_E_CLASSSTRING.
    const Case cases[] = {
        {"Pellorin.KVDPlayerCtrl", S_OK, kControl},
        {"pellorin.kvdplayerctrl.1", S_OK, kControl},
        {"Plain", S_OK, kDummy},
        {"Lost", S_OK, kDummy},
        {"TwoHops", S_OK, kDummy},
        {"Bad", CO_E_CLASSSTRING, {}},
        {"Nowhere", CO_E_CLASSSTRING, {}},
        {"Reaching", CO_E_CLASSSTRING, {}},
        {"", CO_E_CLASSSTRING, {}},
        {"Pellorin.KVDPlayerCtrl.1\\CLSID", CO_E_CLASSSTRING, {}},
    };
    for (const Case& c : cases) {
        // Preset to kControl, so each failing case is seen to clear the output to the empty CLSID.
        CLSID clsid = kControl;
        EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.result) << c.progId;
        EXPECT_EQ(clsid, c.clsid) << c.progId;
    }
    EXPECT_EQ(CLSIDFromProgID("Plain", nullptr), E_POINTER);
}

TEST_F(RegistryTest, AWriteThatFailsLeavesNothing) {
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::User, RegistryEdit().SetValue("Kept", "", "before")), S_OK);
    const std::string before = HiveText(RegistryScope::User);
    {
        // The new hive cannot be written in full: the file size limit stops
        // the write halfway through the registration.
        testsupport::FileSizeLimit limit(before.size() + 40);
        // The limit is 40 bytes past the current hive, less than this registration adds.
        EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, ControlRegistration("/opt/libpellorin.so")),
                  REGDB_E_WRITEREGDB);
    }
    // The old hive is untouched and no partial file is left beside it.
    EXPECT_EQ(HiveText(RegistryScope::User), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ / "user"), {}), 2);  // hive and lock only
    // Nor may an edit make the hive pass its bound.
    RegistryEdit huge;
    // Enough values of kMaxValueTextBytes each that their text alone reaches kMaxHiveBytes.
    for (int i = 0; i * kMaxValueTextBytes < kMaxHiveBytes; ++i) {
        huge.SetValue("Huge", std::to_string(i), std::string(kMaxValueTextBytes, 'x'));
    }
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, huge), REGDB_E_WRITEREGDB);
    EXPECT_EQ(HiveText(RegistryScope::User), before);

    // A root that is a plain file: no folder, no lock, nothing written, and
    // reads find nothing.
    const auto plain = root_ / "plain";
    // The registry root is a plain file from here on, so no hive directory can be made under it.
    std::ofstream(plain) << "not a folder";
    ::setenv(kRegistryVariable, plain.c_str(), 1);
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::User, ControlRegistration("/opt/libpellorin.so")), REGDB_E_WRITEREGDB);
    EXPECT_EQ(RegisterInprocServer(kControl, "/opt/libpellorin.so"), REGDB_E_WRITEREGDB);
    EXPECT_EQ(FindInprocServer(kControl), std::nullopt);
    EXPECT_EQ(testsupport::ReadFileBytes(plain), "not a folder");
}

TEST_F(RegistryTest, AHiveThatDoesNotParseReadsEmptyAndIsKept) {
    ASSERT_EQ(ApplyRegistryEdit(RegistryScope::Machine, ControlRegistration("/usr/lib/libpellorin.so")), S_OK);
    // An unknown header version, text with no header, a line that is not a value, and a hive past
    // kMaxHiveBytes.
    const std::vector<std::string> broken = {
        "KVD registry 2\n[CLSID]\n",
        "garbage",
        "KVD registry 1\n" + ("[" + kControlKey + "\\InprocServer32]\n@=\"/home/u/lib.so\"\nbroken line\n"),
        "KVD registry 1\n[Big]\n@=\"" + std::string(kMaxHiveBytes, 'x') + "\"\n",
    };
    for (const std::string& text : broken) {
        WriteHive(RegistryScope::User, text);
        // The machine's registration shows through the broken user hive.
        EXPECT_EQ(FindInprocServer(kControl), std::filesystem::path("/usr/lib/libpellorin.so"));
        // A broken hive loads as an empty key rather than an error.
        EXPECT_TRUE(LoadHive(RegistryScope::User) == RegistryKey());
        // Writes to it are refused, keeping its text byte for byte.
        EXPECT_EQ(RegisterInprocServer(kControl, "/home/u/lib.so"), REGDB_E_WRITEREGDB);
        EXPECT_EQ(HiveText(RegistryScope::User), text);
    }
    // Reported once per hive, however often it is read.
    platform::DebugCapture debug;
    // A fresh root, so this hive's report has not been made yet when capture starts.
    const auto other = root_ / "other";
    ::setenv(kRegistryVariable, other.c_str(), 1);
    WriteHive(RegistryScope::User, "garbage");
    for (int i = 0; i < 3; ++i) (void)FindInprocServer(kControl);
    EXPECT_EQ(debug.Lines().size(), 1u) << ::testing::PrintToString(debug.Lines());
    // An empty file is an empty hive, and writable.
    WriteHive(RegistryScope::Machine, "");
    EXPECT_EQ(ApplyRegistryEdit(RegistryScope::Machine, RegistryEdit().CreateKey("CLSID")), S_OK);
}

TEST(HiveTextTest, ParsesWhatItWritesAndRefusesTheRest) {
    RegistryKey root;
    // ApplyTo builds the tree in memory; nothing here touches files.
    RegistryEdit()
        .SetValue("Odd\\Names \"quoted\" [x]", "tab\there", "line\nbreak, \\back\\, \"quote\", 文, \x7F")
        .CreateKey("Empty")
        .ApplyTo(root);
    // value() throws if FormatHive refuses. In the text below, tab and newline are written as \x09
    // and \x0A, backslash and quote take a backslash, DEL is \x7F and non-ASCII UTF-8 stays as it
    // is; Odd gets a section of its own though no step named it alone.
    const std::string text = FormatHive(root).value();
    // Keys and values in name order, whatever order made them.
    EXPECT_EQ(text,
              "KVD registry 1\n[Empty]\n[Odd]\n[Odd\\Names \"quoted\" [x]]\n"
              "\"tab\\x09here\"=\"line\\x0Abreak, \\\\back\\\\, \\\"quote\\\", 文, \\x7F\"\n");
    EXPECT_TRUE(ParseHive(text) == root);
    // The header with no newline is a whole hive; blank lines are allowed.
    EXPECT_TRUE(ParseHive("KVD registry 1") == RegistryKey());
    EXPECT_TRUE(ParseHive("KVD registry 1\n\n[A]\n\n").has_value());

    // Also refused: CRLF, a longer version number, anything before the header, empty or
    // unterminated sections, the default written as "", stray spaces, unknown or short escapes and
    // raw control characters.
    for (const char* bad : {
             "", "KVD registry 1\r\n", "KVD registry 10\n", "\nKVD registry 1\n",
             "KVD registry 1\n@=\"\"\n",              // a value before any key
             "KVD registry 1\n[A]\n[a]\n",            // a key twice
             "KVD registry 1\n[A\\B]\n[A]\n",         // a parent after its subkey
             "KVD registry 1\n[]\n", "KVD registry 1\n[A\\]\n", "KVD registry 1\n[A\n",
             "KVD registry 1\n[A]\n\"x\"=\"1\"\n\"X\"=\"2\"\n",  // a value twice
             "KVD registry 1\n[A]\n\"\"=\"default spelled otherwise\"\n",
             "KVD registry 1\n[A]\n@=\"open\n", "KVD registry 1\n[A]\n@=\"x\" \n",
             "KVD registry 1\n[A]\n@=\"\\q\"\n", "KVD registry 1\n[A]\n@=\"\\x4\"\n",
             "KVD registry 1\n[A]\n@=\"\\xZZ\"\n", "KVD registry 1\n[A]\n@=\"raw\ttab\"\n",
             "KVD registry 1\n[A]\n@=\"\\xC3\"\n",   // not UTF-8
             "KVD registry 1\n[A]\n@ = \"spaced\"\n", "KVD registry 1\n[A]\nplain\n"}) {
        EXPECT_FALSE(ParseHive(bad).has_value()) << ::testing::PrintToString(std::string(bad));
    }
}

TEST(HiveTextTest, KeysAndValuesTogetherAreBounded) {
    std::string full = std::string(kHiveHeader) + "\n";
    // Numbered with leading zeros, so that name order is number order.
    const auto name = [](size_t i) { return std::string(5 - std::to_string(i).size(), '0') + std::to_string(i); };
    // Each section is one key and one value, so kMaxHiveEntries / 2 of them fill the bound and one
    // more key passes it.
    for (size_t i = 0; i < kMaxHiveEntries / 2; ++i) full += "[K" + name(i) + "]\n@=\"\"\n";
    const auto root = ParseHive(full);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(FormatHive(*root), full);
    RegistryKey over = *root;
    over.EnsureSubkey("One more");
    EXPECT_FALSE(FormatHive(over).has_value());
    EXPECT_FALSE(ParseHive(full + "[One more]\n").has_value());
    // Keys made on the way to a section count too.
    std::string nested = std::string(kHiveHeader) + "\n";
    // Each section makes two keys, P and C, with no values, so the count matches the one above.
    for (size_t i = 0; i < kMaxHiveEntries / 2; ++i) nested += "[P" + name(i) + "\\C]\n";
    EXPECT_TRUE(ParseHive(nested).has_value());
    EXPECT_FALSE(ParseHive(nested + "[Q\\C]\n").has_value());
}

// Two processes apply registrations at once, each of its own keys: with the
// lock, neither transaction loses what the other wrote.
TEST_F(RegistryTest, ConcurrentProcessesLoseNothing) {
    constexpr int kRounds = 50;
    std::vector<pid_t> children;
    for (const char* name : {"First", "Second"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Each child does its 50 edits and leaves with _exit, skipping the process's exit handlers
        // and destructors; the parent sees only the exit code.
        if (pid == 0) {
            for (int i = 0; i < kRounds; ++i) {
                const std::string key = std::string(name) + "." + std::to_string(i);
                // Each round replaces the shared class key and adds a ProgID of its own, so only
                // the ProgIDs show whether an edit was lost.
                const HRESULT result = ApplyRegistryEdit(
                    RegistryScope::User, ControlRegistration("/opt/" + key).SetValue(key + "\\CLSID", "", ToString(kControl)));
                if (result != S_OK) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Loaded after both children have exited, so it sees their final hive.
    const RegistryView view = RegistryView::Load();
    for (const char* name : {"First", "Second"}) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string progId = std::string(name) + "." + std::to_string(i);
            CLSID clsid{};
            EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
        }
    }
    // Root keys: CLSID and the control's ProgID key, plus 2 × 50 ProgIDs, 102 in all.
    EXPECT_EQ(view.Subkeys("").size(), 2u + 2u * kRounds);
}

}  // namespace
