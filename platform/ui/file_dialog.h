#pragma once
// File dialogs: the platform's open and save dialogs. On a display the
// dialog is a modal window of the ui (the folder's sub-folders and the
// files its filter lets through, a name field, a type line); headless it
// prints "file dialog: <title>" to stderr and is cancelled. While a
// FileDialogInterceptor lives, dialogs go to it instead, on every back
// end.
//
// Whatever chooses the name, the dialog's rules apply to it: a relative
// name is taken in the dialog's folder, the default extension goes onto a
// name without one, and a save dialog with OFN_OVERWRITEPROMPT asks
// (through MessageBox) before an existing file is named.
//
// Threads: the owner's thread (the dialog runs that thread's messages).

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace platform::ui {

inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;  // accepted; files here have no read-only box

struct FileDialogRequest {
    Window owner = Window::None;  // disabled while the dialog runs
    bool save = false;            // a save dialog ("另存为"), else an open one ("打开")
    std::string defaultExtension;  // without the dot
    // Pairs of a description and its patterns (";" between patterns), all
    // ended by "|", the list by one more: "WMV file(*.wmv)|*.wmv||". The
    // first pair is used; none lets every file through.
    std::string filter;
    std::uint32_t flags = 0;
    std::string folder;  // where the dialog opens; empty: the working folder
};

// The chosen file's path, or nothing when the dialog is cancelled.
std::optional<std::string> GetFileName(const FileDialogRequest& request);

// The name as the dialog's rules make it (see above): the path, or nothing
// when an overwrite was refused.
std::optional<std::string> CompleteFileName(const FileDialogRequest& request, const std::string& folder,
                                            const std::string& typed);

// The first pair of the filter: its description and its patterns.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // none: every file
    bool Matches(const std::string& fileName) const;  // case ignored
};
FileFilter FirstFilter(const std::string& filter);

// Takes every file dialog of the process while it lives (tests); the
// newest interceptor wins. Its answer is the name a user would type or
// pick, or nothing for Cancel.
class FileDialogInterceptor {
public:
    using Answer = std::function<std::optional<std::string>(const FileDialogRequest&)>;

    explicit FileDialogInterceptor(Answer answer);
    ~FileDialogInterceptor();
    FileDialogInterceptor(const FileDialogInterceptor&) = delete;
    FileDialogInterceptor& operator=(const FileDialogInterceptor&) = delete;

    std::vector<FileDialogRequest> Requests() const;
    std::optional<std::string> Take(const FileDialogRequest& request);

private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<FileDialogRequest> requests_;
};

}  // namespace platform::ui
