/*
 * Forwards each call to the card library using the one handle this object holds. The destructor
 * closes that handle only if an open has set it.
 */
#include "recorder/wendrick_device.h"

#include "cardlib/wendrick.h"

namespace recorder {

WendrickDevice::~WendrickDevice() {
    if (handle_ >= 0) dsp_close(handle_);
}

int WendrickDevice::Open(int index) {
    // Reopening first closes the card held before, so one object never holds two handles.
    // `handle_` is whatever `dsp_open` leaves in it.
    if (handle_ >= 0) dsp_close(handle_);
    return dsp_open(index, &handle_);
}

int WendrickDevice::Load(const std::string& path) { return dsp_load(handle_, path.c_str()); }

int WendrickDevice::Setup(int timeoutMs, uint32_t block[3]) { return dsp_setup(handle_, timeoutMs, block); }

int WendrickDevice::CheckSource(uint32_t* status) { return dsp_chksource(handle_, status); }

uint32_t WendrickDevice::Read(uint8_t* buffer, uint32_t size) { return dsp_read(handle_, buffer, size); }

}  // namespace recorder
