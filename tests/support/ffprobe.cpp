#include "tests/support/ffprobe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace testsupport {
namespace {

// The program's standard output, or nothing when it failed.
bool RunProgram(const std::vector<std::string>& arguments, std::string& output) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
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
