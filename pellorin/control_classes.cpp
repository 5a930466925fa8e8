/*
 * Keeps the library's single module counter, created on first call.
 */
#include "pellorin/control_classes.h"

namespace pellorin {

platform::com::ModuleCounter& PellorinModule() {
    static platform::com::ModuleCounter module;
    return module;
}

}  // namespace pellorin
