// A whole courseware package of any bytes, through what the launcher does
// with its own program file: the trailer check, the copy of the archive,
// opening and listing it, the checks of every member and the extraction,
// here into memory. Refusals (platform::TextError) are expected answers;
// whatever is extracted must stay within the sizes the archive declares,
// and every folder made within the folders the room check counted.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/courseware_package.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/text_error.h"
#include "platform/zip/unzip_target.h"
#include "platform/zip/unzipper.h"
#include "platform/zip/zip_archive.h"

namespace {

using platform::FileDescriptor;

// Every file goes into one in-memory file, emptied for each member.
class MemoryTarget : public platform::zip::UnzipTarget {
public:
    MemoryTarget() : file_(memfd_create("member", MFD_CLOEXEC)) {}
    // A small file system, as a full $TMPDIR would be: what an archive
    // declares is written in memory here, and its folders are counted.
    void CheckRoom(const platform::zip::Extraction& extraction) override {
        if (extraction.folders > kFolders) throw platform::TextError("no room for the folders");
        uint64_t bytes = 0;
        for (const auto& write : extraction.writes) {
            if (write.entry->size > kRoom - bytes) throw platform::TextError("no room");
            bytes += write.entry->size;
        }
        folders_ = extraction.folders;
    }
    // Every folder made, and every folder of a file's path, must have been
    // counted.
    void MakeFolder(std::string_view path) override { Made(path); }
    FileDescriptor CreateFile(std::string_view path, uint32_t mode) override {
        if ((mode & ~0777u) != 0 || (mode & 0400) == 0) std::abort();
        const size_t slash = path.rfind('/');
        if (slash != std::string_view::npos) Made(path.substr(0, slash));
        CheckParts(path);
        if (ftruncate(file_.Get(), 0) != 0 || lseek(file_.Get(), 0, SEEK_SET) != 0) std::abort();
        return FileDescriptor(dup(file_.Get()));
    }
    int Fd() const { return file_.Get(); }

private:
    static constexpr uint64_t kRoom = 64u << 20;
    static constexpr uint64_t kFolders = 100000;

    static void CheckParts(std::string_view path) {
        for (size_t start = 0; start <= path.size();) {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            if (part.empty() || part == "." || part == "..") std::abort();
            start = end + 1;
        }
    }
    // Notes the folder and those above it.
    void Made(std::string_view folder) {
        CheckParts(folder);
        for (size_t end = 0; end != std::string_view::npos;) {
            end = folder.find('/', end + 1);
            made_.emplace(folder.substr(0, end));
        }
        if (made_.size() > folders_) std::abort();
    }

    FileDescriptor file_;
    uint64_t folders_ = 0;
    std::set<std::string> made_;
};

FileDescriptor MemoryFile(const uint8_t* data, size_t size) {
    FileDescriptor file(memfd_create("package", MFD_CLOEXEC));
    if (!platform::WriteAll(file.Get(), std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FileDescriptor packageFile = MemoryFile(data, size);
    try {
        launcher::CoursewarePackage package("/proc/self/fd/" + std::to_string(packageFile.Get()));
        if (!package.IsPacked()) return 0;
        const FileDescriptor copy(memfd_create("temp.zip", MFD_CLOEXEC));
        package.CopyArchive(copy.Get());
        struct stat status {};
        fstat(copy.Get(), &status);
        if (status.st_size != static_cast<off_t>(size) - 7 - package.ZipOffset()) std::abort();

        platform::zip::ZipArchive archive(copy.Get());
        // One plan for both extractions, as the launcher makes them.
        const platform::zip::ExtractionPlan plan(archive.Members());
        platform::zip::UnzipOptions languages;
        languages.fileMask = "*.lng";
        languages.recreateFolders = false;
        languages.reservedNames = {"temp.zip"};
        MemoryTarget languageTarget;
        platform::zip::Unzipper().Unzip(archive, plan, languageTarget, languages);

        MemoryTarget target;
        platform::zip::Unzipper unzipper;
        uint64_t expected = 0;
        unzipper.OnStartFile = [&](uint64_t index, const std::string& name, bool&) {
            if (index >= archive.Members().size() || name.empty()) std::abort();
            expected = archive.Members()[index].size;
        };
        int32_t lastPercent = -1;
        unzipper.OnTotalPercentDone = [&](int32_t percent) {
            if (percent < lastPercent || percent > 100) std::abort();
            lastPercent = percent;
        };
        platform::zip::UnzipOptions options;
        options.reservedNames = {"temp.zip"};
        unzipper.OnFilePercentDone = [&](int32_t percent) {
            if (percent < 0 || percent > 100) std::abort();
            struct stat member {};
            fstat(target.Fd(), &member);
            if (static_cast<uint64_t>(member.st_size) > expected) std::abort();
        };
        unzipper.Unzip(archive, plan, target, options);
    } catch (const platform::TextError&) {
    }
    return 0;
}
