// The control's saved properties: only its extent, after a version word.
#include <array>

#include "pellorin/control_classes.h"
#include "pellorin/kvdplayerctrl.h"
#include "platform/base/byte_order.h"

namespace pellorin {

using namespace platform::com;
using platform::ReadLe32;
using platform::WriteLe32;

HRESULT CKVDPlayerCtrl::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_KVDPlayerCtrl;
    return S_OK;
}

// S_OK means the extent changed since the last Load, clearing Save or InitNew.
HRESULT CKVDPlayerCtrl::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT CKVDPlayerCtrl::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    std::array<uint8_t, kStreamSize> bytes{};
    uint32_t done = 0;
    // A failed read gives E_FAIL, not the stream's own code, unlike Save.
    if (Failed(stream->Read(bytes.data(), kStreamSize, &done))) return E_FAIL;
    // The version word is read past whatever it says; a short stream or an
    // empty extent leaves the control as it was.
    if (done < kStreamSize) return E_FAIL;
    // Bytes 0 to 3 hold the version and are skipped. For example, D8 13 00 00 gives 5080, while a
    // word above 0x7FFFFFFF turns negative and is refused below.
    const auto width = static_cast<int32_t>(ReadLe32(&bytes[4]));
    const auto height = static_cast<int32_t>(ReadLe32(&bytes[8]));
    if (width <= 0 || height <= 0) return E_FAIL;
    extent_ = {width, height};
    // A loaded extent counts as clean.
    dirty_ = false;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::Save(IStream* stream, bool clearDirty) {
    if (!stream) return E_POINTER;
    std::array<uint8_t, kStreamSize> bytes{};
    // Twelve bytes in all: the version, the width, then the height.
    WriteLe32(&bytes[0], kStreamVersion);
    WriteLe32(&bytes[4], static_cast<uint32_t>(extent_.width));
    WriteLe32(&bytes[8], static_cast<uint32_t>(extent_.height));
    uint32_t done = 0;
    const HRESULT written = stream->Write(bytes.data(), kStreamSize, &done);
    if (Failed(written)) return written;
    // A partial write keeps the dirty flag.
    if (done != kStreamSize) return STG_E_MEDIUMFULL;
    // With clearDirty false, as when saving a copy, the control stays dirty.
    if (clearDirty) dirty_ = false;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::GetSizeMax(uint64_t* size) {
    if (!size) return E_POINTER;
    *size = kStreamSize;
    return S_OK;
}

HRESULT CKVDPlayerCtrl::InitNew() {
    // Only the extent is reset; ShowProgressBar and any window are left as they are.
    extent_ = {kInitialExtent, kInitialExtent};
    dirty_ = false;
    return S_OK;
}

}  // namespace pellorin
