/*
 * Looks up members and parameter names in a compiled-in dispatch table by linear search, matching
 * case-insensitively on ASCII letters only. TableIDsOfNames maps a member name to its id and each
 * following name to that parameter's position.
 */
#include "platform/com/dispatch_table.h"

#include <string>

namespace platform::com {
namespace {

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Names in tables are ASCII; a caller's name matches whatever its case, but
// only ASCII letters fold (the platform's invariant comparison does more; no
// table here has other letters).
bool SameName(std::u16string_view given, const char* name) {
    if (!name) return false;
    size_t i = 0;
    for (; i < given.size() && name[i]; ++i) {
        // The byte goes through unsigned char, so a byte above 0x7F becomes 0x80 to 0xFF rather
        // than a sign-extended value.
        if (FoldAscii(given[i]) != FoldAscii(static_cast<unsigned char>(name[i]))) return false;
    }
    // Both strings must end together. "Seek" against "SeekPos" stops at name[4], which is not the
    // terminator, so they do not match; "seekpos" does match.
    return i == given.size() && !name[i];
}

std::u16string_view ZeroTerminated(const char16_t* text) { return text ? std::u16string_view(text) : u""; }

}  // namespace

const DispatchMember* FindMemberByName(const DispatchInterface& table, std::u16string_view name) {
    for (const DispatchMember& member : table.members) {
        if (SameName(name, member.name)) return &member;
    }
    return nullptr;
}

const DispatchMember* FindMemberById(const DispatchInterface& table, DISPID id) {
    for (const DispatchMember& member : table.members) {
        if (member.id == id) return &member;
    }
    return nullptr;
}

HRESULT TableIDsOfNames(const DispatchInterface& table, const char16_t* const* names, uint32_t count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    HRESULT result = S_OK;
    const DispatchMember* member = FindMemberByName(table, ZeroTerminated(names[0]));
    // Every id is filled even on failure; with an unknown member, all later ids stay
    // DISPID_UNKNOWN.
    ids[0] = member ? member->id : DISPID_UNKNOWN;
    if (!member) result = DISP_E_UNKNOWNNAME;
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (member) {
            const std::u16string_view name = ZeroTerminated(names[i]);
            for (size_t p = 0; p < member->params.size(); ++p) {
                if (SameName(name, member->params[p].name)) {
                    // For names {"SeekPos", "nTime"} the ids come out as {4, 0}.
                    ids[i] = static_cast<DISPID>(p);
                    break;
                }
            }
        }
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

}  // namespace platform::com
