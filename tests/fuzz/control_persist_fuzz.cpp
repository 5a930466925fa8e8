// Saved control properties from any bytes: IPersistStreamInit::Load on an
// in-memory stream either takes a positive extent (which a save then gives
// back, after its version word) or fails with E_FAIL changing nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "pellorin/control_classes.h"
#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"
#include "platform/com/ole_object.h"
#include "platform/com/persist.h"

namespace {

using namespace platform::com;

// Reads the content extent through the control's IOleObject interface; any failure to get that
// interface or the extent aborts the run.
platform::ui::Size Extent(const ComPtr<IPersistStreamInit>& control) {
    ComPtr<IOleObject> ole;
    if (control.As(IID_IOleObject, ole) != S_OK) std::abort();
    platform::ui::Size size;
    if (ole->GetExtent(DVASPECT_CONTENT, &size) != S_OK) std::abort();
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        ComPtr<IPersistStreamInit> control;
        if (pellorin::CreateKVDPlayerCtrl(nullptr, IID_IPersistStreamInit, control.PutVoid()) != S_OK) std::abort();
        ComPtr<IStream> stream;
        if (CreateStreamOnMemory({data, size}, stream.Put()) != S_OK) std::abort();
        // Taken before Load so that a failed load can be checked to have left the extent as it
        // was.
        const platform::ui::Size before = Extent(control);
        const HRESULT loaded = control->Load(stream.Get());
        const platform::ui::Size after = Extent(control);
        if (loaded == S_OK) {
            // A successful load must leave a positive width and height.
            if (after.width <= 0 || after.height <= 0) std::abort();
            ComPtr<IStream> saved;
            if (CreateStreamOnMemory({}, saved.Put()) != S_OK) std::abort();
            if (control->Save(saved.Get(), true) != S_OK) std::abort();
            const std::vector<uint8_t> bytes = MemoryStreamBytes(saved.Get());
            // A save writes exactly 12 bytes; apart from the leading version word, they must match
            // the input's bytes 4 to 11.
            if (bytes.size() != 12 || !std::equal(bytes.begin() + 4, bytes.end(), data + 4)) std::abort();
        } else if (loaded != E_FAIL || !(after == before)) {
            std::abort();
        }
    }
    // Once the block's pointers have released the control and streams, the module must count no
    // live objects.
    if (pellorin::PellorinModule().Objects() != 0) std::abort();
    return 0;
}
