#pragma once
// TQNTranslator: the launcher's language file in memory (TTntMemIniFile),
// applied to forms and string tables by walking their published
// properties, and their texts written back.
//
// A form's section (named after its class, see SectionName) holds "Font"
// and one key per translatable text: the form's own properties by name,
// then each owned component's as "<component>.<property>" ("lblTotal.Caption"),
// object properties that hold a component nested the same way
// ("ActiveControl.Caption"); a list view's column captions come before its
// properties, as "<list view's name>.Colums<index>.Caption". A table's
// section holds its text properties by
// name. Keys and values are escaped with TQNStrfn::EscapeIniText; one space
// at either end of a value is stored as "#32".
//
// Files are written whole (see UpdateFile) and never while ReadOnly is set.
// An existing file that cannot be read, or is larger than 16 MiB, leaves the
// translator on an empty file that it never writes; the reason goes to the
// debug output. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/persistent.h"
#include "qnutils/tnt_mem_ini_file.h"

namespace platform::forms {
class TComponent;
class TFont;
class TWinControl;
}  // namespace platform::forms

namespace qnutils {

class TQNTranslator : public platform::forms::Persistent {
public:
    // Opens `fileName` (see SetFileName); read-only, without module name.
    explicit TQNTranslator(std::string_view fileName);
    // Writes the file when the translator is writable.
    ~TQNTranslator() override;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& FileName() const { return fileName_; }
    // Drops the file in memory (unwritten changes too) and reads the named
    // one, or starts empty when the name is empty or names no file. Reads
    // [Language] Name (default "Default") and RightToLeft, and writes them
    // back together with [Common] 0=0. ReadOnly is left as it is.
    void SetFileName(std::string_view fileName);
    const std::string& LanguageName() const { return languageName_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // [Language] RightToLeft read as an integer, not zero; nothing applies it.
    bool RightToLeft() const { return rightToLeft_; }
    // Prefixes section names with the program's file name and ".".
    bool UseModuleName() const { return useModuleName_; }
    void SetUseModuleName(bool useModuleName) { useModuleName_ = useModuleName; }

    // Applies the form's (or frame's) section, then its "Font" when it is a
    // valid font value.
    void LoadForm(platform::forms::TWinControl& form);
    // Unless read-only or the file has no write permission: replaces the
    // form's section with its current texts and writes the file. Errors are
    // swallowed.
    void SaveForm(platform::forms::TWinControl& form);
    // The table's text properties from its section; null does nothing.
    void LoadStrings(platform::forms::Persistent* table);
    // Unless read-only: replaces the table's section with its current texts
    // (in memory only). Null does nothing.
    void SaveStrings(platform::forms::Persistent* table);
    // Unless read-only, without a name, refused or write-protected (an
    // existing file without any write permission): creates the file's
    // folder when missing and replaces the file with the one in memory (a
    // temporary file renamed over it, permissions kept). Failures are
    // swallowed.
    void UpdateFile();

    // The unescaped value and true when the key exists (also when empty);
    // false and `value` := the key otherwise.
    bool ReadValue(std::string_view section, std::string_view key, std::string& value) const;
    bool ReadCommonValue(std::string_view key, std::string& value) const;
    // Stores the escaped pair in memory; nothing when read-only.
    void WriteValue(std::string_view section, std::string_view key, std::string_view value);
    std::string SectionName(const platform::forms::Persistent& object) const;

    // Six ";"-separated fields: name, colour, height, pitch, size, styles.
    static std::string FontToString(const platform::forms::TFont& font);
    // False, and the font perhaps partly set, for anything but six fields
    // that all convert, with a height and a size (in pixels at 96 dpi)
    // within kMaxFontPixels either way.
    static bool StringToFont(std::string_view text, platform::forms::TFont& font);
    static bool IsSkippedProperty(std::string_view name);
    static bool IsSkippedComponent(const platform::forms::Persistent& component);

    // The writing and reading walks from `component` under `path`.
    void SaveComponentProps(platform::forms::Persistent* component, std::string_view section, std::string_view path);
    void LoadComponentProps(platform::forms::Persistent* component, std::string_view section, std::string_view path);

    // The file in memory.
    const TTntMemIniFile& File() const { return *file_; }

private:
    std::string fileName_;
    std::string languageName_;
    std::unique_ptr<TTntMemIniFile> file_;
    bool readOnly_ = true;
    bool rightToLeft_ = false;
    bool useModuleName_ = false;
    // The named file exists but could not be read: never write over it.
    bool refused_ = false;
};

}  // namespace qnutils
