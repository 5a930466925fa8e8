// The file dialog on a display: a modal dialog of ui controls over the
// folder being looked at. Folders are entered with a double click (or by
// typing their name); a file is picked by a click or typed.
#include <algorithm>
#include <filesystem>

#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog_window.h"

namespace platform::ui {
namespace {

namespace fs = std::filesystem;

// Control ids for the folder line, the list and the name field; the buttons use IDOK and IDCANCEL,
// so DefDialogProc handles Enter and Esc for them.
constexpr int kFolderText = 1101;
constexpr int kList = 1120;
constexpr int kName = 1152;
// More entries than a person would scroll through are not listed.
constexpr std::size_t kMaxEntries = 10'000;
// The trailing slash matches how folder entries are named; entering it appends ../, and Show's
// normalising steps up one level.
constexpr const char* kParent = "../";

// Items are in tab order: list, name field, OK, Cancel. OK is the default push button, so Enter
// presses it.
DialogTemplate FileDialogTemplate(const FileDialogRequest& request, const std::string& filterText) {
    return DialogTemplate{
        request.save ? "另存为" : "打开",
        Size{520, 370},
        {
            {IDC_STATIC, kStaticClass, "查找范围:", 0, Rect::FromSize(12, 12, 80, 24)},
            {kFolderText, kStaticClass, "", 0, Rect::FromSize(96, 12, 412, 24)},
            {kList, kListBoxClass, "", WS_TABSTOP, Rect::FromSize(12, 44, 496, 236)},
            {IDC_STATIC, kStaticClass, "文件名:", 0, Rect::FromSize(12, 292, 80, 26)},
            {kName, kEditClass, "", WS_TABSTOP, Rect::FromSize(96, 292, 300, 26)},
            {IDOK, kButtonClass, request.save ? "保存" : "打开", BS_DEFPUSHBUTTON | WS_TABSTOP,
             Rect::FromSize(408, 292, 100, 26)},
            {IDC_STATIC, kStaticClass, "文件类型:", 0, Rect::FromSize(12, 330, 80, 26)},
            {IDC_STATIC, kStaticClass, filterText, 0, Rect::FromSize(96, 330, 300, 26)},
            {IDCANCEL, kButtonClass, "取消", WS_TABSTOP, Rect::FromSize(408, 330, 100, 26)},
        }};
}

// The dialog's state: the folder shown, what its lines stand for, and the
// answer.
class FileDialogWindow {
public:
    // request_ is a reference, so the request must outlive this object, as it does for
    // RunFileDialogWindow's temporary; if the working folder cannot be read, folder_ starts empty.
    FileDialogWindow(const FileDialogRequest& request)
        : request_(request), filter_(FirstFilter(request.filter)) {
        std::error_code error;
        folder_ = request.folder.empty() ? fs::current_path(error) : fs::path(request.folder);
    }

    std::optional<std::string> Run() {
        // A filter with no description is shown as *.
        const std::string filterText = filter_.description.empty() ? "*" : filter_.description;
        // The handler captures this; Run destroys the dialog before returning, so the handler is
        // never called after the object is gone.
        const Window dialog = CreateDialogWindow(
            FileDialogTemplate(request_, filterText), request_.owner,
            [this](Window w, std::uint32_t m, WParam wp, LParam lp) { return Handle(w, m, wp, lp); });
        if (dialog == Window::None) return std::nullopt;
        // The modal result is not needed: answer_ is set only by Accept and stays empty on Cancel
        // or close.
        RunModalDialog(dialog);
        DestroyWindow(dialog);
        return answer_;
    }

private:
    std::optional<LResult> Handle(Window dialog, std::uint32_t message, WParam wParam, LParam) {
        // Returning 0 tells CreateDialogWindow not to move the focus, which leaves it on the name
        // field.
        if (message == WM_INITDIALOG) {
            Show(dialog);
            SetFocus(GetDlgItem(dialog, kName));
            return 0;
        }
        if (message != WM_COMMAND) return std::nullopt;
        const int id = static_cast<int>(LoWord(static_cast<LParam>(wParam)));
        const unsigned code = HiWord(static_cast<LParam>(wParam));
        // Selecting a file copies its name into the name field; selecting a folder leaves the
        // field alone.
        if (id == kList && code == LBN_SELCHANGE) {
            const Entry* entry = Selected(dialog);
            if (entry != nullptr && !entry->folder) SetDlgItemText(dialog, kName, entry->name);
            return 0;
        }
        if (id == kList && code == LBN_DBLCLK) {
            const Entry* entry = Selected(dialog);
            if (entry == nullptr) return 0;
            if (entry->folder) {
                Enter(dialog, entry->name);
            } else {
                Accept(dialog, entry->name);
            }
            return 0;
        }
        // OK with an empty name enters the selected folder or does nothing. Returning 0 keeps
        // DefDialogProc from ending the dialog, so only Accept ends it with IDOK. IDCANCEL falls
        // through to DefDialogProc.
        if (id == IDOK) {
            const std::string typed = GetDlgItemText(dialog, kName);
            const Entry* entry = Selected(dialog);
            if (typed.empty()) {
                if (entry != nullptr && entry->folder) Enter(dialog, entry->name);
                return 0;
            }
            Accept(dialog, typed);
            return 0;
        }
        return std::nullopt;
    }

    struct Entry {
        std::string name;
        bool folder = false;
    };

    const Entry* Selected(Window dialog) const {
        // List indexes match entries_ because Show adds the entries in that order; any result
        // outside entries_, including a negative one after the cast, gives null.
        const auto index = static_cast<std::size_t>(SendMessage(GetDlgItem(dialog, kList), LB_GETCURSEL));
        return index < entries_.size() ? &entries_[index] : nullptr;
    }

    // Goes into the named folder: the parent (kParent), a sub-folder, or a
    // typed path (an absolute one replaces the folder). Show resolves "..".
    void Enter(Window dialog, const std::string& name) {
        // An absolute name replaces folder_ through path's /= operator.
        folder_ /= name;
        SetDlgItemText(dialog, kName, "");
        Show(dialog);
    }

    void Accept(Window dialog, const std::string& typed) {
        std::error_code error;
        // A picked or typed name that is an existing folder is entered rather than returned.
        if (fs::is_directory(folder_ / typed, error)) {
            Enter(dialog, typed);
            return;
        }
        // CompleteFileName may ask about overwriting; on a refusal answer_ is empty and the dialog
        // stays open.
        answer_ = CompleteFileName(request_, folder_.string(), typed);
        if (answer_) EndDialog(dialog, IDOK);
    }

    // Lists the folder: its parent, its sub-folders, then the files the
    // filter lets through, each group by name; hidden ones left out.
    void Show(Window dialog) {
        // Normalises, then trims a trailing separator: /home/user plus ../ gives /home/user/../,
        // which normalises to /home/ and trims to /home. The root has no relative path and is
        // kept.
        folder_ = folder_.lexically_normal();
        if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();
        SetDlgItemText(dialog, kFolderText, folder_.string());
        std::vector<Entry> folders, files;
        std::error_code error;
        // Any error, including a folder that cannot be opened, ends the listing; the entries read
        // before it are still shown.
        for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
            if (folders.size() + files.size() >= kMaxEntries) break;
            const std::string name = it->path().filename().string();
            // Names starting with a dot count as hidden.
            if (name.empty() || name.front() == '.') continue;
            std::error_code kind;
            // An entry whose kind cannot be read counts as not a folder and goes through the
            // filter.
            if (it->is_directory(kind)) {
                folders.push_back(Entry{name + "/", true});
            } else if (filter_.Matches(name)) {
                files.push_back(Entry{name, false});
            }
        }
        const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        entries_.clear();
        // Every folder but the root gets the parent entry first.
        if (folder_ != folder_.root_path()) entries_.push_back(Entry{kParent, true});
        entries_.insert(entries_.end(), folders.begin(), folders.end());
        entries_.insert(entries_.end(), files.begin(), files.end());
        const Window list = GetDlgItem(dialog, kList);
        SendMessage(list, LB_RESETCONTENT);
        for (const Entry& entry : entries_) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(&entry.name));
    }

    const FileDialogRequest& request_;
    FileFilter filter_;
    fs::path folder_;
    std::vector<Entry> entries_;
    std::optional<std::string> answer_;
};

}  // namespace

std::optional<std::string> RunFileDialogWindow(const FileDialogRequest& request) {
    return FileDialogWindow(request).Run();
}

}  // namespace platform::ui
