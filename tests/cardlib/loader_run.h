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

// Loads `file`; the sink fails from its `failFrom`th write when not 0.
inline LoaderRun RunLoader(const std::vector<uint8_t>& file, size_t failFrom = 0) {
    LoaderRun run;
    run.sink.FailFrom(failFrom);
    cardlib::MemoryFileReader reader(file);
    MemoryStream progress;
    run.ok = cardlib::CoffLoader(reader, run.sink, progress.get()).Load();
    run.progress = progress.Text();
    return run;
}

}  // namespace cardlib_test
