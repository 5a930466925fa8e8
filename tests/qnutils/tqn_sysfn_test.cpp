/*
 * Exercises the folder helpers on the real filesystem under a temporary folder: resolving links,
 * finding the program and temporary folders, making the folders of a file path, and deleting
 * trees. The deletion tests build trees with read-only entries, links leading out of the tree,
 * nesting deeper than the allowed descriptors, and links to the root. Each then checks both what
 * is gone and what must remain. ScopedEnv sets TMPDIR for one block and restores it, so TempDir is
 * tested against a chosen value without the change reaching later tests.
 */
#include "qnutils/tqn_sysfn.h"

#include "tests/support/descriptor_limit.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using qnutils::TQNSysfn;

// Creates or truncates the file, and writes "x" by default so the file is never empty.
void WriteFile(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied before the change, and a null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The pointer from getenv may not survive a later setenv, so its text is copied into old_.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts back the value seen at construction, or removes the variable if it had none.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    // Empty when the variable did not exist at construction.
    std::optional<std::string> old_;
};

TEST(TQNSysfn, Folders) {
    testsupport::TempDir dir;
    // LongPath resolves every link, including any in the temporary folder's own path, so the
    // expected values start from the canonical form.
    const std::string canonical = fs::canonical(dir.path()).string();
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");

    // Both calls must end at "real", whether "link/.." is taken through the link or by its name.
    EXPECT_EQ(TQNSysfn::LongPath((dir / "link").string()), canonical + "/real");
    EXPECT_EQ(TQNSysfn::LongPath((dir / "link" / ".." / "link").string()), canonical + "/real");
    // Paths that do not exist, and the empty path, come back unchanged.
    EXPECT_EQ(TQNSysfn::LongPath("relative/missing"), "relative/missing");
    EXPECT_EQ(TQNSysfn::LongPath(""), "");

    // The executable's folder as /proc/self/exe resolves it, with a trailing "/".
    EXPECT_EQ(TQNSysfn::ModuleDir(), fs::canonical("/proc/self/exe").parent_path().string() + "/");
    {
        // TMPDIR is followed through the link, and the folder comes back canonical with a trailing
        // "/".
        ScopedEnv tmpdir("TMPDIR", (dir / "link").c_str());
        EXPECT_EQ(TQNSysfn::TempDir(), canonical + "/real/");
    }
    {
        // A TMPDIR naming a missing folder falls back to /tmp.
        ScopedEnv tmpdir("TMPDIR", (dir / "missing").c_str());
        EXPECT_EQ(TQNSysfn::TempDir(), fs::canonical("/tmp").string() + "/");
    }

    // Every missing folder of the folder part is made, but the file itself is not created.
    TQNSysfn::ForceFileDir((dir / "a" / "b" / "c" / "file.lng").string());
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "c" / "file.lng"));
    // The folders exist already and the name part is empty; this call has no expectation beyond
    // returning normally.
    TQNSysfn::ForceFileDir((dir / "a" / "b" / "c" / "").string());
    TQNSysfn::ForceFileDir("no-folder-part");
    EXPECT_FALSE(fs::exists("no-folder-part"));
}

// The tree holds a read-only file, a folder that can be listed but not changed, a link to a folder
// outside, a link to a file outside, and a dangling link. All of it must go while everything
// outside stays.
TEST(TQNSysfn, DeleteDirRemovesLinksButNeverEntersThem) {
    testsupport::TempDir dir;
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "inner");
    WriteFile(outside / "keep.txt");
    WriteFile(outside / "inner" / "keep2.txt");

    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "sub" / "readonly-folder");
    WriteFile(tree / "top.txt");
    WriteFile(tree / "sub" / "readonly.txt");
    fs::permissions(tree / "sub" / "readonly.txt", fs::perms::owner_read);
    WriteFile(tree / "sub" / "readonly-folder" / "inside.txt");
    // Without the owner's write bit, removing inside.txt needs the folder's mode changed first, at
    // least for a user other than root.
    fs::permissions(tree / "sub" / "readonly-folder", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(outside, tree / "sub" / "to-folder");
    fs::create_symlink(outside / "keep.txt", tree / "to-file");
    fs::create_symlink(dir / "nowhere", tree / "sub" / "dangling");

    TQNSysfn::DeleteDir(tree.string());
    // symlink_status does not follow links, so a link left at "tree" would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    // Both kept files show that neither to-folder nor to-file was followed into the outside
    // folder.
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "inner" / "keep2.txt"));

    // A link given as the folder goes as a link; a trailing "/" names the same.
    fs::create_directory_symlink(outside, dir / "given-link");
    // Only the link is removed, not the contents of the folder it points to.
    TQNSysfn::DeleteDir((dir / "given-link").string() + "/");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "given-link")));
    EXPECT_TRUE(fs::exists(outside / "inner" / "keep2.txt"));

    // "." names the folder it stands in.
    fs::create_directories(dir / "dotted" / "inner");
    // The path ends in ".", yet "inner" itself is removed and its parent kept.
    TQNSysfn::DeleteDir((dir / "dotted" / "inner" / ".").string());
    EXPECT_FALSE(fs::exists(dir / "dotted" / "inner"));
    EXPECT_TRUE(fs::exists(dir / "dotted"));

    // A plain file is no folder.
    TQNSysfn::DeleteDir((outside / "keep.txt").string());
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A missing path has no expectation beyond returning normally.
    TQNSysfn::DeleteDir((dir / "missing").string());
}

// A tree far deeper than the descriptors the process may open, made and
// removed through descriptors (its paths are longer than PATH_MAX).
TEST(TQNSysfn, DeleteDirRemovesATreeDeeperThanTheDescriptorsAtHand) {
    // Each of the 200 levels gets a read-only "file" and a subfolder "d". Every call is relative
    // to the previous level's descriptor, so no long path is ever passed.
    constexpr int kLevels = 200;
    testsupport::TempDir dir;
    fs::create_directory(dir / "deep");
    int folder = open((dir / "deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // At most two descriptors are open at once, because each level closes its parent after opening
    // the child. A failed open ends the loop and is caught by the ASSERT below.
    for (int level = 0; level < kLevels && folder >= 0; ++level) {
        close(openat(folder, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0400));
        mkdirat(folder, "d", 0700);
        const int next = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
    }
    ASSERT_GE(folder, 0);
    close(folder);
    {
        // DeleteDir runs inside this block, while the limit object exists.
        const testsupport::DescriptorLimit limit(8);
        TQNSysfn::DeleteDir((dir / "deep").string());
    }
    EXPECT_FALSE(fs::exists(dir / "deep"));
}

// "/" is tried for real, in a child confined to a fresh root (chroot, so
// only as root), where a marker file must stay; so must a link to the root,
// which is refused like the root itself rather than removed.
TEST(TQNSysfn, DeleteDirRefusesTheRoot) {
    // chroot needs root, so other users skip the test.
    if (geteuid() != 0) GTEST_SKIP() << "confining the child to a fresh root needs root";
    testsupport::TempDir dir;
    WriteFile(dir / "marker");
    fs::create_directory(dir / "folder");
    // Inside the child's new root, this link leads back to that same root.
    fs::create_directory_symlink("/", dir / "rootlink");
    // Forking confines the chroot to the child; the test process keeps its real root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 2 marks a setup failure, kept apart from a failed check (1).
        if (chroot(dir.path().c_str()) != 0 || chdir("/folder") != 0) _exit(2);
        // Each path names the root: empty, "/", "//", the root's parent (itself), "/folder/..",
        // ".." from /folder, and the link to it with and without a trailing "/".
        for (const char* path : {"", "/", "//", "/..", "/folder/..", "..", "/rootlink", "/folder/../rootlink/"}) {
            TQNSysfn::DeleteDir(path);
        }
        struct stat link {};
        // The child exits 0 only if the marker, the folder and the link itself (lstat does not
        // follow it) all remain. _exit skips the forked copy's exit handlers.
        _exit(access("/marker", F_OK) == 0 && access("/folder", F_OK) == 0 && lstat("/rootlink", &link) == 0 ? 0 : 1);
    }
    int status = 0;
    // The exit code is read only after a normal exit, and 2 is reported as a setup failure before
    // the result is checked.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "chroot failed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the root's content was deleted";
}

}  // namespace
