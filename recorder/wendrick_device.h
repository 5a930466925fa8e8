#pragma once
// WendrickDevice: one KyLines capture card opened through libwendrick.so,
// closed (dsp_close) when the object goes, whatever happened before. Each
// call is the library's export of that name; results are the library's (0
// for success, else an errno or -1).
//
// Thread: one thread at a time.

#include <cstdint>
#include <string>

namespace recorder {

class WendrickDevice {
public:
    WendrickDevice() = default;
    ~WendrickDevice();
    WendrickDevice(const WendrickDevice&) = delete;
    WendrickDevice& operator=(const WendrickDevice&) = delete;

    // dsp_open of card `index`.
    int Open(int index);
    // dsp_load of the firmware file at `path`.
    int Load(const std::string& path);
    // dsp_setup; word 2 of `block` is filled in.
    int Setup(int timeoutMs, uint32_t block[3]);
    // dsp_chksource.
    int CheckSource(uint32_t* status);
    // dsp_read: the bytes delivered into `buffer`, 0 when none.
    uint32_t Read(uint8_t* buffer, uint32_t size);

private:
    int handle_ = -1;
};

}  // namespace recorder
