#include "platform/com/class_registry.h"

#include <string>

namespace platform::com {
namespace {

constexpr const char* kServerKey = "InprocServer32";

std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + ToString(clsid); }

// The ProgID's own CLSID text; none when the ProgID or its CLSID key is
// missing.
std::optional<std::string> ClassText(const RegistryView& view, std::string_view progId) {
    if (progId.empty()) return std::nullopt;
    return view.QueryValue(std::string(progId) + "\\CLSID", "");
}

}  // namespace

HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& library) {
    if (!library.is_absolute()) return E_INVALIDARG;
    const HRESULT result = ApplyRegistryEdit(
        RegistryScope::User, RegistryEdit().SetValue(ClassKey(clsid) + "\\" + kServerKey, "", library.string()));
    // Registered already is registered.
    return result == S_FALSE ? S_OK : result;
}

HRESULT UnregisterServer(const CLSID& clsid) {
    return ApplyRegistryEdit(RegistryScope::User, RegistryEdit().DeleteTree(ClassKey(clsid)));
}

std::optional<std::filesystem::path> FindInprocServer(const CLSID& clsid) {
    const auto text = RegistryView::Load().QueryValue(ClassKey(clsid) + "\\" + kServerKey, "");
    if (!text) return std::nullopt;
    const std::filesystem::path library(*text);
    // Only an absolute path is used: a bare name would be searched for by the
    // loader in places the registration never named.
    if (!library.is_absolute()) return std::nullopt;
    return library;
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID{};
    // A ProgID is one key name: a '\' would reach into another key.
    if (progId.find('\\') != std::string_view::npos) return CO_E_CLASSSTRING;
    const RegistryView view = RegistryView::Load();
    std::optional<std::string> text;
    // CurVer names the current version's ProgID; its CLSID is taken as it
    // stands, without following that ProgID's own CurVer.
    if (const auto current = view.QueryValue(std::string(progId) + "\\CurVer", "");
        current && current->find('\\') == std::string::npos) {
        text = ClassText(view, *current);
    }
    if (!text) text = ClassText(view, progId);
    const auto parsed = text ? ParseGuid(*text) : std::nullopt;
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
}

}  // namespace platform::com
