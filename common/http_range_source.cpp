/*
 * Fetches the inclusive byte range first..last through one range request on the object's own
 * session, returning the bytes read, or 0 when no request begins.
 */
#include "common/http_range_source.h"

#include <utility>

namespace common {

HttpRangeSource::HttpRangeSource(std::string url) : url_(std::move(url)) {}

size_t HttpRangeSource::Fetch(uint32_t first, uint32_t last, uint8_t* out) {
    if (!session_.BeginRange(url_, first, last).ok()) return 0;
    const size_t got = session_.Read(out, static_cast<size_t>(last) - first + 1);
    session_.End();
    return got;
}

}  // namespace common
