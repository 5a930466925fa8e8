#pragma once
// HttpRangeSource: a RangeSource over one HTTP session of its own, one range
// request per Fetch. Made on any thread; used by one thread at a time.

#include <string>

#include "common/range_source.h"
#include "platform/http/http_session.h"

namespace common {

class HttpRangeSource : public RangeSource {
public:
    // `url` is the URL to request (RecordingUrl::RequestUrl). Throws
    // platform::TextError when no session can be made.
    explicit HttpRangeSource(std::string url);

    size_t Fetch(uint32_t first, uint32_t last, uint8_t* out) override;
    void Abort() override { session_.Abort(); }

private:
    std::string url_;
    platform::HttpSession session_;
};

}  // namespace common
