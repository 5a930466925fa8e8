// Plays a recording in a window holding the player control's window with
// its progress bar. Prints "ready" once playing has begun, then each event
// of the control as a line ("PlayStateChange 1", "SeekPosOver",
// "PosChange 1000"). A double click in the picture enters full screen; Esc
// or a double click there leaves it; closing the window ends the demo.
//
//   player_demo RECORDING    a 320 x 260 window at (40, 30)
#include <cstdio>
#include <string>

#include "pellorin/control_events.h"
#include "pellorin/control_window.h"
#include "platform/ui/window.h"
#include "tools/host_window/host_window.h"

namespace ui = platform::ui;

namespace {

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class PrintedEvents : public pellorin::ControlEvents {
public:
    void PlayStateChange(int state) override { Print("PlayStateChange " + std::to_string(state)); }
    void SeekPosOver() override { Print("SeekPosOver"); }
    void PosChange(int time) override { Print("PosChange " + std::to_string(time)); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_demo RECORDING\n");
        return 2;
    }
    PrintedEvents events;
    pellorin::ControlWindow control(&events);
    control.SetShowProgressBar(true);

    const ui::Window host = tools::CreateHostWindow(
        "kvd player demo", {.onSize = [&](int width, int height) {
            // The control fills the host.
            if (ui::IsWindow(control.window())) {
                ui::SetWindowPos(control.window(), ui::Rect::FromSize(0, 0, width, height), ui::SWP_NOZORDER);
            }
        }});
    if (host == ui::Window::None ||
        control.Create(host, ui::GetClientRect(host)) == ui::Window::None) {
        std::fprintf(stderr, "player_demo: cannot create the window\n");
        return 1;
    }
    if (!control.engine()->Open(argv[1])) {
        std::fprintf(stderr, "player_demo: cannot open %s\n", argv[1]);
        ui::DestroyWindow(host);
        return 1;
    }
    control.engine()->Start();
    Print("ready");

    return tools::RunHostLoop();
}
