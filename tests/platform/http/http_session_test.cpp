/*
 * Tests HttpSession against a loopback server that serves a 100-byte counting file and can be told
 * to misbehave through Faults. The fixture's Get keeps the call order a client must follow:
 * BeginRange, then Read until a piece comes back short, then End. End's answer carries the outcome
 * and the count of bytes delivered. A table of range cases checks that only the asked-for bytes
 * arrive, or that the answer is refused as BadRange, BadStatus or Failed. Other tests cover the
 * request line, QueryLength, refused schemes, large bodies, stopping early, Abort from another
 * thread and the receive time-out on an injected clock.
 */
#include "platform/http/http_session.h"

#include "platform/base/tick.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/refusing_port.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>

namespace {

using platform::HttpAnswer;
using platform::HttpOutcome;
using platform::HttpSession;
using testsupport::LoopbackHttpServer;

// Each byte holds its index modulo 256, because iota on uint8_t wraps, so any slice shows where it
// came from: byte 31 holds 31 and byte 256 holds 0.
std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

// A loopback port that nobody listens on.
class HttpSessionTest : public ::testing::Test {
protected:
    // Every test starts with rec/a.kvd serving bytes 0..99; Serve and SetFaults can change this
    // afterwards.
    HttpSessionTest() : content_(Counting(100)) { server_.Serve("rec/a.kvd", content_); }

    // Reads the whole answer in pieces of `piece` bytes; the outcome is
    // Begin's when it refused the answer, else End's.
    HttpAnswer Get(uint32_t first, uint32_t last, std::vector<uint8_t>& body, size_t piece = 7,
                   const std::string& path = "rec/a.kvd") {
        // A refused begin is handed back as it stands, with nothing added to body and no End
        // called.
        const HttpAnswer begun = session_.BeginRange(server_.Url(path), first, last);
        if (!begun.ok()) return begun;
        std::vector<uint8_t> chunk(piece);
        for (;;) {
            // A piece shorter than asked ends the loop, whether the body is complete or broke off;
            // End then tells which. With piece 7 and a 10-byte range the reads give 7, then 3.
            const size_t got = session_.Read(chunk.data(), piece);
            body.insert(body.end(), chunk.begin(), chunk.begin() + got);
            if (got < piece) break;
        }
        return session_.End();
    }

    // Holds the expected bytes that the range cases slice their bodies from.
    std::vector<uint8_t> content_;
    LoopbackHttpServer server_;
    HttpSession session_;
};

// One row of the range table: the faults to set, the inclusive range asked for, and the outcome
// and slice of content_ the answer must give. bodySize is also the byte count expected in the
// answer.
struct RangeCase {
    const char* name;
    LoopbackHttpServer::Faults faults;
    uint32_t first;
    uint32_t last;
    HttpOutcome outcome;
    size_t bodyFrom;  // expected body: content[bodyFrom, bodyFrom + bodySize)
    size_t bodySize;
};

// Applies one change to default Faults, so a row can set a single fault with a captureless lambda,
// which converts to the function pointer.
LoopbackHttpServer::Faults With(void (*change)(LoopbackHttpServer::Faults&)) {
    LoopbackHttpServer::Faults faults;
    change(faults);
    return faults;
}

// Worked rows: 90..199 on a 100-byte file gives bytes 90..99, ten of them. With ignoreRange the
// server sends the whole file; from 0 the session keeps the first 10 bytes, but from 10 it
// refuses. ShortBody reports Failed yet still counts the 4 bytes delivered.
const RangeCase kRangeCases[] = {
    {"Partial", {}, 10, 19, HttpOutcome::Ok, 10, 10},
    {"PastTheEndIsCutByTheServer", {}, 90, 199, HttpOutcome::Ok, 90, 10},
    {"WholeFileForARangeFromZeroIsCut", With([](auto& f) { f.ignoreRange = true; }), 0, 9, HttpOutcome::Ok, 0, 10},
    {"WholeFileForALaterRangeIsRefused", With([](auto& f) { f.ignoreRange = true; }), 10, 19, HttpOutcome::BadRange, 0, 0},
    {"WrongContentRangeStart", With([](auto& f) { f.rangeStartShift = 1; }), 10, 19, HttpOutcome::BadRange, 0, 0},
    {"NotFound", With([](auto& f) { f.status = 404; }), 0, 9, HttpOutcome::BadStatus, 0, 0},
    {"ServerError", With([](auto& f) { f.status = 500; }), 0, 9, HttpOutcome::BadStatus, 0, 0},
    {"ShortBody", With([](auto& f) { f.closeAfter = 4; }), 10, 19, HttpOutcome::Failed, 10, 4},
    {"NoContentLength", With([](auto& f) { f.noContentLength = true; }), 10, 19, HttpOutcome::Ok, 10, 10},
    {"RedirectsWithinTheBound", With([](auto& f) { f.redirects = HttpSession::kMaxRedirects; }), 10, 19, HttpOutcome::Ok, 10, 10},
    {"TooManyRedirects", With([](auto& f) { f.redirects = HttpSession::kMaxRedirects + 1; }), 10, 19, HttpOutcome::Failed, 0, 0},
    {"RedirectToAnotherScheme", With([](auto& f) { f.redirects = 1; f.redirectTo = "ftp://127.0.0.1/a.kvd"; }), 10, 19, HttpOutcome::Failed, 0, 0},
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeAnswers : public HttpSessionTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeAnswers, DeliverOnlyWhatWasAskedFor) {
    const RangeCase& c = GetParam();
    server_.SetFaults(c.faults);
    std::vector<uint8_t> body;
    const HttpAnswer answer = Get(c.first, c.last, body);
    EXPECT_EQ(answer.outcome, c.outcome) << platform::HttpOutcomeText(answer.outcome);
    EXPECT_EQ(answer.bytes, c.bodySize);
    // For refused rows bodySize is 0, so the expected body is empty.
    const std::vector<uint8_t> expected(content_.begin() + c.bodyFrom, content_.begin() + c.bodyFrom + c.bodySize);
    EXPECT_EQ(body, expected);
}

INSTANTIATE_TEST_SUITE_P(Http, RangeAnswers, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both ends are inclusive, so 4-35 names 32 bytes; the target is sent with a leading slash.
TEST_F(HttpSessionTest, SendsTheRangeHeaderAsInclusiveDecimals) {
    std::vector<uint8_t> body;
    ASSERT_TRUE(Get(4, 35, body).ok());
    const auto log = server_.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].target, "/rec/a.kvd");
    EXPECT_EQ(log[0].range, "bytes=4-35");
}

TEST_F(HttpSessionTest, QueryLengthReadsTheHeaderOnly) {
    const HttpAnswer answer = session_.QueryLength(server_.Url("rec/a.kvd"));
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentLength, std::optional<uint64_t>(100));
    // An empty logged range shows that QueryLength asked without a Range header.
    EXPECT_EQ(server_.Requests().at(0).range, "");

    LoopbackHttpServer::Faults faults;
    faults.noContentLength = true;
    server_.SetFaults(faults);
    // A missing Content-Length gives nullopt, not zero.
    EXPECT_EQ(session_.QueryLength(server_.Url("rec/a.kvd")).contentLength, std::nullopt);
    // Faults are reset first so that noContentLength does not carry over into the 404 check.
    faults = {};
    faults.status = 404;
    server_.SetFaults(faults);
    EXPECT_EQ(session_.QueryLength(server_.Url("rec/a.kvd")).outcome, HttpOutcome::BadStatus);
}

TEST_F(HttpSessionTest, NoConnectionFails) {
    const testsupport::RefusingPort port;
    const std::string url = "http://127.0.0.1:" + port.Port() + "/a.kvd";
    // A refused connection ends in Failed.
    EXPECT_EQ(session_.QueryLength(url).outcome, HttpOutcome::Failed);
}

TEST_F(HttpSessionTest, OtherSchemesAreRefusedWithoutARequest) {
    // The ftp URL points at the live server's port, so an empty request log proves that the scheme
    // was refused before any connection.
    for (const std::string& url : {"ftp://127.0.0.1:" + std::to_string(server_.port()) + "/rec/a.kvd",
                                  std::string("file:///etc/hostname")}) {
        EXPECT_EQ(session_.QueryLength(url).outcome, HttpOutcome::Failed) << url;
        EXPECT_EQ(session_.BeginRange(url, 0, 9).outcome, HttpOutcome::Failed);
    }
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpSessionTest, ALargeBodyReadInSmallPiecesArrivesWhole) {
    // 3 << 20 is 3,145,728 bytes; read 32 at a time this is 98,304 full pieces and then a read of
    // 0, which ends Get's loop.
    const std::vector<uint8_t> big = Counting(3 << 20);
    server_.Serve("big", big);
    std::vector<uint8_t> body;
    const HttpAnswer answer = Get(0, (3 << 20) - 1, body, 32, "big");
    EXPECT_TRUE(answer.ok());
    EXPECT_EQ(answer.bytes, big.size());
    EXPECT_TRUE(body == big);
}

TEST_F(HttpSessionTest, TheReaderCanStopEarly) {
    server_.Serve("big", Counting(1 << 20));
    // Only 32 of the 1 MiB asked for are read before End.
    ASSERT_TRUE(session_.BeginRange(server_.Url("big"), 0, (1 << 20) - 1).ok());
    uint8_t record[32];
    EXPECT_EQ(session_.Read(record, sizeof record), sizeof record);
    EXPECT_EQ(record[31], 31);
    const HttpAnswer answer = session_.End();
    EXPECT_TRUE(answer.ok());
    // The count is of bytes delivered, not of the range asked for.
    EXPECT_EQ(answer.bytes, 32u);
    // The session goes on with the next request.
    std::vector<uint8_t> body;
    EXPECT_TRUE(Get(10, 19, body).ok());
}

TEST_F(HttpSessionTest, AbortEndsAStalledTransferAndEveryLaterOne) {
    LoopbackHttpServer::Faults faults;
    // The server holds the request without sending any body byte, so the worker blocks in Read.
    faults.stallAfter = 0;
    server_.SetFaults(faults);
    auto pending = std::async(std::launch::async, [&] {
        std::vector<uint8_t> body;
        return Get(0, 9, body).outcome;
    });
    // Waits until the server holds the request, so Abort lands during the transfer and not before
    // it starts.
    server_.WaitForHeld(1);
    session_.Abort();
    EXPECT_EQ(pending.get(), HttpOutcome::Aborted);
    EXPECT_TRUE(session_.IsAborted());
    std::vector<uint8_t> body;
    // Once aborted the session refuses at once; the request log stays at one entry.
    EXPECT_EQ(Get(0, 9, body).outcome, HttpOutcome::Aborted);
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HttpSessionTest, NothingReceivedForTheTimeOutEndsTheTransfer) {
    platform::ScopedFakeTime fake(1000);
    LoopbackHttpServer::Faults faults;
    // The server sends 3 body bytes and then stalls.
    faults.stallAfter = 3;
    server_.SetFaults(faults);
    ASSERT_TRUE(session_.BeginRange(server_.Url("rec/a.kvd"), 0, 9).ok());
    uint8_t bytes[10];
    EXPECT_EQ(session_.Read(bytes, 3), 3u);
    // Reading on waits for bytes that do not come; the injected clock moves
    // past the time-out meanwhile.
    auto pending = std::async(std::launch::async, [&] { return session_.Read(bytes, 7); });
    // Advancing by exactly kReceiveTimeoutMs is enough to end the waiting Read.
    fake.time().Advance(HttpSession::kReceiveTimeoutMs);
    // The timed-out Read returns 0, and End reports TimedOut with the 3 bytes that did arrive.
    EXPECT_EQ(pending.get(), 0u);
    const HttpAnswer answer = session_.End();
    EXPECT_EQ(answer.outcome, HttpOutcome::TimedOut);
    EXPECT_EQ(answer.bytes, 3u);
}

}  // namespace
