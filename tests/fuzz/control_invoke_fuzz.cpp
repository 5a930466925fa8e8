// Script input (script_invoke.h) against the player control before it has a
// window: every member must answer without an engine, whatever the call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pellorin/control_classes.h"
#include "platform/com/com_ptr.h"
#include "tests/fuzz/script_invoke.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com;
    {
        ComPtr<IDispatch> control;
        if (pellorin::CreateKVDPlayerCtrl(nullptr, IID_IDispatch, control.PutVoid()) != S_OK) std::abort();
        fuzzsupport::InvokeWithScriptInput(control.Get(), data, size);
    }
    if (pellorin::PellorinModule().Objects() != 0) std::abort();
    return 0;
}
