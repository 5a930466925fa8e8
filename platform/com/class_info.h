#pragma once
// IProvideClassInfo and IProvideClassInfo2: how a host learns an object's
// class type information and its default event interface.

#include <cstdint>

#include "platform/com/type_info.h"

namespace platform::com {

// {B196B283-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IProvideClassInfo{0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// {A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}
inline constexpr IID IID_IProvideClassInfo2{0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr uint32_t GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

class IProvideClassInfo : public IUnknown {
public:
    // The class's type information (TKIND_COCLASS).
    virtual HRESULT GetClassInfo(ITypeInfo** typeInfo) = 0;

protected:
    ~IProvideClassInfo() = default;
};

class IProvideClassInfo2 : public IProvideClassInfo {
public:
    // GUIDKIND_DEFAULT_SOURCE_DISP_IID: the default event interface; other
    // kinds E_INVALIDARG.
    virtual HRESULT GetGUID(uint32_t kind, GUID* guid) = 0;

protected:
    ~IProvideClassInfo2() = default;
};

}  // namespace platform::com
