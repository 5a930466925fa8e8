#pragma once
// Runs the firmware loader over bytes in memory into a recording sink.

#include "cardlib/coff_loader.h"
#include "cardlib/memory_file_reader.h"
#include "tests/cardlib/memory_stream.h"
#include "tests/cardlib/recording_sink.h"

#include <string>
#include <vector>

namespace cardlib_test {

struct LoaderRun {
    bool ok = false;
    RecordingSink sink;
    std::string progress;
};

// Loads `file` with `settings`; the sink fails from its `failFrom`th write
// when not 0.
inline LoaderRun RunLoader(const std::vector<uint8_t>& file, size_t failFrom = 0,
                           cardlib::CoffLoaderSettings settings = {}) {
    LoaderRun run;
    run.sink.FailFrom(failFrom);
    cardlib::MemoryFileReader reader(file);
    MemoryStream progress;
    run.ok = cardlib::CoffLoader(reader, run.sink, progress.get(), settings).coff_load();
    run.progress = progress.Text();
    return run;
}

// Loads `file` with every section moved by `amount`.
inline LoaderRun RunRelocated(const std::vector<uint8_t>& file, int32_t amount) {
    return RunLoader(file, 0, {.relocationAmount = amount});
}

}  // namespace cardlib_test
