#pragma once
// TMainForm: the launcher's only window. Its start-up (FormCreate, run as
// OnCreate) finds out whether the launcher's own program file is a
// courseware package and, when it is, unpacks it: the language files
// first, so that the window's texts come from the package's own, then the
// whole courseware behind the progress window.
//
// The package half (tmain_form_package.cpp): the program file is read
// through /proc/self/exe (ProgramFile), so a launcher renamed or replaced
// while it runs still reads itself. The extraction folder is
// TQNSysfn::TempDir() + a new GUID in registry form + "/", made 0700 and
// new for every run; the archive is copied into "temp.zip" in it, which is
// deleted when the extraction ends, whether it succeeded or not. A damaged
// or refused package throws platform::TextError, which ends the start-up.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "qnutils/tbase_form.h"

namespace launcher {

class CoursewarePackage;

class TMainForm : public qnutils::TBaseForm {
public:
    explicit TMainForm(platform::forms::TComponent* owner);
    ~TMainForm() override;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    void FormCreate(platform::forms::Persistent& sender);

    // Whether the program file ends in a package's trailer; on true the
    // ZIP offset is set and the file stays open for the copy.
    bool IsPackedExe();
    // Makes the extraction folder, copies the archive into temp.zip there
    // and extracts every "*.lng" member (case ignored) flat into the folder.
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

    // The file IsPackedExe reads; the running program unless changed first.
    std::string ProgramFile = "/proc/self/exe";

    bool Packed() const { return packed_; }
    const std::string& StartPage() const { return startPage_; }
    const std::string& TempDir() const { return tempDir_; }
    const std::string& TempZipPath() const { return tempZipPath_; }
    int32_t ZipOffset() const { return zipOffset_; }

private:
    std::string startPage_;
    bool packed_ = false;

    std::string tempDir_;
    std::string currentFileName_;
    int32_t filePercent_ = 0;
    int32_t totalPercent_ = 0;
    int32_t zipOffset_ = 0;
    std::string tempZipPath_;
    std::unique_ptr<CoursewarePackage> package_;
};

}  // namespace launcher
