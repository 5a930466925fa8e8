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
    ~LoadedTypeLib() = default;

    // Declared first: the library's tables point into it.
    std::unique_ptr<TypeLibraryImage> image_;
    TableTypeLib library_;
};

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The absolute path registered for the library at that version and locale.
std::optional<std::filesystem::path> RegisteredFile(const RegistryView& view, const GUID& libid, uint16_t major,
                                                    uint16_t minor, LCID locale) {
    const std::string key =
        "TypeLib\\" + ToString(libid) + "\\" + Hex(major) + "." + Hex(minor) + "\\" + Hex(locale) + "\\win32";
    const std::optional<std::string> text = view.QueryValue(key, "");
    if (!text) return std::nullopt;
    std::filesystem::path file(*text);
    if (!file.is_absolute()) return std::nullopt;
    return file;
}

}  // namespace

HRESULT LoadTypeLib(const std::filesystem::path& path, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    std::vector<uint8_t> bytes;
    if (version::ReadElfSection(path, type_library_file::kResourceSection, type_library_file::kMaxFileSize, bytes) !=
        version::ElfSectionResult::Found) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    std::unique_ptr<TypeLibraryImage> image = TypeLibraryImage::Parse(bytes);
    if (!image) return TYPE_E_INVDATAREAD;
    *library = (new LoadedTypeLib(std::move(image)))->Library();
    return S_OK;
}

HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID locale, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    const RegistryView view = RegistryView::Load();
    std::optional<std::filesystem::path> file = RegisteredFile(view, libid, major, minor, locale);
    if (!file && locale != 0) file = RegisteredFile(view, libid, major, minor, 0);
    if (!file) return TYPE_E_LIBNOTREGISTERED;

    ITypeLib* loaded = nullptr;
    if (const HRESULT hr = LoadTypeLib(*file, &loaded); Failed(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    loaded->GetLibAttr(&attributes);
    const bool same = attributes->guid == libid && attributes->wMajorVerNum == major &&
                      attributes->wMinorVerNum == minor;
    loaded->ReleaseTLibAttr(attributes);
    if (!same) {
        loaded->Release();
        return TYPE_E_LIBNOTREGISTERED;
    }
    *library = loaded;
    return S_OK;
}

}  // namespace platform::com
