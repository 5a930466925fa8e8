#pragma once
// The DSP firmware loader: reads a TI COFF executable (versions 0, 1 and
// 2, either byte order, little-endian target) and puts it into DSP memory.
// After the headers come the symbols relocation needs (CoffSymbols); then
// a first pass copies every loadable section (`.bss` as zeros, without
// reading the file), each moved by the relocation amount with its
// relocation entries applied (CoffRelocations); a second pass carries out
// the auto-initialisation records of the `.cinit` sections. Data moves in
// blocks of at most 16 KiB, one sink write each. Progress lines go to
// `progress` (may be null).
//
// The library loads with the default settings (coff_loader_settings.h):
// nothing moves and no symbols are read, so the symbol and relocation
// steps pass at once.
//
// One object per load; it keeps nothing beyond its load.

#include "cardlib/coff_headers.h"
#include "cardlib/coff_loader_settings.h"
#include "cardlib/coff_symbols.h"
#include "cardlib/dsp_memory_sink.h"
#include "cardlib/file_reader.h"

#include <cstdio>

namespace cardlib {

class CoffLoader {
public:
    static constexpr size_t kBlockSize = 0x4000;

    CoffLoader(FileReader& file, DspMemorySink& sink, std::FILE* progress, CoffLoaderSettings settings = {})
        : file_(file), sink_(sink), progress_(progress), settings_(settings), symbols_(progress) {}

    // True when every section is in place. After a failure the sections
    // written so far stay in DSP memory. Never throws: running out of
    // memory prints "\n>> out of memory\n" and fails the load.
    bool coff_load();

private:
    bool coff_load_sections();
    bool coff_load_section_data(const CoffSection& section);

    FileReader& file_;
    DspMemorySink& sink_;
    std::FILE* progress_;
    CoffLoaderSettings settings_;
    CoffHeaders headers_;
    CoffSymbols symbols_;
};

}  // namespace cardlib
