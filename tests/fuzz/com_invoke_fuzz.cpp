// Script input (script_invoke.h) against the table-driven test object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/com/com_ptr.h"
#include "tests/fuzz/script_invoke.h"
#include "tests/platform/com/test_object.h"

// Builds the test object as IDispatch through its factory, aborting on failure so the run counts
// as a crash, then feeds it the fuzz bytes as script calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com;
    ComPtr<IDispatch> object;
    if (comtest::TestObjectFactory().CreateInstance(nullptr, IID_IDispatch, object.PutVoid()) != S_OK) std::abort();
    fuzzsupport::InvokeWithScriptInput(object.Get(), data, size);
    return 0;
}
