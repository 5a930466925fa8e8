#pragma once
// The class that test_component.cpp serves, and its one interface.

#include "platform/com/unknown.h"

namespace comtest {

// {0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}
inline constexpr platform::com::CLSID CLSID_Adder{0x0A1B2C3D, 0x4E5F, 0x4061, {0x82, 0x73, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9}};
// {11111111-2222-4333-8444-555555555555}
inline constexpr platform::com::IID IID_IAdder{0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

class IAdder : public platform::com::IUnknown {
public:
    virtual int Add(int a, int b) = 0;
    // Objects of the class alive in the library.
    virtual int LiveObjects() = 0;

protected:
    ~IAdder() = default;
};

}  // namespace comtest
