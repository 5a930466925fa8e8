// The small parts of HTTP access: the URL, the download buffer and the
// record of what has arrived.
#include "common/download_buffer.h"
#include "common/fetched_ranges.h"
#include "common/recording_url.h"

#include <gtest/gtest.h>

#include "platform/base/text_error.h"

namespace {

using common::ParseRecordingUrl;

// One URL parsing case: the text and the parts it should split into.
struct UrlCase {
    const char* text;
    const char* host;  // null: the text is refused
    uint16_t port;
    const char* objectPath;
};

// Lets gtest name a failing case by its URL text.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.text; }

// Accepted forms: default ports 80 and 443, an explicit port, a scheme in any case, a query kept
// in the object path, and user info kept out of the host. Refused forms: no object name, an empty
// host or port, port 0 or above 65535, a non-digit port, a space, a bracketed host, a single
// slash, another scheme and a plain path.
const UrlCase kUrls[] = {
    {"http://h/dir/a.kvd", "h", 80, "dir/a.kvd"},
    {"http://h:8080/dir/a.kvd", "h", 8080, "dir/a.kvd"},
    {"HTTP://Example.org:1/a.kvd?x=1", "Example.org", 1, "a.kvd?x=1"},
    {"https://h/a.kvd", "h", 443, "a.kvd"},
    {"http://user:secret@h:81/a.kvd", "h", 81, "a.kvd"},
    {"http://h", nullptr, 0, nullptr},
    {"http://h/", nullptr, 0, nullptr},
    {"http:///a.kvd", nullptr, 0, nullptr},
    {"http://:80/a.kvd", nullptr, 0, nullptr},
    {"http://h:/a.kvd", nullptr, 0, nullptr},
    {"http://h:0/a.kvd", nullptr, 0, nullptr},
    {"http://h:65536/a.kvd", nullptr, 0, nullptr},
    {"http://h:8o/a.kvd", nullptr, 0, nullptr},
    {"http://h h/a.kvd", nullptr, 0, nullptr},
    {"http://[::1]:80/a.kvd", nullptr, 0, nullptr},
    {"http:/h/a.kvd", nullptr, 0, nullptr},
    {"ftp://h/a.kvd", nullptr, 0, nullptr},
    {"/srv/http/a.kvd", nullptr, 0, nullptr},
};

class RecordingUrls : public ::testing::TestWithParam<UrlCase> {};

// On a refusal nothing more is checked; otherwise host, port and object path must match exactly.
TEST_P(RecordingUrls, SplitIntoHostPortAndObjectName) {
    const UrlCase& c = GetParam();
    const auto url = ParseRecordingUrl(c.text);
    if (c.host == nullptr) {
        EXPECT_FALSE(url.has_value());
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->objectPath, c.objectPath);
}

INSTANTIATE_TEST_SUITE_P(Http, RecordingUrls, ::testing::ValuesIn(kUrls));

TEST(RecordingUrl, RequestUrlEncodesWhatAUrlCannotCarry) {
    // Non-ASCII bytes, the space and # are percent-encoded byte by byte in the request URL, and
    // the default port is written out.
    const auto url = ParseRecordingUrl("http://h/课程/a b#1.kvd");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->RequestUrl(), "http://h:80/%E8%AF%BE%E7%A8%8B/a%20b%231.kvd");
}

TEST(RecordingUrl, PasswordsNeverReachMessages) {
    // The request URL keeps the full user info; ForLog replaces only the password with ***.
    const auto url = ParseRecordingUrl("http://user:secret@h/a.kvd");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->userInfo, "user:secret");
    EXPECT_EQ(url->RequestUrl(), "http://user:secret@h:80/a.kvd");
    EXPECT_EQ(url->ForLog(), "http://user:***@h:80/a.kvd");
    // Masking looks only at user info before the host: an @ or : in the path is left alone, and a
    // user without a password comes back unchanged.
    EXPECT_EQ(common::MaskUrlPassword("http://user:secret@h:81/a@b.kvd"), "http://user:***@h:81/a@b.kvd");
    EXPECT_EQ(common::MaskUrlPassword("http://user@h/a.kvd"), "http://user@h/a.kvd");
    EXPECT_EQ(common::MaskUrlPassword("http://h:81/a:b@c"), "http://h:81/a:b@c");
}

TEST(DownloadBuffer, EveryAccessStaysInside) {
    // Span(offset, length) gives null unless the whole span lies inside the buffer; an empty span
    // at the very end is allowed, and a huge length must not wrap round into range.
    common::DownloadBuffer buffer(100);
    EXPECT_EQ(buffer.length(), 100u);
    EXPECT_NE(buffer.Span(0, 100), nullptr);
    EXPECT_NE(buffer.Span(100, 0), nullptr);
    EXPECT_EQ(buffer.Span(1, 100), nullptr);
    EXPECT_EQ(buffer.Span(101, 0), nullptr);
    EXPECT_EQ(buffer.Span(50, UINT64_MAX - 10), nullptr);
    uint8_t* span = buffer.Span(90, 10);
    for (int i = 0; i < 10; ++i) span[i] = static_cast<uint8_t>(i + 1);
    uint8_t out[10] = {};
    // Read keeps the same bound: bytes 90 to 99 fit, and 91 to 100 do not.
    EXPECT_TRUE(buffer.Read(90, out, 10));
    EXPECT_EQ(out[9], 10);
    EXPECT_FALSE(buffer.Read(91, out, 10));
    EXPECT_TRUE(buffer.Read(0, out, 1));
    EXPECT_EQ(out[0], 0);  // never written: zero
}

TEST(DownloadBuffer, ALongRecordingIsMappedWithoutCommittingIt) {
    // 2 GiB - 1, the longest recording a server can announce; only the
    // touched pages take memory.
    common::DownloadBuffer buffer(0x7FFFFFFFu);
    // Writes the last byte of the largest length allowed, to show the whole range is addressable.
    buffer.Span(0x7FFFFFFEu, 1)[0] = 7;
    uint8_t last = 0;
    EXPECT_TRUE(buffer.Read(0x7FFFFFFEu, &last, 1));
    EXPECT_EQ(last, 7);
}

// A zero length throws TextError rather than giving an empty buffer.
TEST(DownloadBuffer, LengthZeroIsRefused) { EXPECT_THROW(common::DownloadBuffer(0), platform::TextError); }

TEST(FetchedRanges, OnlyWholeArrivedRangesCount) {
    common::FetchedRanges fetched;
    // An empty range counts as contained even when nothing has been fetched.
    EXPECT_TRUE(fetched.Contains(5, 5));
    EXPECT_FALSE(fetched.Contains(0, 1));
    fetched.Add(10, 20);
    fetched.Add(30, 40);
    EXPECT_TRUE(fetched.Contains(10, 20));
    EXPECT_TRUE(fetched.Contains(12, 18));
    EXPECT_FALSE(fetched.Contains(9, 20));
    EXPECT_FALSE(fetched.Contains(15, 35));
    // Ranges are half-open; adding 20..30 touches both neighbours and merges all three, so 10..40
    // is contained.
    fetched.Add(20, 30);  // touching both: one range
    EXPECT_TRUE(fetched.Contains(10, 40));
    fetched.Add(5, 45);
    EXPECT_TRUE(fetched.Contains(5, 45));
    EXPECT_FALSE(fetched.Contains(4, 45));
    // An empty range adds nothing, so 45..51 still has a gap from 45 to 50.
    fetched.Add(50, 50);
    EXPECT_FALSE(fetched.Contains(45, 51));
}

TEST(FetchedRanges, MissingListsTheGapsInOrder) {
    using Gaps = std::vector<std::pair<uint64_t, uint64_t>>;
    common::FetchedRanges fetched;
    // Missing lists the unfetched gaps inside the asked range, clipped to it: with 10..20 and
    // 30..40 held, 15..35 misses only 20..30, and 38..45 misses only 40..45.
    EXPECT_EQ(fetched.Missing(0, 10), (Gaps{{0, 10}}));
    EXPECT_EQ(fetched.Missing(5, 5), Gaps{});
    fetched.Add(10, 20);
    fetched.Add(30, 40);
    EXPECT_EQ(fetched.Missing(0, 50), (Gaps{{0, 10}, {20, 30}, {40, 50}}));
    EXPECT_EQ(fetched.Missing(15, 35), (Gaps{{20, 30}}));
    EXPECT_EQ(fetched.Missing(12, 18), Gaps{});
    EXPECT_EQ(fetched.Missing(20, 30), (Gaps{{20, 30}}));
    EXPECT_EQ(fetched.Missing(25, 40), (Gaps{{25, 30}}));
    EXPECT_EQ(fetched.Missing(38, 45), (Gaps{{40, 45}}));
}

}  // namespace
