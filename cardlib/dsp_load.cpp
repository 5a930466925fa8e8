// dsp_load: hands the card its firmware.
#include "cardlib/coff_loader.h"
#include "cardlib/driver_control.h"
#include "cardlib/export_guard.h"
#include "cardlib/mailbox.h"
#include "cardlib/posix_file_reader.h"
#include "cardlib/verified_dsp_writer.h"
#include "cardlib/wendrick.h"
#include "platform/card/card_controls.h"

#include <cerrno>
#include <cstdio>

namespace card = platform::card;

namespace {

// The loading step of dsp_load: announces the load in the handshake word
// and runs the firmware loader on `file` into the verified write of
// `device`'s DSP memory. True when every section is in place.
bool dsp_load_image(int device, cardlib::FileReader& file) {
    // The loading word only tells the firmware where it stands; the load
    // goes on whatever this write gives.
    cardlib::MailboxWriteWord(device, card::kHandshakeOffset, card::kHostLoading);
    cardlib::VerifiedDspWriter memory(device);
    // The library's own settings: no section moves, no symbol is read.
    cardlib::CoffLoader loader(file, memory, stdout, cardlib::CoffLoaderSettings{});
    const bool loaded = loader.coff_load();
    std::fflush(stdout);
    return loaded;
}

}  // namespace

extern "C" int dsp_load(int device, const char* path) {
    if (path == nullptr) return EINVAL;
    return cardlib::Guarded(ENOMEM, [&] {
        // The device stays open on every path, also when the file cannot
        // be opened: the caller owns it and closes it.
        cardlib::PosixFileReader file;
        if (const int error = file.Open(path); error != 0) return error;
        if (const int error = cardlib::SendControl(device, card::control::kPreLoad1); error != 0) return error;
        if (const int error = cardlib::SendControl(device, card::control::kPreLoad2); error != 0) return error;
        if (!dsp_load_image(device, file)) return -1;
        return cardlib::SendControl(device, card::control::kStartFirmware);
    });
}
