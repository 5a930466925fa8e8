// CQuilletJob::LoadCutList: the cut list's entries into kept segments.

#include <filesystem>
#include <fstream>

#include "platform/ini/ini_file.h"
#include "wmcutter/cquillet_job.h"
#include "wmcutter/cut_list_number.h"

namespace wmcutter {

// Example for a 60,000 ms source with entries "10=20" and "30=40": segments {0,10000} and
// {20000,30000}, then {40000,60000} after the loop; an entry "5" alone removes 0 to 5000 and adds
// no segment.
void CQuilletJob::LoadCutList(uint32_t durationMs) {
    segments_.clear();
    if (durationMs == 0) Note() << "the source gives no duration; nothing of it is kept\n";
    std::ifstream readable(cutList_, std::ios::binary);
    // An unreadable cut list is only noted; the job goes on with whatever entries the load
    // returns.
    if (!readable || std::filesystem::is_directory(cutList_)) {
        Note() << "the cut list " << cutList_ << " cannot be read; nothing is removed\n";
    }
    const std::vector<std::string> entries = platform::IniFile::Load(cutList_).GetSection("cutlist");
    // Checked only when the file opened, so one failure gives one note.
    if (readable && entries.empty()) {
        Note() << "the cut list " << cutList_ << " has no entries in [cutlist]; nothing is removed\n";
    }

    uint32_t previousEnd = 0;  // where the last span to remove ended
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const size_t equals = entry.find('=');
        // An entry without "=" removes from 0 to the number it holds.
        const bool hasStart = equals != std::string::npos;
        const CutListValue start = hasStart ? ReadCutListSeconds(std::string_view(entry).substr(0, equals))
                                            : CutListValue{0, true};
        const CutListValue end = ReadCutListSeconds(hasStart ? std::string_view(entry).substr(equals + 1) : entry);
        std::string odd;
        const auto add = [&odd](const std::string& why) { odd += (odd.empty() ? "" : "; ") + why; };
        if (!start.wholeNumber) add("its start is no number (read as " + std::to_string(start.milliseconds) + " ms)");
        if (!end.wholeNumber) add("its end is no number (read as " + std::to_string(end.milliseconds) + " ms)");
        // A start past the end is reported alone, without the order checks.
        if (start.milliseconds > durationMs) {
            add("it starts after the source's end (" + std::to_string(durationMs) +
                " ms), so it and every later entry are left out");
        } else {
            if (end.milliseconds < start.milliseconds) add("it ends before it starts");
            if (start.milliseconds < previousEnd) add("it starts before the span before it ends");
        }
        if (!odd.empty()) Note() << "cut list entry " << i + 1 << " \"" << entry << "\": " << odd << "\n";
        if (start.milliseconds > durationMs) break;
        // A start of 0 adds no segment, so removing from the very beginning leaves no empty one.
        if (start.milliseconds > 0) segments_.push_back({previousEnd, start.milliseconds});
        // The end is taken as it stands even when it is earlier; a following segment {previousEnd,
        // start} may then be reversed, and CutSegments skips it.
        previousEnd = end.milliseconds;
    }
    // The tail after the last removed span; nothing is added when that span reaches the source's
    // end.
    if (previousEnd < durationMs) segments_.push_back({previousEnd, durationMs});
}

}  // namespace wmcutter
