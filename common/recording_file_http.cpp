// URL mode of RecordingFile: a recording read over HTTP. Open asks for the
// recording's length, reads the header word and the index with two range
// requests (the index record by record as it streams in), maps the download
// buffer and starts the download thread (DownloadWorker); payload reads then
// copy from the buffer what has arrived.
#include "common/recording_file.h"

#include <exception>

#include "common/http_range_source.h"
#include "common/recording_url.h"
#include "platform/base/byte_order.h"
#include "platform/base/debug_output.h"

namespace common {
namespace {

// The header word and the index, each from one range request on the opening
// thread's connection. A request that fails, or an answer that breaks off,
// marks the whole read as failed.
class UrlIndexSource : public RecordingFile::IndexSource {
public:
    UrlIndexSource(platform::HttpSession& session, const std::string& url, uint64_t length)
        : session_(session), url_(url), length_(length) {}

    bool ReadHeaderWord(uint32_t& word) override {
        uint8_t bytes[RecordingFile::kHeaderSize];
        if (!session_.BeginRange(url_, 0, RecordingFile::kHeaderSize - 1).ok()) return Fail();
        const size_t got = session_.Read(bytes, sizeof bytes);
        if (!session_.End().ok() || got != sizeof bytes) return Fail();
        word = platform::ReadLe32(bytes);
        return true;
    }

    void BeginIndex(uint32_t from, uint32_t bound) override {
        // The request stays open while the loader reads record after record.
        reading_ = session_.BeginRange(url_, from, bound - 1).ok();
        if (!reading_) Fail();
    }

    size_t ReadIndex(uint8_t* out, size_t size) override { return reading_ ? session_.Read(out, size) : 0; }

    uint64_t Length() const override { return length_; }

    // Closes the index request. False when any request failed or broke off;
    // a body that the server ended, or that the loader stopped reading, is
    // sound.
    bool Finish() {
        if (reading_ && !session_.End().ok()) Fail();
        reading_ = false;
        return !failed_;
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }

    platform::HttpSession& session_;
    const std::string& url_;
    const uint64_t length_;
    bool reading_ = false;
    bool failed_ = false;
};

void Report(const std::string& what, const std::string& path) {
    platform::DebugOutput("RecordingFile: " + what + ": " + MaskUrlPassword(path));
}

}  // namespace

bool RecordingFile::OpenUrl() {
    // Opened already: as for a local file, only the cursor goes back; there
    // is never a second download thread.
    if (download_) {
        SetPlayCursor(0);
        return true;
    }
    const auto url = ParseRecordingUrl(path_);
    if (!url) {
        Report("not a recording URL", path_);
        return false;
    }
    requestUrl_ = url->RequestUrl();
    try {
        session_ = std::make_unique<platform::HttpSession>();
        if (!QueryLength() || !LoadIndex()) {
            CloseUrl();
            return false;
        }
        base_ = records_.front().offset;
        buffer_ = std::make_unique<DownloadBuffer>(remoteSize_);
        fetched_ = std::make_unique<FetchedRanges>();
        bufferSignalled_.store(false);
        bufferEvent_->Reset();

        DownloadLink link{[this] { return playCursor(); },
                          [this](Position position) {
                              // Where the picture at `position` is rebuilt
                              // from: FindKeyFrame for the time just past it,
                              // walking back from `position`.
                              const uint32_t time = records_[position].time;
                              return KeyFrameBefore(position, time == UINT32_MAX ? time : time + 1);
                          },
                          seeked_,
                          playTime_,
                          bufferSignalled_,
                          releaseWaiters_,
                          downloadCursor_,
                          downloadedUpTo_,
                          *bufferEvent_};
        download_ = std::make_unique<DownloadWorker>(records_, base_, remoteSize_, *buffer_, *fetched_,
                                                     std::make_unique<HttpRangeSource>(requestUrl_), std::move(link));
        download_->Start();
    } catch (const std::exception& error) {
        Report(std::string("cannot open: ") + error.what(), path_);
        CloseUrl();
        ClearIndex();
        return false;
    }
    session_.reset();
    return true;
}

bool RecordingFile::QueryLength() {
    const platform::HttpAnswer answer = session_->QueryLength(requestUrl_);
    if (!answer.ok()) {
        Report(std::string("cannot open (") + platform::HttpOutcomeText(answer.outcome) +
                   (answer.status != 0 ? ", status " + std::to_string(answer.status) : std::string()) + ")",
               path_);
        return false;
    }
    // The buffer takes the whole length, and file offsets are signed 32-bit.
    if (!answer.contentLength || *answer.contentLength == 0 || *answer.contentLength > kMaxFileOffset) {
        Report(answer.contentLength ? "unusable length " + std::to_string(*answer.contentLength) : "no length", path_);
        return false;
    }
    remoteSize_ = static_cast<uint32_t>(*answer.contentLength);
    return true;
}

bool RecordingFile::LoadIndexUrl() {
    // The download thread walks the lists; they cannot be loaded again under it.
    if (download_ || !session_) return false;
    UrlIndexSource source(*session_, requestUrl_, remoteSize_);
    const bool listed = LoadIndexFrom(source);
    if (!source.Finish()) {
        Report("the index could not be fetched", path_);
        ClearIndex();
        return false;
    }
    if (!listed) Report("no records in", path_);
    return listed;
}

int RecordingFile::RangeRead(uint8_t* buffer, size_t capacity, int from, int to) {
    if (!urlMode_ || from < 0 || from >= to || buffer == nullptr) return -1;
    if (static_cast<size_t>(to) - static_cast<size_t>(from) + 1 > capacity) return -1;
    const auto url = ParseRecordingUrl(path_);
    if (!url) return -1;
    try {
        // A session of its own: the caller's thread may be any, and the
        // download thread's session is that thread's alone.
        HttpRangeSource source(url->RequestUrl());
        return static_cast<int>(source.Fetch(static_cast<uint32_t>(from), static_cast<uint32_t>(to), buffer));
    } catch (const std::exception& error) {
        Report(std::string("cannot read a range: ") + error.what(), path_);
        return 0;
    }
}

bool RecordingFile::IsFetched(Position position) const { return download_ ? download_->IsFetched(position) : true; }

bool RecordingFile::ReadPayloadUrl(tagINDEX& record) {
    if (!buffer_ || !fetched_ || record.offset < base_) return false;
    // Only what has arrived is copied: a read never sees bytes that the
    // download thread may still be writing.
    if (!fetched_->Contains(record.offset, static_cast<uint64_t>(record.offset) + record.size)) return false;
    return buffer_->Read(record.offset - base_, record.data, record.size);
}

void RecordingFile::CloseUrl() {
    download_.reset();
    session_.reset();
    fetched_.reset();
    buffer_.reset();
    if (bufferEvent_) bufferEvent_->Set();
}

}  // namespace common
