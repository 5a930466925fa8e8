#pragma once
// The launcher's constants unit: the TAppStr table. Its start does nothing;
// its end (FinalizeBrannockConsts, called by the launcher's main) frees the
// table. Main thread only.

namespace launcher {

class TAppStr;

// The table, made (and translated from the global translator's file as it
// is at that moment) at the first call.
TAppStr& AppStr();
void FinalizeBrannockConsts();

}  // namespace launcher
