#pragma once
// CaptureStartCancelled: thrown by a capture source whose construction
// gave up waiting because the run is to end (a stop or quit is queued). It
// is no failure: nothing is shown or reported, and the queued message ends
// the run.

#include <stdexcept>

namespace recorder {

class CaptureStartCancelled : public std::runtime_error {
public:
    CaptureStartCancelled() : std::runtime_error("the capture source's start was cancelled") {}
};

}  // namespace recorder
