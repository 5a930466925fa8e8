#include "pellorin/control_classes.h"

namespace pellorin {

using namespace platform::com;

// Filled in with the interfaces and classes as they land.
const TypeLibrary& PellorinTypeLibrary() {
    static const TypeLibrary library{LIBID_PellorinLib, "PellorinLib", "Pellorin 1.0 Type Library", 1, 0, 0x409, {}, {}};
    return library;
}

TableTypeLib& PellorinTypeLib() {
    static TableTypeLib library(PellorinTypeLibrary());
    return library;
}

HRESULT CreateKVDPlayerCtrl(IUnknown*, const IID&, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return E_NOTIMPL;
}

HRESULT CreateDummy(IUnknown*, const IID&, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return E_NOTIMPL;
}

}  // namespace pellorin
