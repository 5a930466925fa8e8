#pragma once
// What the capture card's driver and firmware fix: the I/O control codes,
// the mailbox that host and firmware share in DSP memory, its words, and the
// frame that a data read delivers. The host library and the simulated card
// both speak in these numbers.
//
// Controls (device type 0xE47F). Input and output sizes in bytes; every
// field is a 32-bit little-endian word.
//
//   code        input                                   output
//   WriteMemory address, length, then the length bytes  none
//   ReadMemory  address, length, 0                      length + 8, data from byte 8
//   PreLoad1    none                                    none
//   PreLoad2    none                                    none
//   StartFirmware none (after loading)                  none
//   TestDevice  none                                    none
//   ReadMailbox kMailboxAddress, offset, length         length + 4, data from byte 4
//   WriteMailbox kMailboxAddress, offset, length, bytes none
//   FrameBufferAddress none                             8, the address in the first word
//   GetData     none                                    the caller's buffer (a frame)
//   NotifyCommand the first parameter word (4)          none
//
// The frame that GetData delivers:
//
//   offset  size               field
//   0       4                  width in pixels
//   4       4                  height in lines
//   8       4                  a third word no caller reads
//   12      width*height*3     pixels, 3 bytes each (B, G, R), top row first

#include <cstddef>
#include <cstdint>

namespace platform::card {

namespace control {
constexpr uint32_t kWriteMemory = 0xE47FE000;
constexpr uint32_t kReadMemory = 0xE47FE004;
constexpr uint32_t kPreLoad1 = 0xE47FE00C;
constexpr uint32_t kPreLoad2 = 0xE47FE010;
constexpr uint32_t kStartFirmware = 0xE47FE014;
constexpr uint32_t kTestDevice = 0xE47FE018;
constexpr uint32_t kReadMailbox = 0xE47FE01C;
constexpr uint32_t kWriteMailbox = 0xE47FE020;
constexpr uint32_t kFrameBufferAddress = 0xE47FE024;
constexpr uint32_t kGetData = 0xE47FE02A;
constexpr uint32_t kNotifyCommand = 0xE47FE030;
}  // namespace control

// The mailbox: a block of DSP memory at kMailboxAddress.
constexpr uint32_t kMailboxAddress = 0x81F00000;
constexpr uint32_t kHandshakeOffset = 0x00;
constexpr uint32_t kSourceStatusOffset = 0x90;
constexpr uint32_t kCommandOffset = 0x94;
constexpr uint32_t kParametersOffset = 0x98;
constexpr uint32_t kParametersSize = 12;

// Handshake words.
constexpr uint32_t kHostLoading = 0x11223344;    // host, before the firmware is loaded
constexpr uint32_t kFirmwareReady = 0x5A5A5A5A;  // firmware, when it is ready
constexpr uint32_t kHostAnswer = 0xAAAA5555;     // host, answering the ready word
constexpr uint32_t kCommandPosted = 0x55AA55AA;  // host, after posting a command

constexpr uint32_t kSourcePresent = 0xA0A0A0A0;  // source status: a VGA source is connected

// Commands and the size of their parameters.
constexpr uint32_t kSetupCommand = 0x10000002;
constexpr uint32_t kSetupBlockSize = 12;
constexpr uint32_t kSetFormatCommand = 0x70000001;
constexpr uint32_t kFormatWordSize = 4;

constexpr size_t kFrameHeaderSize = 12;

}  // namespace platform::card
