#include "platform/com/table_dispatch.h"

#include "platform/com/dispatch_call.h"
#include "platform/com/type_info.h"

namespace platform::com {
namespace {

bool IsOut(const DispatchParam& param) { return (param.type & VT_BYREF) != 0; }
bool IsRetval(const DispatchParam& param) { return (param.flags & PARAMFLAG_FRETVAL) != 0; }

// The member `id` answers the call's kind: a put only a put, otherwise a
// member whose kind is among the flags.
const DispatchMember* SelectMember(const DispatchInterface& table, DISPID id, uint16_t flags) {
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    for (const DispatchMember& member : table.members) {
        if (member.id != id) continue;
        if (put ? (member.kind == INVOKE_PROPERTYPUT && (flags & DISPATCH_PROPERTYPUT))
                : (member.kind != INVOKE_PROPERTYPUT && (member.kind & flags))) {
            return &member;
        }
    }
    return nullptr;
}

// Prepares the slot of out-parameter `param` (out only: its value starts at
// zero) for its argument `argument` (null for the retval), which must be a
// reference to the value's type or to a VARIANT.
HRESULT PrepareOut(const DispatchParam& param, const VARIANT* argument, VARIANT& slot) {
    const VARTYPE base = param.type & ~VT_BYREF;
    slot = VARIANT{};
    slot.vt = base;
    if (!argument) return S_OK;
    const bool direct = argument->vt == param.type;
    const bool variant = argument->vt == (VT_BYREF | VT_VARIANT);
    if (!(direct || variant) || !argument->byref) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

// Hands the value of an out-parameter's slot to the caller's reference. A
// referred VARIANT is cleared first; a referred value of the type is an
// out-only slot and is overwritten.
void WriteBack(VARIANT& argument, VARIANT& slot) {
    if (argument.vt == (VT_BYREF | VT_VARIANT)) {
        VariantClear(argument.pvarVal);
        *argument.pvarVal = slot;
    } else {
        switch (slot.vt) {
            case VT_I2: *argument.piVal = slot.iVal; break;
            case VT_I4: *argument.plVal = slot.lVal; break;
            case VT_UI4: *argument.pulVal = slot.ulVal; break;
            case VT_R8: *argument.pdblVal = slot.dblVal; break;
            case VT_BOOL: *argument.pboolVal = slot.boolVal; break;
            case VT_BSTR: *argument.pbstrVal = slot.bstrVal; break;
            case VT_DISPATCH: *argument.ppdispVal = slot.pdispVal; break;
            case VT_UNKNOWN: *argument.ppunkVal = slot.punkVal; break;
            default: break;
        }
    }
    slot = VARIANT{};  // handed over
}

}  // namespace

HRESULT InvokeFromTable(const DispatchInterface& table, IDispatch* self, DISPID id, const IID& iid, uint16_t flags,
                        DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!params || (params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs) {
        return E_INVALIDARG;
    }
    if (result) VariantInit(result);
    const DispatchMember* member = SelectMember(table, id, flags);
    if (!member || !member->handler) return DISP_E_MEMBERNOTFOUND;
    if (member->kind == INVOKE_PROPERTYPUT) {
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTFOUND;
        }
    } else if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    size_t expected = 0;
    for (const DispatchParam& param : member->params) expected += IsRetval(param) ? 0 : 1;
    if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;

    // Arguments arrive last first; a put's value (named, at index 0) is
    // the last parameter, so one formula places both.
    DispatchCall call(*member);
    auto argumentIndex = [&](size_t param) { return params->cArgs - 1 - static_cast<uint32_t>(param); };
    for (size_t p = 0; p < member->params.size(); ++p) {
        const DispatchParam& param = member->params[p];
        const bool retval = IsRetval(param);
        VARIANT* argument = retval ? nullptr : &params->rgvarg[argumentIndex(p)];
        const HRESULT prepared = IsOut(param) ? PrepareOut(param, argument, call.Slot(p))
                                              : VariantChangeType(&call.Slot(p), argument, 0, param.type);
        if (Failed(prepared)) {
            if (argumentError && argument) *argumentError = argumentIndex(p);
            return prepared;
        }
    }
    const HRESULT called = member->handler(self, call);
    if (Failed(called)) {
        if (exception) {
            *exception = EXCEPINFO{};
            exception->scode = called;
        }
        return DISP_E_EXCEPTION;
    }
    for (size_t p = 0; p < member->params.size(); ++p) {
        const DispatchParam& param = member->params[p];
        if (!IsOut(param)) continue;
        if (IsRetval(param)) {
            if (result) {
                *result = call.Slot(p);
                call.Slot(p) = VARIANT{};
            }
        } else {
            WriteBack(params->rgvarg[argumentIndex(p)], call.Slot(p));
        }
    }
    return called;
}

HRESULT GiveTypeInfo(ITypeInfo* typeInfo, uint32_t index, ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0 || !typeInfo) return DISP_E_BADINDEX;
    typeInfo->AddRef();
    *out = typeInfo;
    return S_OK;
}

}  // namespace platform::com
