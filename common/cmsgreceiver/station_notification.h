#pragma once
// The body of a MSG_NOTIFY broadcast. It lives on the broadcasting thread's
// stack for the duration of the broadcast only; a receiver must not keep its
// address.

#include <cstdint>

namespace common {

class CMsgStation;

struct StationNotification {
    int32_t a = 0;                   // first value given to NotifyAll
    CMsgStation* station = nullptr;  // the station that sends it (pointer-sized)
    int32_t b = 0;                   // second value given to NotifyAll
    int32_t c = 0;                   // third value given to NotifyAll
};

}  // namespace common
