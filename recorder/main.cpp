// dramsel: the recorder. Started by the tray controller, it records the
// screen or a VGA capture card (and the cameras of its settings) into the
// save folder until the controller stops it. No command line; the settings
// and the card's firmware lie beside the program.

#include "common/ijl_jpeg_lib.h"
#include "common/log_file.h"
#include "common/pausable_clock.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_error.h"
#include "recorder/capture_settings.h"
#include "recorder/capture_source_factory.h"
#include "recorder/control_loop.h"
#include "recorder/ipc_message_source.h"
#include "recorder/ipc_tray_window.h"
#include "recorder/media_camera_graphs.h"
#include "recorder/suite_versions.h"

#include <csignal>
#include <exception>

int main() {
    // A peer that goes away must fail a write, and a file that reaches the
    // size limit must fail its write, not end the recorder: both are
    // reported where they happen.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    common::LogFile* log = common::LogFile::Instance();
    try {
        // First, before any thread exists: it blocks SIGTERM and SIGINT so
        // that they reach the message loop as quit requests.
        recorder::IpcMessageSource messages;
        recorder::CaptureSettings settings;
        common::IJL_JpegLib jpeg(settings.kbps, 24);
        recorder::MediaCameraGraphs cameras;
        const std::filesystem::path folder = platform::ProgramFolder();
        const auto makeSource = [folder, log](const recorder::CaptureSettings& source,
                                              const recorder::StartCancelled& cancelled) {
            return recorder::CreateCaptureSource(source, cancelled, folder, log);
        };
        recorder::ControlLoop loop({settings, jpeg, common::g_clock, messages, cameras, makeSource,
                                    recorder::IpcTrayWindow::Find,
                                    [folder] { return recorder::CheckSuiteVersions(folder); }, log});
        return loop.Run();
    } catch (const platform::TextError& error) {
        recorder::ShowRecorderError(error.text());
        return recorder::ControlLoop::kExitFailed;
    } catch (const std::exception& error) {
        // Before the run began (the loop handles its own): nothing to
        // finalise yet.
        log->Write("the recorder ends on an error: %s", error.what());
        return recorder::ControlLoop::kExitFailed;
    }
}
