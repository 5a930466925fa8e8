// The exports that open, close, poll and read the card; dsp_load and
// dsp_setup with dsp_setfmt have files of their own.
#include "cardlib/wendrick.h"

#include "cardlib/driver_control.h"
#include "cardlib/export_guard.h"
#include "cardlib/mailbox.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_handles.h"

#include <cerrno>
#include <cstdio>

namespace card = platform::card;

extern "C" int dsp_open(int index, int* device) {
    if (device == nullptr) return EINVAL;
    return cardlib::Guarded(ENOMEM, [&] {
        const int error = card::OpenCard(index, device);
        if (error != 0) return error;
        if (const int tested = cardlib::SendControl(*device, card::control::kTestDevice); tested != 0) {
            card::CloseCard(*device);
            *device = card::kInvalidCardHandle;
            return tested;
        }
        return 0;
    });
}

extern "C" int dsp_close(int device) {
    if (card::CloseCard(device) != 0) {
        errno = EBADF;
        return 0;
    }
    return 1;
}

extern "C" int dsp_chksource(int device, uint32_t* status) {
    if (status == nullptr) return EINVAL;
    return cardlib::Guarded(ENOMEM,
                            [&] { return cardlib::mbox_read_word(device, card::kSourceStatusOffset, status); });
}

extern "C" uint32_t dsp_read(int device, void* buffer, uint32_t size) {
    uint32_t delivered = 0;
    if (buffer != nullptr) {
        const card::ControlResult result =
            card::ControlCard(device, card::control::kGetData, {}, {static_cast<uint8_t*>(buffer), size});
        // A driver that claims more than the buffer holds delivered no
        // frame the caller could use.
        if (result.error == 0 && result.delivered <= size) delivered = static_cast<uint32_t>(result.delivered);
    }
    if (delivered == 0) std::fprintf(stderr, "IOCTL_VGACAP_GET_DATA ret %d\n", 0);
    return delivered;
}

extern "C" int dsp_setuped(void) { return 0; }

extern "C" int dsp_isSetuped(void) { return 0; }
