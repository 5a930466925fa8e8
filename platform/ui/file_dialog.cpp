/*
 * Chooses file names for open and save dialogs by sending each request to an interceptor, the
 * headless stub or the windowed dialog. It also parses the filter string and applies the naming
 * rules that every route shares.
 */
#include "platform/ui/file_dialog.h"

#include <fnmatch.h>

#include <cstdio>
#include <filesystem>

#include "platform/ui/file_dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/screen.h"

namespace platform::ui {

namespace fs = std::filesystem;

FileFilter FirstFilter(const std::string& filter) {
    FileFilter first;
    const std::size_t bar = filter.find('|');
    // No bar, or one at the start, gives an empty filter, which matches every file.
    if (bar == std::string::npos || bar == 0) return first;
    first.description = filter.substr(0, bar);
    const std::size_t end = filter.find('|', bar + 1);
    const std::string patterns = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
    // Splits on ';' and drops empty pieces: "*.wmv;;*.asf" gives *.wmv and *.asf. The loop ends
    // when start passes one beyond the end.
    for (std::size_t start = 0; start <= patterns.size();) {
        const std::size_t semicolon = std::min(patterns.find(';', start), patterns.size());
        if (semicolon > start) first.patterns.push_back(patterns.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    return first;
}

bool FileFilter::Matches(const std::string& fileName) const {
    if (patterns.empty()) return true;
    for (const std::string& pattern : patterns) {
        // *.* is taken as every file, including names with no dot; other patterns go to fnmatch
        // with case folded.
        if (pattern == "*.*" || fnmatch(pattern.c_str(), fileName.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

std::optional<std::string> CompleteFileName(const FileDialogRequest& request, const std::string& folder,
                                            const std::string& typed) {
    // An absolute name replaces the folder.
    fs::path path = fs::path(folder) / typed;
    // Only a name with no extension gets the default: with wmv, clip becomes clip.wmv, but
    // clip.tar stays as it is.
    if (!request.defaultExtension.empty() && !path.has_extension()) path += "." + request.defaultExtension;
    std::error_code error;
    // A failed existence check counts as not existing, so no question is asked.
    if (request.save && (request.flags & OFN_OVERWRITEPROMPT) != 0 && fs::exists(path, error)) {
        const std::string question = path.filename().string() + " 已存在。\n要替换它吗？";
        // No is the default button; any answer but Yes refuses the name.
        if (MessageBox(request.owner, question, "另存为", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
            return std::nullopt;
        }
    }
    return path.string();
}

std::optional<std::string> GetFileName(const FileDialogRequest& request) {
    // The outer optional says whether an interceptor took the request, the inner one whether it
    // gave a name or cancelled.
    if (const std::optional<std::optional<std::string>> answer = InterceptFileDialog(request)) {
        if (!*answer) return std::nullopt;
        std::error_code error;
        // With no folder in the request the working folder is used; an error reading it is
        // ignored.
        const std::string folder = request.folder.empty() ? fs::current_path(error).string() : request.folder;
        return CompleteFileName(request, folder, **answer);
    }
    if (ActiveBackend() == Backend::Headless) {
        std::fprintf(stderr, "file dialog: %s\n", request.save ? "另存为" : "打开");
        return std::nullopt;
    }
    return RunFileDialogWindow(request);
}

}  // namespace platform::ui
