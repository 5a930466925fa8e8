// The launcher unpacking a courseware package (the copy of the archive into
// temp.zip, the language files, then the whole courseware with the
// progress window headless) against the unzip program extracting the same
// archive in the same run. The package, 2,000 deflated pages of about
// 32 KB and a stored 150 MB recording behind the built launcher (about
// 200 MB), is made once per run in a temporary folder, which goes with
// everything in it when the run ends.
//
// Reported time: wall seconds per extraction (manual time); vs_unzip is the
// launcher's mean over unzip's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/run_program.h"
#include "launcher/tmain_form.h"
#include "launcher/tprogress_form.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/base/program_folder.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_sysfn.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace {

namespace fs = std::filesystem;

double g_unzipSeconds = 0;

// Everything the run makes, removed at exit whatever $TMPDIR says by then
// (the launcher's extraction sets it to the folder's "tmp").
const fs::path& Scratch() {
    static const testsupport::TempDir folder;
    static const bool made = fs::create_directories(folder / "tmp");
    (void)made;
    return folder.path();
}

// A page of about 32 KB: text and an inline picture (random base64, which
// deflates to about three quarters).
std::string Page(int number, uint64_t& state) {
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string page = "<html><head><title>第 " + std::to_string(number) + " 页</title></head><body>\n";
    for (int i = 0; i < 20; ++i) page += "<p>点击播放按钮，然后观察屏幕录像中的操作。Step " + std::to_string(i) + "</p>\n";
    page += "<img src=\"data:image/png;base64,";
    while (page.size() < 32000) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        page += kBase64[state % 64];
    }
    return page + "\"></body></html>\n";
}

// The archive alone and the package (the built launcher in front).
void MakePackage() {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<testsupport::ZipEntrySpec> entries;
    entries.push_back({.name = "index.htm", .data = Page(0, state)});
    entries.push_back({.name = "brannock.lng", .data = "[TAppStr]\r\n"});
    for (int i = 1; i <= 2000; ++i) {
        entries.push_back({.name = "pages/" + std::to_string(i / 100) + "/p" + std::to_string(i) + ".htm", .data = Page(i, state)});
    }
    std::string recording(150u << 20, '\0');
    for (size_t i = 0; i + 8 <= recording.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&recording[i], &state, 8);
    }
    entries.push_back({.name = "media/Screen.kvd", .data = std::move(recording), .store = true});
    testsupport::WriteZip(Scratch() / "course.zip", entries);
    const std::string archive = testsupport::ReadFileBytes(Scratch() / "course.zip");
    const std::string image = testsupport::ReadFileBytes(platform::ProgramFolder() / "brannock");
    testsupport::WriteFileBytes(Scratch() / "brannock", testsupport::PackageBytes(image, archive));
}

const fs::path& Package() {
    static const fs::path package = [] {
        MakePackage();
        return Scratch() / "brannock";
    }();
    return package;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Unzip(benchmark::State& state) {
    Package();
    const fs::path out = Scratch() / "unzip";
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!benchsupport::RunProgram({"unzip", "-q", "-o", (Scratch() / "course.zip").string(), "-d", out.string()})) {
            state.SkipWithError("unzip failed");
            break;
        }
        const double seconds = SecondsSince(start);
        total += seconds;
        state.SetIterationTime(seconds);
        fs::remove_all(out);
    }
    g_unzipSeconds = total / static_cast<double>(state.iterations());
}

// The main window as the launcher makes it, started on an existing page
// so that its open timer finds one; its clean-up never touches a process.
launcher::LauncherEnvironment BenchEnvironment() {
    testsupport::WriteFileBytes(Scratch() / "index.htm", "<html></html>");
    launcher::LauncherEnvironment environment;
    environment.programFile = "/proc/self/exe";
    environment.folder = Scratch().string() + "/";
    environment.programName = "launcher_extraction_bench";
    environment.removeFolder = [](std::string_view folder) { qnutils::TQNSysfn::DeleteDir(folder); };
    environment.killProcesses = [](std::string_view) { return false; };
    return environment;
}

void BM_LauncherExtraction(benchmark::State& state) {
    setenv("TMPDIR", (Scratch() / "tmp").c_str(), 1);
    platform::forms::InstallFormsBackend(std::make_unique<platform::forms::HeadlessFormsBackend>());
    qnutils::InitializeQNLangUtils();
    // A box would mean the launcher met something it reports: the run is void.
    const platform::MessageBoxInterceptor boxes;
    double total = 0;
    {
        auto form = platform::forms::Create<launcher::TMainForm>(nullptr, BenchEnvironment());
        form->ProgramFile = Package().string();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (!form->IsPackedExe()) {
                state.SkipWithError("no package");
                break;
            }
            form->ExtractLanguageFile();
            const std::string page = form->UnzipCourseware();
            const double seconds = SecondsSince(start);
            total += seconds;
            state.SetIterationTime(seconds);
            if (fs::file_size(form->TempDir() + "media/Screen.kvd") != (150u << 20) || !fs::exists(page)) {
                state.SkipWithError("the extraction is incomplete");
                break;
            }
            qnutils::TQNSysfn::DeleteDir(form->TempDir());
        }
    }
    if (!boxes.Calls().empty()) state.SkipWithError(("the launcher showed " + boxes.Calls().front().text).c_str());
    launcher::FinalizeProgressForm();
    qnutils::FinalizeQNLangUtils();
    state.counters["MB"] = static_cast<double>(fs::file_size(Package())) / 1e6;
    if (g_unzipSeconds > 0) state.counters["vs_unzip"] = total / static_cast<double>(state.iterations()) / g_unzipSeconds;
}

// The reference first, so that the launcher's figure can be set against it.
BENCHMARK(BM_Unzip)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherExtraction)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
