#include "tools/control_host/event_printer.h"

#include <cstdio>
#include <string>

namespace control_host {

namespace com = platform::com;

namespace {

// The event's one argument as a number ("?" when it is missing or none).
std::string Argument(const com::DISPPARAMS* params) {
    if (params == nullptr || params->cArgs != 1 || params->rgvarg == nullptr) return "?";
    com::VARIANT number;
    if (com::Failed(com::VariantChangeType(&number, &params->rgvarg[0], 0, com::VT_I4))) return "?";
    return std::to_string(number.lVal);
}

}  // namespace

void PrintLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

EventPrinter::EventPrinter(com::IUnknown* outer, const com::IID& events) : ObjectRoot(outer), events_(events) {}

com::HRESULT EventPrinter::GetTypeInfoCount(uint32_t* count) {
    if (!count) return com::E_POINTER;
    *count = 0;
    return com::S_OK;
}

com::HRESULT EventPrinter::Invoke(com::DISPID member, const com::IID&, com::LCID, uint16_t, com::DISPPARAMS* params,
                                  com::VARIANT*, com::EXCEPINFO*, uint32_t*) {
    std::string line;
    switch (member) {
    case 1:
        line = "PlayStateChange " + Argument(params);
        break;
    case 2:
        line = "SeekPosOver";
        break;
    case 3:
        line = "PosChange " + Argument(params);
        break;
    default:
        line = "event " + std::to_string(member);
        break;
    }
    PrintLine(line.c_str());
    return com::S_OK;
}

void* EventPrinter::FindInterface(const com::IID& iid) {
    if (iid == com::IID_IDispatch || iid == events_) return static_cast<com::IDispatch*>(this);
    return nullptr;
}

}  // namespace control_host
