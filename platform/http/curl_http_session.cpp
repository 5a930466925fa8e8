// HttpSession on libcurl. Each session drives its one easy handle through a
// multi handle of its own, because the multi interface is what lets another
// thread interrupt a transfer at once (curl_multi_wakeup): a stalled server
// must not hold up the join of the thread that waits for it.

#include "platform/http/http_session.h"

#include "platform/base/debug_output.h"
#include "platform/base/text.h"
#include "platform/base/text_error.h"
#include "platform/base/tick.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// How long one wait for network activity may last before the abort flag and
// the time-out are looked at again. Abort wakes the wait at once; this only
// bounds how late an injected tick is noticed.
constexpr int kPollMs = 100;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Strict decimal: digits only, no sign, no overflow.
std::optional<uint64_t> ParseDecimal(std::string_view text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

const char* HttpOutcomeText(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Ok: return "ok";
        case HttpOutcome::Aborted: return "aborted";
        case HttpOutcome::TimedOut: return "timed out";
        case HttpOutcome::Failed: return "failed";
        case HttpOutcome::BadStatus: return "unusable status";
        case HttpOutcome::BadRange: return "answer not for the range asked";
    }
    return "?";
}

class HttpSession::Impl {
public:
    Impl() {
        GlobalInit();
        easy_.reset(curl_easy_init());
        multi_.reset(curl_multi_init());
        if (!easy_ || !multi_) throw TextError("HTTP: cannot create a connection handle");
        CURL* e = easy_.get();
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    }

    ~Impl() { Detach(); }

    HttpAnswer Begin(const std::string& url, bool ranged, uint32_t first, uint32_t last);
    size_t Read(uint8_t* out, size_t size);
    HttpAnswer End();

    void Abort() {
        aborted_.store(true);
        curl_multi_wakeup(multi_.get());
    }
    bool IsAborted() const { return aborted_.load(); }

private:
    // Body bytes held between the library and the reader. Past this much the
    // transfer is paused until the reader has taken them.
    static constexpr size_t kStageLimit = 64 * 1024;

    // What one request wants and what its answer has shown so far.
    struct Request {
        bool ranged = false;
        uint32_t first = 0;
        uint64_t wanted = 0;  // bytes the reader may receive
        int status = 0;
        std::optional<uint64_t> contentLength;
        std::optional<uint64_t> rangeStart;
        bool checked = false;  // the answer has been judged
        HttpOutcome verdict = HttpOutcome::Ok;
        bool stoppedHere = false;  // the transfer was ended on purpose
        bool done = false;         // the library finished the transfer
        CURLcode result = CURLE_OK;
        HttpOutcome interrupted = HttpOutcome::Ok;  // aborted, timed out, or the multi handle failed
        bool paused = false;
        uint64_t staged = 0;  // body bytes taken from the library
        uint64_t handedOut = 0;
        uint32_t lastActivity = 0;
    };

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    HttpOutcome Judge() const;
    size_t Available() const { return stage_.size() - stageRead_; }
    template <typename Ready>
    void Drive(Ready ready);
    void Detach();
    HttpAnswer Answer(HttpOutcome outcome) const;

    std::unique_ptr<CURL, CurlEasyDeleter> easy_;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi_;
    std::unique_ptr<curl_slist, CurlListDeleter> headers_;
    std::atomic<bool> aborted_{false};
    bool attached_ = false;  // the easy handle is in the multi handle
    char errorText_[CURL_ERROR_SIZE] = {};
    Request request_;
    std::vector<uint8_t> stage_;
    size_t stageRead_ = 0;
    uint8_t* direct_ = nullptr;  // where a waiting Read wants its next bytes
    size_t directRoom_ = 0;
};

size_t HttpSession::Impl::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    Request& r = impl->request_;
    const size_t length = size * count;
    r.lastActivity = TickCount();
    std::string_view line(data, length);
    if (StartsWithIgnoreAsciiCase(line, "http/")) {
        // A new answer (the first, or the one after a redirect): forget the last.
        r.status = 0;
        r.contentLength.reset();
        r.rangeStart.reset();
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            const auto code = ParseDecimal(Trim(line.substr(space + 1, 3)));
            if (code) r.status = static_cast<int>(*code);
        }
    } else if (StartsWithIgnoreAsciiCase(line, "content-length:")) {
        r.contentLength = ParseDecimal(Trim(line.substr(15)));
    } else if (StartsWithIgnoreAsciiCase(line, "content-range:")) {
        std::string_view value = Trim(line.substr(14));
        if (StartsWithIgnoreAsciiCase(value, "bytes ")) {
            value = Trim(value.substr(6));
            const size_t dash = value.find('-');
            if (dash != std::string_view::npos) r.rangeStart = ParseDecimal(value.substr(0, dash));
        }
    }
    return length;
}

HttpOutcome HttpSession::Impl::Judge() const {
    const Request& r = request_;
    if (!r.ranged) return (r.status == 200 || r.status == 206) ? HttpOutcome::Ok : HttpOutcome::BadStatus;
    if (r.status == 206) return (r.rangeStart && *r.rangeStart == r.first) ? HttpOutcome::Ok : HttpOutcome::BadRange;
    // A server that ignores Range sends the whole file; that is usable only
    // when the range asked for starts at its beginning.
    if (r.status == 200) return r.first == 0 ? HttpOutcome::Ok : HttpOutcome::BadRange;
    return HttpOutcome::BadStatus;
}

size_t HttpSession::Impl::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* impl = static_cast<Impl*>(self);
    Request& r = impl->request_;
    const size_t length = size * count;
    r.lastActivity = TickCount();
    if (!r.checked) {
        r.checked = true;
        r.verdict = impl->Judge();
    }
    // Returning less than was given ends the transfer (CURLE_WRITE_ERROR).
    if (r.verdict != HttpOutcome::Ok) return 0;
    if (!r.ranged) {
        r.stoppedHere = true;  // the length query reads no body
        return 0;
    }
    if (impl->Available() >= kStageLimit) {
        // The library keeps this chunk and offers it again once unpaused.
        r.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    size_t take = static_cast<size_t>(std::min<uint64_t>(r.wanted - r.staged, length));
    const bool tooMuch = take < length;
    r.staged += take;
    // While a Read waits and nothing is held back, bytes go straight to the
    // reader's memory; the rest waits in the stage.
    if (impl->Available() == 0 && impl->directRoom_ > 0) {
        const size_t n = std::min(take, impl->directRoom_);
        std::memcpy(impl->direct_, data, n);
        impl->direct_ += n;
        impl->directRoom_ -= n;
        data += n;
        take -= n;
    }
    std::vector<uint8_t>& stage = impl->stage_;
    if (impl->stageRead_ == stage.size()) {
        stage.clear();
        impl->stageRead_ = 0;
    }
    stage.insert(stage.end(), data, data + take);
    if (tooMuch) {
        // Bytes past the range asked for (a 200 answer, or a server sending
        // more than it should) are not wanted.
        r.stoppedHere = true;
        return 0;
    }
    return length;
}

template <typename Ready>
void HttpSession::Impl::Drive(Ready ready) {
    CURL* e = easy_.get();
    CURLM* m = multi_.get();
    Request& r = request_;
    while (!ready() && !r.done && r.interrupted == HttpOutcome::Ok) {
        if (aborted_.load()) {
            r.interrupted = HttpOutcome::Aborted;
            break;
        }
        if (r.paused && Available() == 0) {
            r.paused = false;
            curl_easy_pause(e, CURLPAUSE_CONT);  // may hand over the held chunk at once
            continue;
        }
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            r.interrupted = HttpOutcome::Failed;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m, &left)) {
                if (message->msg == CURLMSG_DONE) r.result = message->data.result;
            }
            r.done = true;
            break;
        }
        if (ready()) break;
        if (static_cast<uint32_t>(TickCount() - r.lastActivity) >= kReceiveTimeoutMs) {
            r.interrupted = HttpOutcome::TimedOut;
            break;
        }
        curl_multi_poll(m, nullptr, 0, kPollMs, nullptr);
    }
}

void HttpSession::Impl::Detach() {
    if (!attached_) return;
    curl_multi_remove_handle(multi_.get(), easy_.get());
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, nullptr);
    headers_.reset();
    attached_ = false;
}

HttpAnswer HttpSession::Impl::Answer(HttpOutcome outcome) const {
    HttpAnswer answer;
    answer.outcome = outcome;
    answer.status = request_.status;
    answer.contentLength = request_.contentLength;
    answer.bytes = request_.handedOut;
    return answer;
}

HttpAnswer HttpSession::Impl::Begin(const std::string& url, bool ranged, uint32_t first, uint32_t last) {
    Detach();
    request_ = Request{};
    request_.ranged = ranged;
    request_.first = first;
    request_.wanted = ranged ? static_cast<uint64_t>(last) - first + 1 : 0;
    stage_.clear();
    stageRead_ = 0;
    errorText_[0] = '\0';
    if (aborted_.load()) {
        request_.interrupted = HttpOutcome::Aborted;
        return Answer(HttpOutcome::Aborted);
    }

    if (ranged) {
        char range[64];
        std::snprintf(range, sizeof range, "Range: bytes=%u-%u", first, last);
        headers_.reset(curl_slist_append(nullptr, range));
        if (!headers_) return Answer(HttpOutcome::Failed);
    }
    CURL* e = easy_.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get());
    if (curl_multi_add_handle(multi_.get(), e) != CURLM_OK) {
        headers_.reset();
        return Answer(HttpOutcome::Failed);
    }
    attached_ = true;
    request_.lastActivity = TickCount();
    // The answer is judged when its first body byte arrives, which is also
    // when its headers are known to be complete, or when it ends empty.
    Drive([this] { return request_.checked; });
    if (request_.interrupted == HttpOutcome::Ok && !request_.checked && request_.done &&
        (request_.result == CURLE_OK)) {
        request_.checked = true;
        request_.verdict = Judge();
    }
    if (request_.checked && request_.verdict == HttpOutcome::Ok) return Answer(HttpOutcome::Ok);
    return End();
}

size_t HttpSession::Impl::Read(uint8_t* out, size_t size) {
    Request& r = request_;
    if (!attached_ || !r.checked || r.verdict != HttpOutcome::Ok) return 0;
    size_t got = 0;
    for (;;) {
        const size_t n = std::min(size - got, Available());
        std::copy_n(stage_.data() + stageRead_, n, out + got);
        stageRead_ += n;
        got += n;
        if (got == size || r.done || r.interrupted != HttpOutcome::Ok) break;
        direct_ = out + got;
        directRoom_ = size - got;
        Drive([this] { return directRoom_ == 0 || Available() > 0; });
        got = static_cast<size_t>(direct_ - out);
        direct_ = nullptr;
        directRoom_ = 0;
        if (got < size && Available() == 0) break;
    }
    r.handedOut += got;
    return got;
}

HttpAnswer HttpSession::Impl::End() {
    Request& r = request_;
    if (attached_ && r.checked && r.verdict == HttpOutcome::Ok && r.staged == r.wanted && Available() == 0) {
        // Everything asked for has been read; let the library see the answer
        // end, so that the connection is kept for the next request instead of
        // being closed under an unfinished transfer.
        Drive([] { return false; });
    }
    Detach();
    HttpOutcome outcome;
    if (r.interrupted != HttpOutcome::Ok) {
        outcome = r.interrupted;
    } else if (r.checked && r.verdict != HttpOutcome::Ok) {
        outcome = r.verdict;
    } else if (!r.done) {
        outcome = HttpOutcome::Ok;  // the reader stopped before the server did
    } else if (r.result == CURLE_OK || (r.result == CURLE_WRITE_ERROR && r.stoppedHere)) {
        outcome = r.checked ? r.verdict : Judge();
    } else {
        outcome = HttpOutcome::Failed;
    }
    if (outcome != HttpOutcome::Ok && outcome != HttpOutcome::Aborted) {
        std::string line = "HTTP request ";
        line += HttpOutcomeText(outcome);
        if (r.status != 0) line += " (status " + std::to_string(r.status) + ")";
        if (errorText_[0] != '\0') line += std::string(": ") + errorText_;
        DebugOutput(line);
    }
    return Answer(outcome);
}

HttpSession::HttpSession() : impl_(std::make_unique<Impl>()) {}
HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::QueryLength(const std::string& url) {
    const HttpAnswer answer = impl_->Begin(url, false, 0, 0);
    return answer.ok() ? impl_->End() : answer;
}

HttpAnswer HttpSession::BeginRange(const std::string& url, uint32_t first, uint32_t last) {
    if (first > last) return HttpAnswer{};
    return impl_->Begin(url, true, first, last);
}

size_t HttpSession::Read(uint8_t* out, size_t size) { return impl_->Read(out, size); }
HttpAnswer HttpSession::End() { return impl_->End(); }
void HttpSession::Abort() { impl_->Abort(); }
bool HttpSession::IsAborted() const { return impl_->IsAborted(); }

}  // namespace platform
