/*
 * Runs ffprobe as a child program and turns its text output into plain structs. ProbeWithFfprobe
 * gathers per-stream codec, picture size, audio rate, channels and packet count plus the file
 * duration, while ProbePackets gives each packet's stream, timestamps, key flag and size. Both
 * return an empty result when RunProgram reports failure, and otherwise parse line by line,
 * skipping lines they do not recognise.
 */
#include "tests/support/ffprobe.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/support/child_process.h"

namespace testsupport {

// Returns the first match in stream order, or null when no stream has that type; with two audio
// streams only the first is found.
const ProbedStream* ProbedFile::Find(const std::string& codecType) const {
    for (const ProbedStream& stream : streams) {
        if (stream.codecType == codecType) return &stream;
    }
    return nullptr;
}

ProbedFile ProbeWithFfprobe(const std::filesystem::path& file) {
    ProbedFile probed;
    std::string output;
    if (!RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                     "stream=codec_type,codec_name,codec_tag,width,height,sample_rate,channels,nb_read_packets:"
                     "format=duration",
                     "-of", "flat", file.string()},
                    output)) {
        // probed.ok stays false, which tells a failed probe apart from a file with no streams.
        return probed;
    }
    // Lines like: streams.stream.0.codec_name="wmv1" and format.duration="3.1"
    std::map<int, ProbedStream> streams;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // One character comes off each end only when the value starts with a quote: a quoted
        // "wmv1" becomes wmv1, and an unquoted number stays whole.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        if (key == "format.duration") {
            // atof gives 0 for text that is not a number, so an unreadable duration reads as zero
            // seconds.
            probed.duration = std::atof(value.c_str());
            continue;
        }
        const std::string prefix = "streams.stream.";
        if (key.rfind(prefix, 0) != 0) continue;
        const size_t dot = key.find('.', prefix.size());
        if (dot == std::string::npos) continue;
        // The digits between the prefix and the next dot are the stream index:
        // streams.stream.1.width gives index 1 and field width. A map keyed by index gathers each
        // stream's lines wherever they appear.
        ProbedStream& stream = streams[std::atoi(key.substr(prefix.size(), dot - prefix.size()).c_str())];
        const std::string field = key.substr(dot + 1);
        if (field == "codec_type") stream.codecType = value;
        if (field == "codec_name") stream.codecName = value;
        // Base 0 accepts both 0x-prefixed hexadecimal and plain decimal text.
        if (field == "codec_tag") stream.codecTag = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        if (field == "width") stream.width = std::atoi(value.c_str());
        if (field == "height") stream.height = std::atoi(value.c_str());
        if (field == "sample_rate") stream.sampleRate = std::atoi(value.c_str());
        if (field == "channels") stream.channels = std::atoi(value.c_str());
        if (field == "nb_read_packets") stream.frames = std::atoll(value.c_str());
    }
    // The map yields ascending index order, so streams[i] matches ffprobe's stream i when the
    // indices run from zero without gaps.
    for (auto& [index, stream] : streams) probed.streams.push_back(stream);
    probed.ok = true;
    return probed;
}

std::vector<ProbedPacket> ProbePackets(const std::filesystem::path& file) {
    std::string output;
    if (!RunProgram({"ffprobe", "-v", "error", "-show_entries",
                     "packet=stream_index,pts,duration,flags,size:stream=index,codec_type", "-of", "compact", file.string()},
                    output)) {
        return {};
    }
    // Lines like: packet|stream_index=0|pts=46|size=5987|flags=K_ and,
    // after the packets, stream|index=0|codec_type=video
    std::vector<ProbedPacket> packets;
    std::map<int, std::string> types;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        // The first |-separated part names the section; the remaining parts are key=value pairs,
        // and a part without = is dropped.
        std::getline(parts, part, '|');
        const std::string section = part;
        while (std::getline(parts, part, '|')) {
            const size_t equals = part.find('=');
            if (equals != std::string::npos) fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        if (section == "packet") {
            ProbedPacket packet;
            packet.streamIndex = std::atoi(fields["stream_index"].c_str());
            // A missing field reads as an empty string through operator[], and therefore as 0.
            packet.ptsMs = std::atoll(fields["pts"].c_str());
            packet.durationMs = std::atoll(fields["duration"].c_str());
            // Only the first flag character counts: K_ marks a key packet, __ does not.
            packet.key = !fields["flags"].empty() && fields["flags"][0] == 'K';
            packet.size = static_cast<uint32_t>(std::strtoul(fields["size"].c_str(), nullptr, 10));
            packets.push_back(packet);
        } else if (section == "stream") {
            types[std::atoi(fields["index"].c_str())] = fields["codec_type"];
        }
    }
    // Types can be attached only after every line is read; a packet whose stream was never listed
    // gets an empty type.
    for (ProbedPacket& packet : packets) packet.codecType = types[packet.streamIndex];
    return packets;
}

}  // namespace testsupport
