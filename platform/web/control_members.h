#pragma once
// ControlMembers: what a page may do with a hosted control, read once from
// the type information of its dispatch interface (or of its event
// interface, for the names and parameters of its events):
//   - methods: in-parameters in order, each with its type; the [retval]
//     type when there is one ([out] parameters that are not the retval
//     are filled into slots the host drops);
//   - properties: readable when they have a get without parameters,
//     writable when they have a put, with the value's type.
// Names are matched exactly, as the page's script spells them.
//
// Describe() gives the table as JSON for the page side, which builds its
// proxy's methods and properties from it:
//   {"methods":{"Name":[PARAM...]}, "properties":{"Name":{"get":B,"put":B}}}
// (PARAM: "name" of each in-parameter). Events as {"Name":[PARAM...]}.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/type_info.h"

namespace platform::web {

struct ControlParameter {
    std::string name;
    com::VARTYPE type = com::VT_EMPTY;  // with VT_BYREF for an [out] one
    bool out = false;
};

struct ControlMember {
    std::string name;
    com::DISPID id = 0;
    // Method: parameters in declaration order, retval excluded.
    bool method = false;
    std::vector<ControlParameter> parameters;
    bool hasResult = false;  // a [retval] (method) or a get (property)
    // Property: the value's type; readable / writable.
    com::VARTYPE valueType = com::VT_EMPTY;
    bool readable = false;
    bool writable = false;

    // The in-parameters a script passes.
    size_t InCount() const;
};

class ControlMembers {
public:
    // The members of a dispatch or dual interface (TKIND_DISPATCH or
    // TKIND_INTERFACE); nothing when the type information cannot be read.
    static std::optional<ControlMembers> FromTypeInfo(com::ITypeInfo* typeInfo);

    // The member named exactly `name`, or null.
    const ControlMember* Find(std::string_view name) const;
    const ControlMember* FindById(com::DISPID id) const;
    const std::vector<ControlMember>& All() const { return members_; }

    // The members a page sees as methods and properties (JSON, see above).
    std::string DescribeInterface() const;
    // An event interface's methods as events: {"Name":["param",...]}.
    std::string DescribeEvents() const;

private:
    std::vector<ControlMember> members_;
};

}  // namespace platform::web
