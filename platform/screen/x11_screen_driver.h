#pragma once
// X11ScreenDriver: the screen driver over an X display's root window.
//
// Open connects to the display, fixes the screen size, creates a DAMAGE
// object on the root window (reporting level non-empty) and an XFixes region
// to fetch the damage into, and attaches a shared-memory segment of
// width * height * 4 bytes for MIT-SHM reads. A changed grab takes and clears
// the damage in one request (DamageSubtract into the region), fetches the
// region's bounding box and reads those pixels; a change made while the
// pixels are read stays in the damage and is reported by the next grab. Every
// drawing the server finished before a grab began is in that grab.
//
// Fallbacks, each logged once per process through DebugOutput: without
// MIT-SHM (or a remote display) pixels are read with plain GetImage; without
// DAMAGE or XFixes every changed grab reads the whole screen.
//
// A lost connection makes every grab return kScreenGrabError; the process is
// neither ended nor sent SIGPIPE. The root window must have 32-bit pixels with
// 8-bit channels (red 0xff0000, green 0xff00, blue 0xff), as 24- and 32-bit
// X servers have; otherwise Open fails.
//
// Thread: one thread at a time; the connection is the driver's own.

#include "platform/screen/screen_driver.h"

#include <memory>
#include <string>

namespace platform {

class X11ScreenDriver : public ScreenDriver {
public:
    struct Options {
        bool useSharedMemory = true;  // false: plain GetImage, as without MIT-SHM
        bool useDamage = true;        // false: whole-screen grabs, as without DAMAGE
    };

    // `displayName` empty: $DISPLAY.
    explicit X11ScreenDriver(std::string displayName = {});
    X11ScreenDriver(std::string displayName, Options options);
    ~X11ScreenDriver() override;
    X11ScreenDriver(const X11ScreenDriver&) = delete;
    X11ScreenDriver& operator=(const X11ScreenDriver&) = delete;

    bool Open(int32_t* width, int32_t* height) override;
    void Close() override;
    int32_t GrabChanged(ScreenRect* rect, uint8_t* out) override;
    int32_t GrabFull(ScreenRect* rect, uint8_t* out) override;

    // How the open driver works (false while closed).
    bool UsesSharedMemory() const;
    bool UsesDamage() const;

    struct Connection;

private:
    std::string displayName_;
    Options options_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform
