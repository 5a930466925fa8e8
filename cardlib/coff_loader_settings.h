#pragma once
// What the firmware loader does beyond loading the sections. The defaults
// are the library's own settings, the ones dsp_load uses: nothing is
// relocated and no symbols are read. Tests change them to run the loader's
// symbol and relocation support.

#include <cstdint>

namespace cardlib {

struct CoffLoaderSettings {
    // Added to every section's address (modulo 2^32, so a move down is a
    // large amount). A section that moves has its relocation entries
    // applied; a file with stripped relocation information then fails.
    int32_t relocationAmount = 0;
    // Reads (and checks) the symbol table even when nothing is relocated.
    // The loader keeps no symbols beyond those relocation needs.
    bool loadSymbols = false;
};

}  // namespace cardlib
