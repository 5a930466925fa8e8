/*
 * Loads a type library from a file's ELF section and serves it through a reference-counted
 * TableTypeLib. ReadImage extracts and parses the section. LoadRegTypeLib first finds the file
 * through the registry, then checks that it holds the LIBID and version asked for. Serve hands the
 * parsed image to a heap LoadedTypeLib, whose TableTypeLib deletes it when it is last released.
 */
#include "platform/com/load_type_lib.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/registry_view.h"
#include "platform/com/table_type_lib.h"
#include "platform/com/type_library_file.h"
#include "platform/version/elf_section.h"

namespace platform::com {
namespace {

// A type library read from a file and served by a counted TableTypeLib,
// which ends this object at its last release.
class LoadedTypeLib {
public:
    explicit LoadedTypeLib(std::unique_ptr<TypeLibraryImage> image)
        : image_(std::move(image)), library_(image_->Library(), [this] { delete this; }) {}
    LoadedTypeLib(const LoadedTypeLib&) = delete;
    LoadedTypeLib& operator=(const LoadedTypeLib&) = delete;

    ITypeLib* Library() { return &library_; }

private:
    // The destructor is private, so the object ends only through the deleter's delete this; it
    // must therefore be made with new, as Serve does.
    ~LoadedTypeLib() = default;

    // Declared first: the library's tables point into it.
    std::unique_ptr<TypeLibraryImage> image_;
    TableTypeLib library_;
};

std::string Hex(uint32_t value) {
    char text[16];
    // Lowercase hex without leading zeros: major 1, minor 0 and locale 0x409 give "1.0" and "409".
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The absolute path registered for the library at that version and locale.
std::optional<std::filesystem::path> RegisteredFile(const RegistryView& view, const GUID& libid, uint16_t major,
                                                    uint16_t minor, LCID locale) {
    const std::string key =
        "TypeLib\\" + ToString(libid) + "\\" + Hex(major) + "." + Hex(minor) + "\\" + Hex(locale) + "\\win32";
    // Asks for the key's default value, which has the empty name.
    const std::optional<std::string> text = view.QueryValue(key, "");
    if (!text) return std::nullopt;
    std::filesystem::path file(*text);
    // A relative path counts as no registration.
    if (!file.is_absolute()) return std::nullopt;
    return file;
}

// The library in a file's type-library section.
HRESULT ReadImage(const std::filesystem::path& path, std::unique_ptr<TypeLibraryImage>& image) {
    std::vector<uint8_t> bytes;
    // Every result other than Found maps to TYPE_E_CANTLOADLIBRARY.
    if (version::ReadElfSection(path, type_library_file::kResourceSection, type_library_file::kMaxFileSize, bytes) !=
        version::ElfSectionResult::Found) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    image = TypeLibraryImage::Parse(bytes);
    return image ? S_OK : TYPE_E_INVDATAREAD;
}

// Ownership passes to the new object's TableTypeLib, whose last release deletes it.
ITypeLib* Serve(std::unique_ptr<TypeLibraryImage> image) { return (new LoadedTypeLib(std::move(image)))->Library(); }

}  // namespace

HRESULT LoadTypeLib(const std::filesystem::path& path, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    std::unique_ptr<TypeLibraryImage> image;
    if (const HRESULT hr = ReadImage(path, image); Failed(hr)) return hr;
    *library = Serve(std::move(image));
    return S_OK;
}

HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID locale, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    const RegistryView view = RegistryView::Load();
    std::optional<std::filesystem::path> file = RegisteredFile(view, libid, major, minor, locale);
    // Locale 0x409 tries "...\409\win32" and then "...\0\win32"; locale 0 is tried only once.
    if (!file && locale != 0) file = RegisteredFile(view, libid, major, minor, 0);
    if (!file) return TYPE_E_LIBNOTREGISTERED;

    std::unique_ptr<TypeLibraryImage> image;
    if (const HRESULT hr = ReadImage(*file, image); Failed(hr)) return hr;
    // The registered file must hold the library asked for.
    const TypeLibrary& read = image->Library();
    // On a mismatch, `image` is freed on return and nothing is served.
    if (read.libid != libid || read.majorVersion != major || read.minorVersion != minor) {
        return TYPE_E_LIBNOTREGISTERED;
    }
    *library = Serve(std::move(image));
    return S_OK;
}

}  // namespace platform::com
