// kvdcut SOURCE OUTPUT START-END...
//
// Writes OUTPUT: the screen recording SOURCE without the time spans given,
// in milliseconds of recording time with both ends included (for example
// 300-500). The kept records move earlier by what was removed before them,
// and each join starts with one full frame composed from the source. OUTPUT
// is replaced only once it is complete.
//
// Prints the records read and written and the full frames composed. Ended
// by SIGINT, SIGTERM or SIGHUP, it removes its temporary file first; a write
// past the file size limit or into a closed pipe fails the cut instead of
// ending the program.
// Exit status: 0 when the cut was written, 1 when it was refused or failed
// (the reason goes to stderr), 2 for a wrong command line.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cut_span.h"
#include "common/recording_file.h"
#include "platform/base/removal_on_signal.h"

namespace {

constexpr const char* kUsage = "usage: kvdcut SOURCE OUTPUT START-END...  (milliseconds, both ends included)\n";

std::optional<uint32_t> ParseMs(std::string_view text) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<common::CutSpan> ParseSpan(std::string_view text) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto start = ParseMs(text.substr(0, dash));
    const auto end = ParseMs(text.substr(dash + 1));
    if (!start || !end) return std::nullopt;
    return common::CutSpan{*start, *end};
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "kvdcut: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // An interrupted cut leaves no temporary file beside OUTPUT, and neither
    // does one that cannot be written.
    platform::RemoveFilesOnSignals();
    platform::FailWritesInsteadOfSignals();
    if (argc < 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<common::CutSpan> spans;
    for (int i = 3; i < argc; ++i) {
        const auto span = ParseSpan(argv[i]);
        if (!span) {
            std::fprintf(stderr, "kvdcut: not a span: %s\n%s", argv[i], kUsage);
            return 2;
        }
        spans.push_back(*span);
    }

    const std::string source = argv[1];
    common::RecordingFile recording(source, common::RecordingFile::SharedRead);
    // A URL is not opened at all: the cut refuses it.
    if (!recording.urlMode() && !recording.Open()) return Fail("cannot open " + source + " as a recording");
    common::CutReport report;
    if (!recording.Cut(argv[2], spans, report)) return Fail(report.reason);
    std::printf("records in: %zu\nrecords out: %zu\nseams: %zu\n", report.recordsIn, report.recordsOut, report.seams);
    return 0;
}
