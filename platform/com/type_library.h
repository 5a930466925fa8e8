#pragma once
// The compiled-in description of a type library: its identity, its
// interfaces (dispatch_table.h) and its classes. TableTypeLib serves
// ITypeLib and ITypeInfo from it.

#include <cstdint>
#include <span>

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_table.h"

namespace platform::com {

struct ImplementedInterface {
    const DispatchInterface* table = nullptr;
    int32_t flags = 0;  // IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE
};

struct CoClassEntry {
    CLSID clsid;
    const char* name = nullptr;
    const char* help = "";
    uint16_t typeFlags = 0;  // TYPEFLAG_FCANCREATE, TYPEFLAG_FCONTROL
    std::span<const ImplementedInterface> interfaces;
};

struct TypeLibrary {
    GUID libid;
    const char* name = nullptr;
    const char* help = "";
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    LCID lcid = 0;
    // Type information is numbered interfaces first, then classes.
    std::span<const DispatchInterface* const> interfaces;
    std::span<const CoClassEntry> classes;
};

}  // namespace platform::com
