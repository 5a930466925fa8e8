#pragma once
// TMainForm: the launcher's only window, borderless over the desktop's
// work area and filled by the embedded browser showing the courseware's
// start page.
//
// Start-up (FormCreate, run as OnCreate): when the launcher's own program
// file is a courseware package it is unpacked, the language files first so
// that the window's texts come from the package's own, then the whole
// courseware behind the progress window; the window takes the work area;
// the player control is created once and released, and when that fails
// its installer runs and is waited for; the start page is chosen and
// OpenTimer started. 100 ms later OpenTimerTimer opens the page, or shows
// KJFileNotExists and ends the loop when it is no regular file.
//
// Closing: a page's request to close the window (one of the five known
// prompts, case ignored) asks ConfirmExit, unless the question is open
// already (the browser answers such a request itself) or Yes was given
// already; Yes navigates to "about:blank" at the next tmClose tick, and a
// completed "about:blank" of the main frame calls Cleanup at the tick
// after, or kBlankWaitMs after the navigation was asked for, whichever
// comes first (a page that never yields never lets "about:blank" load).
// FormClose (any close of the window, and SIGTERM, SIGINT and SIGHUP
// through CloseSignals) calls Cleanup too. Cleanup removes the
// folder this run unpacked and ends every process of the launcher's
// program file name of this user, the launcher last, with exit code 0;
// should the launcher not be among them, the loop ends instead. A lost
// display ends the process at once (exit code 1, the forms back end's
// doing), after the application's OnDisplayLost has removed the folder.
//
// The package half (tmain_form_package.cpp): the program file is read
// through /proc/self/exe, so a launcher renamed or replaced while it runs
// still reads itself. The extraction folder is TQNSysfn::TempDir() + a new
// GUID in registry form + "/", made 0700 and new for every run; the
// archive is copied into "temp.zip" in it, which is opened, listed and
// checked once (PackageArchive) for both extractions, then let go and
// deleted when the extraction ends, whether it succeeded or not. A damaged
// or refused package throws platform::TextError, which ends the start-up.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "launcher/launcher_environment.h"
#include "platform/forms/tembedded_wb.h"
#include "qnutils/tbase_form.h"

namespace platform::forms {
class TApplicationEvents;
class TTimer;
}  // namespace platform::forms

namespace launcher {

// How long the closing sequence waits for "about:blank" (on the tick clock).
inline constexpr uint32_t kBlankWaitMs = 3000;

class CloseSignals;
class CoursewarePackage;
class PackageArchive;

class TMainForm : public qnutils::TBaseForm {
public:
    explicit TMainForm(platform::forms::TComponent* owner,
                       LauncherEnvironment environment = LauncherEnvironment::Real());
    ~TMainForm() override;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // The components, in the order of the design.
    platform::forms::TApplicationEvents* AE = nullptr;
    platform::forms::TTimer* tmClose = nullptr;
    platform::forms::TEmbeddedWB* WB = nullptr;
    platform::forms::TTimer* OpenTimer = nullptr;

    void FormCreate(platform::forms::Persistent& sender);
    void OpenTimerTimer(platform::forms::Persistent& sender);
    platform::com::HRESULT WBShowMessage(platform::forms::Persistent& sender,
                                         const platform::web::MessageRequest& request, int32_t& result);
    void tmCloseTimer(platform::forms::Persistent& sender);
    void WBNavigateComplete2(platform::forms::Persistent& sender, const std::string& url);
    void Cleanup();
    void FormClose(platform::forms::Persistent& sender);
    void AEException(platform::forms::Persistent& sender, const std::exception_ptr& error);

    // Whether the program file ends in a package's trailer; on true the
    // ZIP offset is set and the file stays open for the copy.
    bool IsPackedExe();
    // Makes the extraction folder, copies the archive into temp.zip there,
    // opens and checks it, and extracts every "*.lng" member (case
    // ignored) flat into the folder.
    // The result is the folder + the first language file by name (case
    // ignored), or the folder itself when there is none.
    std::string ExtractLanguageFile();
    // Extracts the whole archive into the folder with its paths, showing
    // the progress window, then hides it and deletes temp.zip. The result
    // is the folder + "index.htm", whether it exists or not.
    std::string UnzipCourseware();

    // The unzipper's events, and the refresh of the progress window.
    void UnzipStartFile(uint64_t index, const std::string& name, bool& skip);
    void UnzipFilePercentDone(int32_t percent);
    void UnzipTotalPercentDone(int32_t percent);
    void UpdateProgress();

    // The file IsPackedExe reads; the environment's program file unless
    // changed first.
    std::string ProgramFile;

    bool Packed() const { return packed_; }
    const std::string& StartPage() const { return startPage_; }
    const std::string& TempDir() const { return tempDir_; }
    const std::string& TempZipPath() const { return tempZipPath_; }
    int32_t ZipOffset() const { return zipOffset_; }

private:
    void TestPlayerControl();
    void RemoveUnpackedFolder();

    LauncherEnvironment environment_;
    std::unique_ptr<CloseSignals> closeSignals_;

    std::string startPage_;
    bool blankReached_ = false;
    bool packed_ = false;
    bool closeRequested_ = false;
    bool closing_ = false;  // Yes was answered
    // Tick of the navigation to "about:blank", while it is awaited.
    std::optional<uint32_t> blankAskedAt_;

    std::string tempDir_;
    std::string currentFileName_;
    int32_t filePercent_ = 0;
    int32_t totalPercent_ = 0;
    int32_t zipOffset_ = 0;
    std::string tempZipPath_;
    std::unique_ptr<CoursewarePackage> package_;
    std::unique_ptr<PackageArchive> archive_;  // from the copy to the extraction's end
};

}  // namespace launcher
