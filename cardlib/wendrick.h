/* libwendrick: drives the KyLines DSP-based VGA capture card through its
 * driver (the card stand-in, platform/card): open the card, load its DSP
 * firmware from a TI COFF file, run the start-up handshake, report whether
 * a VGA source is connected and read frames.
 *
 * Results: 0 for success, otherwise an errno or -1 as each function says.
 * Diagnostics go to standard error, the firmware loader's progress to
 * standard output. Every wait goes through the platform's installable
 * sleeper. The library starts no thread and keeps no state per card;
 * different cards may be driven from different threads at once.
 *
 * Calling order for a capture: dsp_open, dsp_load, dsp_setup, dsp_chksource
 * until the status is 0xA0A0A0A0, dsp_read per frame, dsp_close. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens card `index` and checks that it answers: 0 with *device set, or the
 * errno with *device = -1 (the card, if it opened, is closed again). */
int dsp_open(int index, int* device);

/* Closes `device`: non-zero on success, 0 (errno EBADF) when it was not
 * open. Unlike the others, non-zero means success. */
int dsp_close(int device);

/* Loads the firmware file at `path` (8-bit text) into the card and starts
 * it: 0; the errno of the failed file open; the errno of a failed driver
 * call; or -1 when the firmware image failed to load. The device stays
 * open whatever happens: the caller closes it. Progress lines go to
 * standard output. One load at a time per card. */
int dsp_load(int device, const char* path);

/* Waits up to `timeoutMs` for the firmware's ready word (polling every
 * 50 ms), answers it and posts the set-up command with `block`: words 0 and
 * 1 are the caller's, word 2 is filled in with the frame buffer's physical
 * address. 0; -1 when the ready word does not come in time, or when the
 * time-out is negative; or an errno. */
int dsp_setup(int device, int timeoutMs, uint32_t block[3]);

/* Reads the source status word into *status (0xA0A0A0A0: a VGA source is
 * connected): 0 or an errno. */
int dsp_chksource(int device, uint32_t* status);

/* Reads one frame into `buffer` (`size` bytes): the number of bytes
 * delivered, 0 when none. Frame: u32 width, u32 height, u32 unused, then
 * width * height pixels of 3 bytes, top row first. */
uint32_t dsp_read(int device, void* buffer, uint32_t size);

/* Posts the set-format command with `format`: 0 or an errno. */
int dsp_setfmt(int device, uint32_t format);

/* Both always 0. */
int dsp_setuped(void);
int dsp_isSetuped(void);

#ifdef __cplusplus
}
#endif
