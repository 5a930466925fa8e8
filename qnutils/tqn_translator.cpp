/*
 * Translates forms and string tables through a language file that is held in memory as an INI
 * file. SetFileName loads the file; the Load operations copy values into objects, and the Save
 * operations replace an object's section with its current values. Keys and values pass through
 * EscapeIniText and UnescapeIniText, so line breaks and "=" survive the INI format. Only
 * UpdateFile writes to disk, called by SaveForm and by the destructor. It is skipped when ReadOnly
 * is set, when the file is write-protected, or when the file could not be read.
 */
#include "qnutils/tqn_translator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/debug_output.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/program_folder.h"
#include "platform/base/replace_file.h"
#include "platform/forms/enum_info.h"
#include "platform/forms/property_builders.h"
#include "platform/forms/tfont.h"
#include "platform/forms/twin_control.h"
#include "qnutils/qn_sys_utils.h"
#include "qnutils/text_property.h"
#include "qnutils/tqn_strfn.h"
#include "qnutils/tqn_sysfn.h"

namespace qnutils {

using platform::forms::ClassInfo;
using platform::forms::Persistent;
using platform::forms::PropKind;

namespace {

// Told apart from any real value, so that a missing key is not taken for
// an empty one.
constexpr std::string_view kMissing = "{D03A1A62-0918-4665-B4EA-74DD195F0712}";
// The limit is checked twice: against the size stat reports before reading, and against the bytes
// actually read, since a file may grow while it is read.
constexpr int64_t kLargestFile = 16 * 1024 * 1024;

// Missing leaves an empty file in memory that may later be written; Refused sets refused_, so the
// file is never written.
enum class ReadResult { Missing, Read, Refused };

// The file's bytes, or why they were not read. A name that is a folder
// counts as no file, as it always did.
ReadResult ReadLanguageFile(const std::string& path, std::string& bytes, std::string& reason) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        reason = std::strerror(errno);
        return ReadResult::Refused;
    }
    // A folder under that name gives the same empty file in memory as a missing file.
    if (S_ISDIR(info.st_mode)) return ReadResult::Missing;
    // Not blocking on a FIFO: only a regular file is read.
    platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // O_NONBLOCK lets the open return at once on a FIFO. The fstat of the opened descriptor, not
    // the earlier stat, decides whether it is a regular file, so an entry swapped in between the
    // two calls is still checked.
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) {
        reason = std::strerror(errno);
        return ReadResult::Refused;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return ReadResult::Refused;
    }
    if (info.st_size > kLargestFile) {
        reason = "larger than 16 MiB";
        return ReadResult::Refused;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error refuses the whole file rather
        // than keeping part of it.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return ReadResult::Refused;
        }
        if (n == 0) return ReadResult::Read;
        bytes.append(buffer, static_cast<size_t>(n));
        if (static_cast<int64_t>(bytes.size()) > kLargestFile) {
            reason = "larger than 16 MiB";
            return ReadResult::Refused;
        }
    }
}

// The read-only attribute: an existing file without any write permission,
// whoever runs us (root could write it all the same).
bool IsWriteProtected(const std::string& path) {
    struct stat info {};
    // 0222 covers the owner, group and other write bits; any one of them set counts as writable.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

}  // namespace

TQNTranslator::TQNTranslator(std::string_view fileName) { SetFileName(fileName); }

// Changes reach disk here unless ReadOnly is set; UpdateFile itself skips a refused or
// write-protected file.
TQNTranslator::~TQNTranslator() {
    if (!readOnly_) UpdateFile();
}

const ClassInfo& TQNTranslator::StaticClassInfo() {
    using platform::forms::AccessorProperty;
    using platform::forms::ReadOnlyProperty;
    // Built once, on the first call. FileName, ReadOnly and UseModuleName can be set through
    // persistence; LanguageName and RightToLeft can only be read.
    static const ClassInfo info(
        "TQNTranslator", &Persistent::StaticClassInfo(),
        {
            AccessorProperty<TQNTranslator>(
                "FileName", PropKind::WideString, &TQNTranslator::FileName,
                [](TQNTranslator& translator, const std::string& name) { translator.SetFileName(name); }),
            ReadOnlyProperty<TQNTranslator>("LanguageName", PropKind::WideString, &TQNTranslator::LanguageName),
            AccessorProperty<TQNTranslator>("ReadOnly", PropKind::Enumeration, &TQNTranslator::ReadOnly,
                                            &TQNTranslator::SetReadOnly, &platform::forms::kBooleanNames),
            ReadOnlyProperty<TQNTranslator>("RightToLeft", PropKind::Enumeration, &TQNTranslator::RightToLeft,
                                            &platform::forms::kBooleanNames),
            AccessorProperty<TQNTranslator>("UseModuleName", PropKind::Enumeration, &TQNTranslator::UseModuleName,
                                            &TQNTranslator::SetUseModuleName, &platform::forms::kBooleanNames),
        });
    return info;
}

void TQNTranslator::SetFileName(std::string_view fileName) {
    fileName_ = fileName;
    // Each call starts from a fresh, empty file, so values from a previous file never mix in.
    // refused_ is cleared for the new name.
    file_ = std::make_unique<TTntMemIniFile>();
    refused_ = false;
    if (!fileName_.empty()) {
        std::string bytes;
        std::string reason;
        switch (ReadLanguageFile(fileName_, bytes, reason)) {
            case ReadResult::Read: file_->LoadFromBytes(bytes); break;
            case ReadResult::Missing: break;
            case ReadResult::Refused:
                // Writing now would replace a file we never saw with an
                // empty one.
                refused_ = true;
                platform::DebugOutput("translator: " + fileName_ + " is not used and will not be written: " + reason);
                break;
        }
    }
    // A missing file gets the defaults: Name "Default" and RightToLeft 0. Any nonzero integer
    // counts as right to left.
    languageName_ = file_->ReadString("Language", "Name", "Default");
    rightToLeft_ = file_->ReadInteger("Language", "RightToLeft", 0) != 0;
    // Writing the values back makes these keys, and the Common section, present in every file that
    // gets saved, a new one included.
    file_->WriteString("Language", "Name", languageName_);
    file_->WriteString("Language", "RightToLeft", rightToLeft_ ? "1" : "0");
    file_->WriteString("Common", "0", "0");
}

void TQNTranslator::LoadForm(platform::forms::TWinControl& form) {
    const std::string section = SectionName(form);
    LoadComponentProps(&form, section, "");
    std::string fontText;
    // A missing Font key leaves the form's font untouched, and so does a text that StringToFont
    // cannot parse.
    if (!ReadValue(section, "Font", fontText)) return;
    platform::forms::TFont font;
    if (StringToFont(fontText, font)) form.Font().Assign(font);
}

void TQNTranslator::SaveForm(platform::forms::TWinControl& form) {
    // Checked before anything changes, so for a protected file the copy in memory also stays as it
    // was loaded.
    if (readOnly_ || IsWriteProtected(fileName_)) return;
    try {
        const std::string section = SectionName(form);
        // The section is erased and rewritten, so keys the form no longer produces disappear from
        // it.
        file_->EraseSection(section);
        WriteValue(section, "Font", FontToString(form.Font()));
        SaveComponentProps(&form, section, "");
        UpdateFile();
    } catch (...) {
        // The form's destruction goes on whatever happened here.
    }
}

void TQNTranslator::LoadStrings(Persistent* table) {
    if (table == nullptr) return;
    const std::string section = SectionName(*table);
    for (const platform::forms::PropInfo* property : table->GetClassInfo().SortedProperties()) {
        // Only text properties with a setter take part, the same test SaveStrings uses, so
        // whatever is saved can be loaded back.
        if (!IsTextProperty(property->Kind()) || !property->HasSetter()) continue;
        std::string value;
        // A missing key leaves the property unchanged; the key name that ReadValue returns in that
        // case is not used here.
        if (ReadValue(section, property->Name(), value)) SetWideStrPropByName(*table, property->Name(), value);
    }
}

void TQNTranslator::SaveStrings(Persistent* table) {
    if (readOnly_ || table == nullptr) return;
    const std::string section = SectionName(*table);
    // Unlike SaveForm, this changes only the file in memory; the change reaches disk on the next
    // UpdateFile, at the latest on destruction.
    file_->EraseSection(section);
    for (const platform::forms::PropInfo* property : table->GetClassInfo().SortedProperties()) {
        if (IsTextProperty(property->Kind()) && property->HasSetter()) {
            WriteValue(section, property->Name(), TextPropertyValue(*property, *table));
        }
    }
}

void TQNTranslator::UpdateFile() {
    if (readOnly_ || fileName_.empty() || refused_) return;
    if (IsWriteProtected(fileName_)) {
        // The file's read-only attribute made this write fail; replacing
        // the file by a rename would get past it.
        platform::DebugOutput("translator: " + fileName_ + " is read-only");
        return;
    }
    try {
        TQNSysfn::ForceFileDir(fileName_);
        // The result of ReplaceFileContents is only logged, and errno is read right after it for
        // the message.
        if (!platform::ReplaceFileContents(fileName_, file_->SaveToBytes())) {
            platform::DebugOutput("translator: cannot write " + fileName_ + ": " + std::strerror(errno));
        }
    } catch (...) {
        // Writing is best effort; the file in memory stays as it is.
    }
}

bool TQNTranslator::ReadValue(std::string_view section, std::string_view key, std::string& value) const {
    // The key is escaped the same way WriteValue escapes it, so a key containing "=" or a line
    // break still finds its entry.
    const std::string read =
        TQNStrfn::UnescapeIniText(file_->ReadString(section, TQNStrfn::EscapeIniText(key), kMissing));
    // The kMissing default tells a missing key apart from a stored empty value. A missing key
    // yields the key itself, so key "OK" gives the value "OK" and the result false.
    if (read == kMissing) {
        value = key;
        return false;
    }
    value = read;
    return true;
}

bool TQNTranslator::ReadCommonValue(std::string_view key, std::string& value) const {
    return ReadValue("Common", key, value);
}

void TQNTranslator::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
    if (readOnly_) return;
    std::string escaped = TQNStrfn::EscapeIniText(value);
    // The file trims its values, so a space at either end is kept as "#32".
    // It goes in after escaping, which would otherwise guard its "#".
    if (!escaped.empty() && escaped.front() == ' ') escaped.replace(0, 1, "#32");
    if (!escaped.empty() && escaped.back() == ' ') escaped.replace(escaped.size() - 1, 1, "#32");
    file_->WriteString(section, TQNStrfn::EscapeIniText(key), escaped);
}

std::string TQNTranslator::SectionName(const Persistent& object) const {
    // With UseModuleName set, the section name is prefixed by the program file's name, as in
    // "prog.TMainForm", so the same class in different programs gets separate sections.
    if (!useModuleName_) return object.ClassName();
    return platform::ProgramPath().filename().string() + "." + object.ClassName();
}

}  // namespace qnutils
