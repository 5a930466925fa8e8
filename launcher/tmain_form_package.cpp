// TMainForm's package half: finding the archive in the launcher's own
// program file, unpacking it and showing the progress.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "launcher/brannock_consts.h"
#include "launcher/courseware_package.h"
#include "launcher/package_archive.h"
#include "launcher/tapp_str.h"
#include "launcher/tmain_form.h"
#include "launcher/tprogress_form.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/text_error.h"
#include "platform/zip/unzipper.h"
#include "qnutils/folder_entries.h"
#include "qnutils/text_case.h"
#include "qnutils/tqn_strfn.h"
#include "qnutils/tqn_sysfn.h"

namespace launcher {
namespace {

using platform::FileDescriptor;

constexpr const char* kArchiveName = "temp.zip";
constexpr const char* kLanguageMask = "*.lng";
constexpr int kFolderAttempts = 16;

// A folder of our own: mkdir must make it, so a name that exists already
// (a clash of GUIDs, or a name planted in a shared temporary folder) is
// never taken over; another GUID is tried instead.
std::string MakeExtractionFolder() {
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        const std::string folder = qnutils::TQNSysfn::TempDir() + qnutils::TQNStrfn::NewGuidString() + "/";
        if (mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) throw platform::TextError("cannot make " + folder + ": " + std::strerror(errno));
    }
    throw platform::TextError("cannot make an extraction folder in " + qnutils::TQNSysfn::TempDir());
}

// The language file a folder search would give first. A Linux listing has
// no order, so the first is the first by name, case ignored.
std::string FirstLanguageFile(const std::string& folder) {
    const FileDescriptor folderFd = OpenPackageFolder(folder);
    std::vector<std::string> names;
    for (const std::string& name : qnutils::FolderEntries(folderFd.Get())) {
        if (fnmatch(kLanguageMask, name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
    }
    if (names.empty()) return {};
    return *std::min_element(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string upperA = qnutils::UpperCase(a);
        const std::string upperB = qnutils::UpperCase(b);
        return upperA != upperB ? upperA < upperB : a < b;
    });
}

}  // namespace

bool TMainForm::IsPackedExe() {
    zipOffset_ = 0;
    package_ = std::make_unique<CoursewarePackage>(ProgramFile);
    if (!package_->IsPacked()) {
        package_.reset();
        return false;
    }
    zipOffset_ = package_->ZipOffset();
    return true;
}

std::string TMainForm::ExtractLanguageFile() {
    if (!package_) throw platform::TextError("no courseware package");
    tempDir_ = MakeExtractionFolder();
    tempZipPath_ = tempDir_ + kArchiveName;
    try {
        {
            const FileDescriptor folderFd = OpenPackageFolder(tempDir_);
            FileDescriptor archive(
                openat(folderFd.Get(), kArchiveName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!archive.Valid()) throw platform::TextError("cannot create " + tempZipPath_ + ": " + std::strerror(errno));
            package_->CopyArchive(archive.Get());
            if (!archive.Close()) throw platform::TextError("cannot write " + tempZipPath_ + ": " + std::strerror(errno));
        }
        package_.reset();

        // Listed and checked once, for this extraction and the whole one.
        archive_ = std::make_unique<PackageArchive>(tempDir_, kArchiveName);
        platform::zip::UnzipOptions options;
        options.fileMask = kLanguageMask;
        options.recreateFolders = false;
        options.reservedNames = {kArchiveName};
        platform::zip::Unzipper unzipper;
        archive_->Unzip(unzipper, options);
    } catch (...) {
        archive_.reset();
        unlink(tempZipPath_.c_str());
        throw;
    }
    return tempDir_ + FirstLanguageFile(tempDir_);
}

std::string TMainForm::UnzipCourseware() {
    platform::zip::Unzipper unzipper;
    unzipper.OnStartFile = [this](uint64_t index, const std::string& name, bool& skip) {
        UnzipStartFile(index, name, skip);
    };
    unzipper.OnFilePercentDone = [this](int32_t percent) { UnzipFilePercentDone(percent); };
    unzipper.OnTotalPercentDone = [this](int32_t percent) { UnzipTotalPercentDone(percent); };
    platform::zip::UnzipOptions options;
    options.reservedNames = {kArchiveName};
    // Ended or failed, the progress window goes and so do the archive's
    // listing and plan, and its copy.
    const auto finish = [this] {
        archive_.reset();
        TProgressForm::HideProgress();
        unlink(tempZipPath_.c_str());
    };
    try {
        if (!archive_) throw platform::TextError("no courseware archive");
        archive_->Unzip(unzipper, options);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return tempDir_ + "index.htm";
}

void TMainForm::UnzipStartFile(uint64_t, const std::string& name, bool&) {
    currentFileName_ = name.substr(name.rfind('/') + 1);
    UpdateProgress();
}

void TMainForm::UnzipFilePercentDone(int32_t percent) {
    filePercent_ = percent;
    UpdateProgress();
}

// The stored total shows at the next refresh, which the other two events
// bring.
void TMainForm::UnzipTotalPercentDone(int32_t percent) { totalPercent_ = percent; }

void TMainForm::UpdateProgress() {
    const TAppStr& texts = AppStr();
    // A translated pattern is text, never a printf format: only its first
    // "%s" is replaced, by hand.
    const std::string part = qnutils::TQNStrfn::StringReplace(texts.UnZippingPartFmt(), "%s", currentFileName_, {});
    TProgressForm::ShowProgress(texts.UnZippingTotal(), totalPercent_, 100, part, filePercent_, 100);
}

}  // namespace launcher
