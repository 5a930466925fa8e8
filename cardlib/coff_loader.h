#pragma once
// The DSP firmware loader: reads a TI COFF executable (versions 0, 1 and
// 2, either byte order, little-endian target) and puts it into DSP memory.
// A first pass copies every loadable section (`.bss` as zeros, without
// reading the file); a second pass carries out the auto-initialisation
// records of the `.cinit` sections. Data moves in blocks of at most 16 KiB,
// one sink write each. Progress lines go to `progress` (may be null).
//
// The loader's settings are fixed: sections are loaded and auto-initialised,
// nothing is relocated and no symbols are read. The symbol reading and
// relocation of the COFF format can therefore never run and are not built.
//
// One object per load; it keeps nothing beyond its load.

#include "cardlib/coff_headers.h"
#include "cardlib/dsp_memory_sink.h"
#include "cardlib/file_reader.h"

#include <cstdio>

namespace cardlib {

class CoffLoader {
public:
    static constexpr size_t kBlockSize = 0x4000;

    CoffLoader(FileReader& file, DspMemorySink& sink, std::FILE* progress)
        : file_(file), sink_(sink), progress_(progress) {}

    // True when every section is in place. After a failure the sections
    // written so far stay in DSP memory. Never throws: running out of
    // memory fails the load.
    bool Load();

private:
    bool LoadSections();
    bool LoadSectionData(const CoffSection& section);

    FileReader& file_;
    DspMemorySink& sink_;
    std::FILE* progress_;
    CoffHeaders headers_;
};

}  // namespace cardlib
