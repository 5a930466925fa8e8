/*
 * Builds a list of a control's members from its COM type information and describes that list as
 * JSON. FromTypeInfo walks each function description and skips the IUnknown and IDispatch ids.
 * AddFunction merges the property gets, puts and methods that share a member id into one
 * ControlMember, which MemberFor finds or adds. Find and FindById search the list linearly, and
 * DescribeInterface and DescribeEvents turn it into compact JSON strings.
 */
#include "platform/web/control_members.h"

#include <nlohmann/json.hpp>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace platform::web {

using namespace platform::com;

namespace {

// A function description that is handed back to its type information.
class FuncDescHold {
public:
    // Takes a description from GetFuncDesc and hands it back with ReleaseFuncDesc when it leaves
    // scope, so the continue and return paths in FromTypeInfo release it too.
    FuncDescHold(ITypeInfo* typeInfo, FUNCDESC* description) : typeInfo_(typeInfo), description_(description) {}
    ~FuncDescHold() { typeInfo_->ReleaseFuncDesc(description_); }
    FuncDescHold(const FuncDescHold&) = delete;
    FuncDescHold& operator=(const FuncDescHold&) = delete;
    const FUNCDESC* operator->() const { return description_; }

private:
    ITypeInfo* typeInfo_;
    FUNCDESC* description_;
};

// The type a parameter carries: VT_PTR to T is an out-slot of T.
VARTYPE ParameterType(const TYPEDESC& type) {
    // A pointer to VT_I4, for example, becomes VT_I4 | VT_BYREF; a VT_PTR without a target
    // description stays plain VT_PTR.
    if (type.vt == VT_PTR && type.lptdesc) return static_cast<VARTYPE>(type.lptdesc->vt | VT_BYREF);
    return type.vt;
}

// The member's name and its parameters' names.
std::vector<std::string> NamesOf(ITypeInfo* typeInfo, MEMBERID id, uint32_t count) {
    // There is one slot more than the parameter count, for the member's own name. Only the first
    // `got` names are read, and each BSTR is attached so that it is freed after conversion.
    std::vector<BSTR> names(count + 1, nullptr);
    uint32_t got = 0;
    std::vector<std::string> result;
    if (typeInfo->GetNames(id, names.data(), count + 1, &got) != S_OK) return result;
    for (uint32_t i = 0; i < got; ++i) result.push_back(Bstr::Attach(names[i]).ToUtf8());
    return result;
}

// A get, a put and a method with the same id all land in one member; the name is set only when the
// member is first added.
ControlMember& MemberFor(std::vector<ControlMember>& members, MEMBERID id, const std::string& name) {
    for (ControlMember& member : members) {
        if (member.id == id) return member;
    }
    ControlMember& added = members.emplace_back();
    added.id = id;
    added.name = name;
    return added;
}

void AddFunction(std::vector<ControlMember>& members, ITypeInfo* typeInfo, const FUNCDESC& function) {
    // No names means GetNames failed, and the function is then left out.
    const auto names = NamesOf(typeInfo, function.memid, static_cast<uint32_t>(function.cParams));
    if (names.empty()) return;
    ControlMember& member = MemberFor(members, function.memid, names[0]);
    if (function.invkind == INVOKE_FUNC) {
        member.method = true;
        for (int16_t i = 0; i < function.cParams; ++i) {
            const ELEMDESC& element = function.lprgelemdescParam[i];
            const VARTYPE type = ParameterType(element.tdesc);
            // A retval parameter is not an argument; it gives the member's result type, stripped
            // of VT_BYREF.
            if (element.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
                member.hasResult = true;
                member.valueType = static_cast<VARTYPE>(type & ~VT_BYREF);
                continue;
            }
            ControlParameter parameter;
            // A parameter that GetNames did not name is named by its index, so the third becomes
            // "arg2".
            parameter.name = static_cast<size_t>(i) + 1 < names.size() ? names[i + 1] : "arg" + std::to_string(i);
            parameter.type = type;
            // A parameter counts as out when it is flagged out or passed by reference.
            parameter.out = (element.paramdesc.wParamFlags & PARAMFLAG_FOUT) != 0 || (type & VT_BYREF) != 0;
            member.parameters.push_back(std::move(parameter));
        }
    } else if (function.invkind == INVOKE_PROPERTYGET) {
        // Only a get whose one parameter is its retval can be mirrored.
        if (function.cParams == 1 && (function.lprgelemdescParam[0].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) {
            member.readable = true;
            member.hasResult = true;
            member.valueType = static_cast<VARTYPE>(ParameterType(function.lprgelemdescParam[0].tdesc) & ~VT_BYREF);
        }
    } else if (function.invkind == INVOKE_PROPERTYPUT) {
        // Only a put with one parameter makes the member writable; its type keeps VT_BYREF and
        // replaces any type that an earlier get set.
        if (function.cParams == 1) {
            member.writable = true;
            member.valueType = ParameterType(function.lprgelemdescParam[0].tdesc);
        }
    }
}

}  // namespace

size_t ControlMember::InCount() const {
    size_t count = 0;
    // Counts the parameters a caller supplies: those that are neither out nor by reference.
    for (const ControlParameter& parameter : parameters) count += parameter.out ? 0 : 1;
    return count;
}

std::optional<ControlMembers> ControlMembers::FromTypeInfo(ITypeInfo* typeInfo) {
    if (!typeInfo) return std::nullopt;
    TYPEATTR* attributes = nullptr;
    if (typeInfo->GetTypeAttr(&attributes) != S_OK || !attributes) return std::nullopt;
    const uint16_t count = attributes->cFuncs;
    // Only cFuncs is needed, so the attributes are released at once.
    typeInfo->ReleaseTypeAttr(attributes);

    ControlMembers result;
    for (uint32_t index = 0; index < count; ++index) {
        FUNCDESC* description = nullptr;
        // One unreadable description fails the whole list instead of giving a partial one.
        if (typeInfo->GetFuncDesc(index, &description) != S_OK || !description) return std::nullopt;
        const FuncDescHold hold(typeInfo, description);
        // IUnknown's and IDispatch's own functions are not the page's.
        if (description->memid >= 0x60000000 && description->memid < 0x60020000) continue;
        AddFunction(result.members_, typeInfo, *description);
    }
    return result;
}

// Returns the first member with exactly this name, compared with case; nullptr when there is none.
const ControlMember* ControlMembers::Find(std::string_view name) const {
    for (const ControlMember& member : members_) {
        if (member.name == name) return &member;
    }
    return nullptr;
}

const ControlMember* ControlMembers::FindById(DISPID id) const {
    for (const ControlMember& member : members_) {
        if (member.id == id) return &member;
    }
    return nullptr;
}

std::string ControlMembers::DescribeInterface() const {
    nlohmann::json methods = nlohmann::json::object();
    nlohmann::json properties = nlohmann::json::object();
    for (const ControlMember& member : members_) {
        // A method is listed only among the methods, even when its id also has a get or a put, and
        // only its in-parameter names are listed. A result looks like
        // {"methods":{"Go":["url"]},"properties":{"Title":{"get":true,"put":false}}}.
        if (member.method) {
            nlohmann::json parameters = nlohmann::json::array();
            for (const ControlParameter& parameter : member.parameters) {
                if (!parameter.out) parameters.push_back(parameter.name);
            }
            methods[member.name] = std::move(parameters);
        } else if (member.readable || member.writable) {
            properties[member.name] = {{"get", member.readable}, {"put", member.writable}};
        }
    }
    // An indent of -1 gives one compact line, and invalid UTF-8 in names is replaced instead of
    // throwing.
    return nlohmann::json{{"methods", methods}, {"properties", properties}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ControlMembers::DescribeEvents() const {
    nlohmann::json events = nlohmann::json::object();
    for (const ControlMember& member : members_) {
        // Only methods become events, and every parameter name is listed, out ones included.
        if (!member.method) continue;
        nlohmann::json parameters = nlohmann::json::array();
        for (const ControlParameter& parameter : member.parameters) parameters.push_back(parameter.name);
        events[member.name] = std::move(parameters);
    }
    return events.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform::web
