/*
 * Chooses the translator's language file. FindLanguageDir tries the folder named by
 * ../Languages/Language.ini relative to the program's folder and falls back to the program's
 * folder. SelectLanguageFile compares the result with the program's folder by device and inode,
 * then picks either a read-only file beside the program or a writable one in the language folder.
 */
#include "launcher/common_consts.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/base/program_folder.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tnt_mem_ini_file.h"
#include "qnutils/tqn_strfn.h"
#include "qnutils/tqn_translator.h"

namespace launcher {
namespace {

std::string WithTrailingSlash(std::string folder) {
    // Appends "/" only when it is missing, so later joins never double or drop a separator.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string ReadLanguagePath(const std::filesystem::path& selectionFile) {
    std::ifstream in(selectionFile, std::ios::binary);
    // A file that cannot be opened gives an empty path, which FindLanguageDir treats as no
    // selection.
    if (!in) return std::string();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qnutils::TTntMemIniFile file;
    file.LoadFromBytes(bytes);
    return file.ReadString("Language", "LanguagePath", "");
}

bool SameFolder(const std::string& a, const std::string& b) {
    // stat follows links, so paths that reach the same folder by different routes compare equal.
    // If either stat fails, the result is false.
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::string FindLanguageDir(const std::filesystem::path& programPath) {
    const std::string programFolder = WithTrailingSlash(programPath.parent_path().string());
    const std::filesystem::path selectionFile =
        (std::filesystem::path(programFolder) / ".." / "Languages" / "Language.ini").lexically_normal();
    std::error_code error;
    if (!std::filesystem::is_regular_file(selectionFile, error)) return programFolder;
    std::string languagePath = ReadLanguagePath(selectionFile);
    // Written on the original platform: backslashes separate folders. An
    // absolute path was appended to the selection file's folder there and
    // so never named one; it names none here either.
    for (char& c : languagePath) {
        if (c == '\\') c = '/';
    }
    if (languagePath.empty() || languagePath.front() == '/') return programFolder;
    // For example, LanguagePath "Lang\Chinese" becomes "/opt/app/Languages/Lang/Chinese" and is
    // used only when that folder exists.
    const std::string candidate = WithTrailingSlash(selectionFile.parent_path().string()) + languagePath;
    return std::filesystem::is_directory(candidate, error) ? candidate : programFolder;
}

std::string FindLanguageDir() { return FindLanguageDir(platform::ProgramPath()); }

void SelectLanguageFile(const std::filesystem::path& programPath) {
    qnutils::TQNTranslator* translator = qnutils::GlobalTranslator();
    if (translator == nullptr) return;
    const std::string folder = FindLanguageDir(programPath);
    if (SameFolder(folder, programPath.parent_path().string())) {
        std::filesystem::path file = programPath;
        // replace_extension changes only the last extension: "/opt/app/bin/brannock" becomes
        // "/opt/app/bin/brannock.lng".
        file.replace_extension(".lng");
        translator->SetFileName(file.string());
        translator->SetReadOnly(true);
        return;
    }
    translator->SetFileName(WithTrailingSlash(folder) + qnutils::TQNStrfn::ExtractFileBaseName(programPath.string()) +
                            ".lng");
    translator->SetReadOnly(false);
}

void SelectLanguageFile() { SelectLanguageFile(platform::ProgramPath()); }

}  // namespace launcher
