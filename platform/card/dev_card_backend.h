#pragma once
// The driver's devices: card <index> is <folder>/vgacap_<index> (folder
// /dev), and every control is one ioctl, VGACAP_IOCTL_CONTROL, whose
// argument carries the code and both buffers:
//
//   offset  size  field
//   0       4     code            the control code (card_controls.h)
//   4       4     input_length    bytes at input
//   8       8     input           address of the input bytes
//   16      4     output_length   bytes at output
//   20      4     delivered       set by the driver: output bytes filled
//   24      8     output          address of the output buffer
//
// 32 bytes in the machine's byte order; the request is
// _IOWR('V', 0x40, that block). A failed ioctl reports its errno. Without
// the card, opening fails with the system's errno (ENOENT).

#include "platform/card/card_backend.h"

#include <filesystem>

namespace platform::card {

class DevCardBackend : public CardBackend {
public:
    explicit DevCardBackend(std::filesystem::path folder = "/dev");

    std::unique_ptr<CardDevice> Open(int index, int* error) override;

private:
    std::filesystem::path folder_;
};

}  // namespace platform::card
