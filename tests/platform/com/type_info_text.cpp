/*
 * Renders an ITypeInfo or ITypeLib as plain text so that two libraries can be compared with one
 * string equality. TypeLibText writes the library's attributes and documentation, then calls
 * TypeInfoText for each type by index. TypeInfoText writes the type's attributes, one line per
 * function followed by its parameters, names and documentation, then recurses into each
 * implemented type through its reference. A call that fails writes a placeholder line and the walk
 * goes on, so a partly broken library still gives text that shows where it differs. Every BSTR,
 * descriptor and type information obtained here is freed or released before the helper that got it
 * returns.
 */
#include "tests/platform/com/type_info_text.h"

#include <sstream>

#include "platform/com/bstr.h"

namespace comtest {

using namespace platform::com;

namespace {

// Attach makes the temporary Bstr own the string, which is freed right after the conversion.
std::string Text(BSTR text) { return Bstr::Attach(text).ToUtf8(); }

std::string Documentation(ITypeInfo* info, MEMBERID member) {
    BSTR name = nullptr;
    BSTR help = nullptr;
    // On failure nothing was handed out, so there is nothing to free.
    if (Failed(info->GetDocumentation(member, &name, &help, nullptr, nullptr))) return "(no documentation)";
    return "\"" + Text(name) + "\" \"" + Text(help) + "\"";
}

std::string Names(ITypeInfo* info, MEMBERID member) {
    BSTR names[64] = {};
    uint32_t count = 0;
    // At most 64 names are asked for; each one returned is freed by Text as it is joined, e.g.
    // "Split value whole rest".
    if (Failed(info->GetNames(member, names, 64, &count))) return "(no names)";
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += (i ? " " : "") + Text(names[i]);
    return text;
}

std::string Type(const TYPEDESC& type) {
    std::string text = std::to_string(type.vt);
    // For a pointer the target's tag follows the arrow, so a pointer to VT_I4 prints as the two
    // numeric tags joined by "->".
    if (type.vt == VT_PTR) text += type.lptdesc ? "->" + std::to_string(type.lptdesc->vt) : "->(none)";
    return text;
}

void WriteFunctions(std::ostream& out, ITypeInfo* info, uint16_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        FUNCDESC* function = nullptr;
        if (Failed(info->GetFuncDesc(i, &function))) {
            out << "function " << i << ": (none)\n";
            continue;
        }
        out << "function " << i << ": id " << function->memid << " kind " << function->funckind << " invoke "
            << function->invkind << " vtable " << function->oVft << " flags " << function->wFuncFlags << " result "
            << Type(function->elemdescFunc.tdesc) << " names [" << Names(info, function->memid) << "] doc "
            << Documentation(info, function->memid) << "\n";
        for (int16_t p = 0; p < function->cParams; ++p) {
            const ELEMDESC& param = function->lprgelemdescParam[p];
            out << "  param " << p << ": " << Type(param.tdesc) << " flags " << param.paramdesc.wParamFlags << "\n";
        }
        info->ReleaseFuncDesc(function);
    }
}

}  // namespace

std::string TypeInfoText(ITypeInfo* info) {
    std::ostringstream out;
    TYPEATTR* attributes = nullptr;
    // A null pointer or a failed GetTypeAttr gives this fixed line; the load test checks it for
    // nullptr.
    if (!info || Failed(info->GetTypeAttr(&attributes))) return "(no type information)\n";
    out << "type " << ToString(attributes->guid) << " kind " << attributes->typekind << " flags "
        << attributes->wTypeFlags << " version " << attributes->wMajorVerNum << "." << attributes->wMinorVerNum
        << " locale " << attributes->lcid << " vtable " << attributes->cbSizeVft << " doc "
        << Documentation(info, MEMBERID_NIL) << "\n";
    // The counts are copied out because `attributes` may not be read after ReleaseTypeAttr.
    const uint16_t functions = attributes->cFuncs;
    const uint16_t implemented = attributes->cImplTypes;
    info->ReleaseTypeAttr(attributes);
    WriteFunctions(out, info, functions);
    for (uint32_t i = 0; i < implemented; ++i) {
        HREFTYPE reference = 0;
        int32_t flags = 0;
        ITypeInfo* target = nullptr;
        // Evaluation stops at the first failure, so GetRefTypeInfo runs only once `reference` is
        // set.
        if (Failed(info->GetRefTypeOfImplType(i, &reference)) || Failed(info->GetImplTypeFlags(i, &flags)) ||
            Failed(info->GetRefTypeInfo(reference, &target))) {
            out << "implements " << i << ": (none)\n";
            continue;
        }
        // The implemented type's full text, its own implemented types included, is nested here;
        // `target` holds the reference GetRefTypeInfo gave, released next.
        out << "implements " << i << " flags " << flags << ": " << TypeInfoText(target);
        target->Release();
    }
    return out.str();
}

std::string TypeLibText(ITypeLib* library) {
    std::ostringstream out;
    TLIBATTR* attributes = nullptr;
    if (!library || Failed(library->GetLibAttr(&attributes))) return "(no library)\n";
    out << "library " << ToString(attributes->guid) << " version " << attributes->wMajorVerNum << "."
        << attributes->wMinorVerNum << " locale " << attributes->lcid << "\n";
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr;
    BSTR help = nullptr;
    if (Succeeded(library->GetDocumentation(-1, &name, &help, nullptr, nullptr))) {
        out << "doc \"" << Text(name) << "\" \"" << Text(help) << "\"\n";
    }
    for (uint32_t i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        // A type that cannot be fetched is skipped with no line, unlike a function, which prints
        // "(none)".
        if (Failed(library->GetTypeInfo(i, &info))) continue;
        out << TypeInfoText(info);
        info->Release();
    }
    return out.str();
}

}  // namespace comtest
