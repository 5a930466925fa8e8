#include "tests/support/ffprobe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/support/child_process.h"

extern char** environ;

namespace testsupport {
namespace {

// Runs the program (looked up on PATH) and collects its standard output;
// false when it could not start or did not end with 0.
bool RunProgram(std::vector<std::string> arguments, std::string& output) {
    StringList argv(std::move(arguments));
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv.data()[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return false;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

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
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        if (key == "format.duration") {
            probed.duration = std::atof(value.c_str());
            continue;
        }
        const std::string prefix = "streams.stream.";
        if (key.rfind(prefix, 0) != 0) continue;
        const size_t dot = key.find('.', prefix.size());
        if (dot == std::string::npos) continue;
        ProbedStream& stream = streams[std::atoi(key.substr(prefix.size(), dot - prefix.size()).c_str())];
        const std::string field = key.substr(dot + 1);
        if (field == "codec_type") stream.codecType = value;
        if (field == "codec_name") stream.codecName = value;
        if (field == "codec_tag") stream.codecTag = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        if (field == "width") stream.width = std::atoi(value.c_str());
        if (field == "height") stream.height = std::atoi(value.c_str());
        if (field == "sample_rate") stream.sampleRate = std::atoi(value.c_str());
        if (field == "channels") stream.channels = std::atoi(value.c_str());
        if (field == "nb_read_packets") stream.frames = std::atoll(value.c_str());
    }
    for (auto& [index, stream] : streams) probed.streams.push_back(stream);
    probed.ok = true;
    return probed;
}

}  // namespace testsupport
