#pragma once
// The host's sink for the control's events: an IDispatch answering the
// control's event interface (its IID is the control's default source, read
// at run time) that prints each event as one line on standard output:
// "PlayStateChange 1", "SeekPosOver", "PosChange 1000"; an event it does
// not know as "event <dispid>".

#include "platform/com/dispatch.h"
#include "platform/com/object_root.h"

namespace control_host {

class EventPrinter : public platform::com::ObjectRoot, public platform::com::IDispatch {
public:
    EventPrinter(platform::com::IUnknown* outer, const platform::com::IID& events);

    platform::com::HRESULT GetTypeInfoCount(uint32_t* count) override;
    platform::com::HRESULT GetTypeInfo(uint32_t, platform::com::LCID, platform::com::ITypeInfo**) override {
        return platform::com::E_NOTIMPL;
    }
    platform::com::HRESULT GetIDsOfNames(const platform::com::IID&, const char16_t* const*, uint32_t,
                                         platform::com::LCID, platform::com::DISPID*) override {
        return platform::com::E_NOTIMPL;
    }
    platform::com::HRESULT Invoke(platform::com::DISPID member, const platform::com::IID& iid,
                                  platform::com::LCID locale, uint16_t flags, platform::com::DISPPARAMS* params,
                                  platform::com::VARIANT* result, platform::com::EXCEPINFO* exception,
                                  uint32_t* argumentError) override;

protected:
    void* FindInterface(const platform::com::IID& iid) override;

private:
    const platform::com::IID events_;
};

// Writes a line to standard output at once (a test reads it while the host runs).
void PrintLine(const char* line);

}  // namespace control_host
