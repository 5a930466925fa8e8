/*
 * Keeps one TAppStr, made lazily, in a holder that is never destroyed.
 */
#include "launcher/brannock_consts.h"

#include "launcher/tapp_str.h"

namespace launcher {
namespace {

platform::forms::ObjectPtr<TAppStr>& Table() {
    // Never destroyed: freed by FinalizeBrannockConsts only.
    static auto* table = new platform::forms::ObjectPtr<TAppStr>();
    return *table;
}

}  // namespace

TAppStr& AppStr() {
    auto& table = Table();
    // After FinalizeBrannockConsts resets it, a later call makes a fresh table.
    if (!table) table = platform::forms::Create<TAppStr>();
    return *table;
}

void FinalizeBrannockConsts() { Table().reset(); }

}  // namespace launcher
