#pragma once
// RecordingFile: the one class through which a screen recording (".kvd") is
// created, appended to, finalised, read and navigated.
//
// File layout (current; what the recorder writes):
//
//   offset         size        content
//   0              4           header word H, uint32 LE: 4 + 32 * N once
//                              finalised; the text "0000" while being written
//   4              32 * N      N tagINDEX records in write (= time) order
//   4 + 32 * N     ...         unwritten slots, '0' (0x30) fill, up to
//   10,368,004     to the end  payloads, back to back in append order
//
// The index reserve holds 324,000 records; payloads always start at
// 10,368,004. The older layout (written only by the cut of such a file) has
// no header word: records start at offset 0 (so its first word reads 1), its
// index area ends at 1,152,000 and payloads start there.
//
// Sharing: Create and Update hold the file exclusively; SharedRead admits
// other readers and keeps writers out (LockedFile).
//
// A path that begins with "http://" (any case) is a recording served over
// HTTP (URL mode): Open fetches the index with range requests and a download
// thread fetches payloads into memory. The local operations live in
// recording_file.cpp and recording_file_index.cpp, URL mode in
// recording_file_http.cpp, the cut in recording_file_cut.cpp.
//
// Threads: the writing calls (Open, Append, Close) come from one thread at a
// time. A reader is opened on one thread, before any other thread uses it;
// after that Seek, SetPlayCursor, NextFrame, ReadAt, FindKeyFrame and the
// reads of the shared fields are safe from the player's threads: the play
// cursor is locked and the flags are atomic. Close and destruction come from
// the owner once no other thread uses the object.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/cut_span.h"
#include "common/download_worker.h"
#include "common/locked_file.h"
#include "common/tag_index.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/manual_reset_event.h"
#include "platform/http/http_session.h"

namespace common {

class RecordingFile {
public:
    enum OpenMode : int { Update = 0, Create = 1, SharedRead = 2 };
    // The layout a create-mode Open writes. Older: index records from offset
    // 0, payloads from 1,152,000 (room for 36,000 records), no header word;
    // only the cut writes it, for a source of that layout.
    enum class Layout { Current, Older };

    // A place in `records()`: an index, where records().size() is the end.
    using Position = size_t;

    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint32_t kIndexReserve = 10'368'000;
    static constexpr uint32_t kDataStart = kHeaderSize + kIndexReserve;  // 10,368,004
    static constexpr uint32_t kMaxRecords = kIndexReserve / index_record::kSize;  // 324,000
    static constexpr uint32_t kOlderIndexEnd = 1'152'000;  // older layout: index area and data start
    static constexpr uint32_t kOlderLayoutWord = 1;
    static constexpr uint32_t kMaxFileOffset = 0x7FFFFFFF;  // payloads end at or before 2^31 - 1
    static constexpr uint8_t kFillByte = '0';

    // Keeps the whole path (never shortened), the mode and the layout to
    // write; opens nothing. A URL ignores the mode.
    RecordingFile(std::string path, OpenMode mode, Layout layout = Layout::Current);
    // Create mode on `created`, a file the caller has just made at `path`
    // and opened for writing: Open writes into that very file and never
    // opens `path` again, so a name swapped for a link meanwhile leads
    // nowhere.
    RecordingFile(platform::FileDescriptor created, std::string path, Layout layout);
    // Stops and joins the download thread (URL mode) and closes the file
    // without finalising it: a recording destroyed before Close keeps its
    // header "0000" and stays readable.
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Opens as the mode says. Create makes (or truncates, once the lock is
    // held) the file and writes the pre-fill; Update and SharedRead open an
    // existing file and load its index. False when the file cannot be opened
    // in the mode (missing, held by somebody else, no right), when the
    // pre-fill cannot be written, or when the index lists no record. A failed
    // Open leaves the object closed. On an object already open it only moves
    // the play cursor to the first record and returns true.
    bool Open();

    // Create mode: appends `record` and its `record.size` payload bytes from
    // `record.data`. The payload is written before the index record, so no
    // index record ever points at bytes that did not land. On success
    // `record.offset` is set to where the payload went; all other fields are
    // written as given. False, with nothing recorded, when no file is open in
    // the create mode, when the index is full (324,000 records), when the
    // payload would end past 2^31 - 1, when `size` is the unwritten-slot
    // value or `data` is missing for a payload, or on a write error.
    // AppendFailure then says which.
    bool Append(tagINDEX& record);
    // Appends `records` in order as Append does each, with one write for all
    // their payloads and then one for all their index records: for long runs
    // of records at once (the cut's copies). All payloads land before any of
    // the index records. False, with nothing recorded, when any of them would
    // be refused or a write fails; the offsets are then left as given.
    bool AppendRun(std::span<tagINDEX> records);
    // Why the last Append failed, in words ("the index is full", "File too
    // large", ...); empty before any failure.
    const std::string& AppendFailure() const { return appendFailure_; }

    // Finalises a create-mode file of the current layout that has records
    // (header word := H) and closes the file. False when the header word or
    // the close failed. Nothing is written for a file without records, of
    // the older layout or opened to read.
    bool Close();

    // Reads the header word and the index into `records` and `keyFrames`,
    // recomputing each listed record's flags, sets `duration` and puts the
    // play cursor on the first record. Open calls it; it must finish before
    // any other thread uses the object. False when no record is listed.
    bool LoadIndex();

    // Positions the play cursor for time `t`: 0 and 1 go to the first record;
    // otherwise to record i of the first pair with time(i) < t < time(i + 1),
    // setting `seeked`, `playTime` := time(i) and clearing `bufferSignalled`.
    // False when no pair brackets t; nothing changes then.
    bool Seek(uint32_t t);
    // Positions the play cursor for time `t` whatever t is: on the record
    // before the first record later than t (the last record at or before t
    // in a well-ordered index), or on the first record when t comes before
    // them all, and announces the move to the download thread as Seek does.
    // The player calls it when Seek finds no bracketing pair, so that the
    // picture it rebuilds is the one at t. Nothing when nothing is loaded.
    void SeekNearest(uint32_t t);
    // The full-area rectangle that applies before `t`: the rectangle of the
    // last key frame earlier than t, else of the first key frame. Empty when
    // nothing is loaded.
    Rect KeyFrameRect(uint32_t t) const;
    // The record a picture has to be rebuilt from to show the record at the
    // play cursor: walking back from the cursor (from the last record when
    // the cursor is at the end), the first whose rectangle is
    // KeyFrameRect(t); the first record when none is.
    Position FindKeyFrame(uint32_t t) const;

    // Results of NextFrame and ReadAt.
    static constexpr int kNoPayload = 0;  // record without payload, or its payload could not be read
    static constexpr int kEnd = 1;        // no record to read
    static constexpr int kFrame = 2;      // record read, payload in out.data (unless skipped)
    static constexpr int kKeyFrameMarker = 4;

    // Every call that fills `out` overwrites its first 32 bytes (not `data`)
    // and reads payloads into `out.data`, which holds `capacity` bytes.
    //
    // Reads the record at the play cursor into `out` and advances the
    // cursor (after moving it to the first record when `rewind`): kEnd at the
    // end, kKeyFrameMarker for a marker (no payload read), kFrame when
    // `skipPayload` or the payload was read, kNoPayload for a record of size 0
    // or whose payload does not fit `capacity` or cannot be read whole.
    int NextFrame(tagINDEX& out, size_t capacity, bool skipPayload, bool rewind);
    // Reads the record at `position` (the one after it when it is a marker)
    // with its payload; the play cursor does not move. kFrame when read,
    // kNoPayload when the payload could not be read, kEnd when there is no
    // record there (at the end, or a marker that is the last record).
    int ReadAt(tagINDEX& out, size_t capacity, Position position);
    // Fills `record.data` with the `record.size` payload bytes at
    // `record.offset`. False when the size exceeds `capacity`, when nothing
    // is open, or when fewer bytes could be read (the rest of the buffer is
    // then undefined). Safe from several threads at once.
    bool ReadPayload(tagINDEX& record, size_t capacity);
    // Writes `length` bytes of `buffer` to a new file at `path` (created or
    // truncated), as a debugging aid. False when it cannot be written whole.
    static bool DumpBuffer(const std::string& path, const uint8_t* buffer, size_t length);

    // ---- the cut (recording_file_cut.cpp) --------------------------------
    // Writes to `output` this recording without the time spans given (ms,
    // both ends included, in any order; overlapping and touching spans are
    // merged): the kept records are copied as they are, moved earlier by
    // what was removed before them, and wherever the kept timeline joins
    // after removed records, and wherever records share one time (a first
    // record at 0 included), one full frame composed from the last full
    // frame up to there replaces them. The output has the source's layout;
    // it is written to a temporary file beside `output` and renamed over it
    // only when complete, so a failed cut leaves an existing output as it
    // was. A symbolic link as `output` is followed.
    //
    // The object must be a local recording open in the Update or SharedRead
    // mode (a URL is refused and stays open). False, with report.reason
    // telling why, when a span starts after its end, when `output` is this
    // recording (by any name) or somebody holds it open, on any read or
    // write error, on a payload that lies outside the file, and when the
    // output would pass the layout's limits. The in-memory index is changed
    // (types and times) and the file is closed once the cut has begun; the
    // object is not used for reading afterwards.
    bool Cut(const std::string& output, std::vector<CutSpan> spans, CutReport& report);
    // Marks the record at `record` against sorted, merged spans: one inside
    // a span, decided by `time` (its time as recorded, before any earlier
    // mark moved it), is removed (type 0) and given the span's start less
    // the lengths (end - start) of the spans before it; a kept successor
    // whose time lies after that span then starts at the span's end + 1. A
    // key-frame marker is never removed.
    void MarkCut(Position record, const std::vector<CutSpan>& spans, uint32_t time);
    // Gives the kept records their new times: each follows its kept
    // predecessor by the distance the predecessor had to its own successor
    // (removed ones included, as marked), and every kept record gets type 1.
    void Retime();

    // ---- state for the player --------------------------------------------
    const std::string& path() const { return path_; }
    bool urlMode() const { return urlMode_; }
    OpenMode openMode() const { return openMode_; }
    bool opened() const { return opened_; }
    uint32_t duration() const { return duration_; }
    uint32_t headerWord() const { return headerWord_; }
    // Fixed once the index is loaded.
    const std::vector<tagINDEX>& records() const { return records_; }
    const std::vector<tagINDEX>& keyFrames() const { return keyFrames_; }
    Position playCursor() const;
    // Moves the play cursor (clamped to the end); the player's stop puts it
    // back on the first record with SetPlayCursor(0).
    void SetPlayCursor(Position position);

    // Writer state (create mode).
    uint32_t dataStart() const { return dataStart_; }
    uint32_t indexCursor() const { return indexCursor_; }
    uint32_t dataCursor() const { return dataCursor_; }

    // URL-mode hand-over between the control's, the playback and the
    // download threads.
    bool releaseWaiters() const { return releaseWaiters_.load(); }
    // Set by the play engine's stop; stays set for the object's life.
    void SetReleaseWaiters() { releaseWaiters_.store(true); }
    // The reader's own buffering event (manual reset); null outside URL mode.
    platform::ManualResetEvent* bufferEvent() const { return bufferEvent_.get(); }
    Position downloadCursor() const { return downloadCursor_.load(); }
    uint32_t downloadedUpTo() const { return downloadedUpTo_.load(); }
    bool seeked() const { return seeked_.load(); }
    uint32_t playTime() const { return playTime_.load(); }
    void SetPlayTime(uint32_t ms) { playTime_.store(ms); }
    bool bufferSignalled() const { return bufferSignalled_.load(); }
    void SetBufferSignalled(bool value) { bufferSignalled_.store(value); }
    uint32_t remoteSize() const { return remoteSize_; }
    // Whether the payload of the record at `position` has been downloaded,
    // or there is nothing to wait for (no payload, a payload outside the
    // file, not URL mode). Payload reads of a record not yet downloaded copy
    // nothing and fail, so the playback thread waits on bufferEvent() while
    // this is false for the record it reads next; after a seek that includes
    // every record from the key frame on, which the download thread fetches
    // first.
    bool IsFetched(Position position) const;
    // URL mode: reads bytes [from, to] of the recording into `buffer`, which
    // holds `capacity` bytes, with one range request of its own (any thread,
    // opened or not). Returns how many bytes arrived (0 when the request
    // failed); -1, asking for nothing, when from >= to, from < 0, the range
    // does not fit `capacity`, or the object is not in URL mode.
    int RangeRead(uint8_t* buffer, size_t capacity, int from, int to);

    // Where LoadIndex reads a recording's header word and index bytes: the
    // local file, or the two range requests of URL mode.
    class IndexSource {
    public:
        virtual ~IndexSource() = default;
        // The 4 bytes at offset 0 as a little-endian word; false when fewer
        // arrive.
        virtual bool ReadHeaderWord(uint32_t& word) = 0;
        // Starts the index read at `from`; no byte at or past `bound` is asked
        // for.
        virtual void BeginIndex(uint32_t from, uint32_t bound) = 0;
        // The next index bytes in order; returns how many arrived. Fewer than
        // `size` ends the index.
        virtual size_t ReadIndex(uint8_t* out, size_t size) = 0;
        // The recording's whole length in bytes when known (0 otherwise); it
        // only sizes the lists ahead of a large index.
        virtual uint64_t Length() const { return 0; }
    };

private:
    bool OpenLocal();
    // Empties the lists and the duration.
    void ClearIndex();
    bool LoadIndexFrom(IndexSource& source);
    // The cut's steps once its output is ready (recording_file_cut.cpp).
    bool WriteCut(RecordingFile& output, const std::vector<uint32_t>& recorded, CutReport& report);
    // Walking back from `from`, the first record whose rectangle is
    // KeyFrameRect(t); the first record when none is.
    Position KeyFrameBefore(Position from, uint32_t t) const;
    bool ReadPayloadLocal(tagINDEX& record);
    // Puts the play cursor on `position` for a seek and tells the download
    // thread (playTime, bufferSignalled, then seeked).
    void MoveForSeek(Position position);

    // URL mode, in recording_file_http.cpp.
    bool OpenUrl();
    bool QueryLength();
    bool LoadIndexUrl();
    bool ReadPayloadUrl(tagINDEX& record);
    void CloseUrl();

    // ---- every mode ----
    std::string path_;
    OpenMode openMode_ = Update;  // kept for local paths only
    Layout layout_ = Layout::Current;  // what a create-mode Open writes
    bool urlMode_ = false;
    bool opened_ = false;  // a local open succeeded and Close has not run
    uint32_t duration_ = 0;
    uint32_t headerWord_ = 0;  // as last read by LoadIndex or written by Close
    std::vector<tagINDEX> records_;  // listed records, flags recomputed; data unused
    std::vector<tagINDEX> keyFrames_;

    mutable std::mutex cursorMutex_;
    Position playCursor_ = 0;  // guarded by cursorMutex_

    // ---- local file ----
    LockedFile file_;
    platform::FileDescriptor created_;  // the file to create into, until Open takes it
    uint32_t dataStart_ = kDataStart;
    uint32_t indexCursor_ = kHeaderSize;  // offset of the next index record to append
    uint32_t dataCursor_ = kDataStart;    // offset of the next payload to append
    std::string appendFailure_;

    // ---- URL mode (fields filled by recording_file_http.cpp) ----
    std::string requestUrl_;                          // the URL the requests ask for
    uint32_t remoteSize_ = 0;                         // Content-Length of the recording
    uint32_t base_ = 0;                               // file offset at buffer offset 0: the first record's
    std::unique_ptr<platform::HttpSession> session_;  // the opening thread's connection, during Open
    std::unique_ptr<DownloadBuffer> buffer_;          // the download buffer, remoteSize_ bytes
    std::unique_ptr<FetchedRanges> fetched_;          // what of the buffer has arrived
    std::unique_ptr<platform::ManualResetEvent> bufferEvent_;
    std::atomic<Position> downloadCursor_{0};
    std::atomic<uint32_t> downloadedUpTo_{0};
    std::atomic<bool> seeked_{false};
    std::atomic<bool> bufferSignalled_{false};
    std::atomic<uint32_t> playTime_{0};
    std::atomic<bool> releaseWaiters_{false};
    // Last, so that it is destroyed first: the download thread ends before
    // anything it uses goes.
    std::unique_ptr<DownloadWorker> download_;
};

}  // namespace common
