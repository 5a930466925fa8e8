// Construction, the local open modes and the writing side of RecordingFile.
#include "common/recording_file.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/base/byte_order.h"
#include "platform/base/debug_output.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/text.h"

namespace common {
namespace {

constexpr std::string_view kUrlScheme = "http://";

void ReportFileError(std::string_view what, const std::string& path, int error) {
    platform::DebugOutput(std::string("RecordingFile: ") + std::string(what) + " " + path + ": " +
                          std::strerror(error));
}

// Writes `length` bytes of '0' from offset 0: the header word and the whole
// index reserve, so the header reads "0000" and every slot reads unwritten.
bool WritePreFill(LockedFile& file, uint32_t length) {
    static const auto fill = [] {
        std::array<uint8_t, 256 * 1024> bytes;
        bytes.fill(RecordingFile::kFillByte);
        return bytes;
    }();
    for (uint32_t done = 0; done < length;) {
        const uint32_t chunk = std::min<uint32_t>(length - done, fill.size());
        if (!file.WriteAt(done, fill.data(), chunk)) return false;
        done += chunk;
    }
    return true;
}

}  // namespace

RecordingFile::RecordingFile(std::string path, OpenMode mode, Layout layout)
    : path_(std::move(path)), layout_(layout) {
    // Every Linux path holds '/', so only the scheme marks a URL.
    urlMode_ = platform::StartsWithIgnoreAsciiCase(path_, kUrlScheme);
    if (urlMode_) {
        bufferEvent_ = std::make_unique<platform::ManualResetEvent>(true);
    } else {
        openMode_ = mode;
    }
}

RecordingFile::RecordingFile(platform::FileDescriptor created, std::string path, Layout layout)
    : path_(std::move(path)), openMode_(Create), layout_(layout), created_(std::move(created)) {}

RecordingFile::~RecordingFile() {
    if (download_) download_->Stop();
    // Deliberately no header word here: a recording whose writer never
    // called Close keeps "0000" and is read up to its last record.
    file_.Close();
}

bool RecordingFile::Open() {
    if (opened_) {
        SetPlayCursor(0);
        return true;
    }
    if (urlMode_) return OpenUrl();
    return OpenLocal();
}

bool RecordingFile::OpenLocal() {
    const bool older = openMode_ == Create && layout_ == Layout::Older;
    dataStart_ = older ? kOlderIndexEnd : kDataStart;
    indexCursor_ = older ? 0 : kHeaderSize;
    dataCursor_ = dataStart_;

    switch (openMode_) {
        case Create:
            if (!(created_.Valid() ? file_.Adopt(std::move(created_), LockedFile::Sharing::Exclusive)
                                   : file_.Open(path_, LockedFile::Access::Write, LockedFile::Sharing::Exclusive))) {
                ReportFileError("cannot create", path_, file_.lastError());
                return false;
            }
            // Truncating only now, with the lock held, keeps a recording that
            // somebody else has open intact. A file that is empty already (a
            // new one) is not truncated: ext4 takes a truncation to 0 for the
            // replacement of a file and starts writing it all back at close.
            if ((file_.Length() != 0 && !file_.Truncate()) || !WritePreFill(file_, dataStart_)) {
                ReportFileError("cannot write the pre-fill of", path_, file_.lastError());
                file_.Close();
                return false;
            }
            ClearIndex();
            SetPlayCursor(0);
            break;
        case Update:
        case SharedRead: {
            const bool update = openMode_ == Update;
            if (!file_.Open(path_, update ? LockedFile::Access::ReadWrite : LockedFile::Access::Read,
                            update ? LockedFile::Sharing::Exclusive : LockedFile::Sharing::Shared)) {
                ReportFileError("cannot open", path_, file_.lastError());
                return false;
            }
            // An index without records gives nothing to play or cut, and every
            // navigation operation needs a first record.
            if (!LoadIndex()) {
                platform::DebugOutput("RecordingFile: no records in " + path_);
                file_.Close();
                return false;
            }
            break;
        }
        default:
            return false;
    }
    opened_ = true;
    return true;
}

bool RecordingFile::Append(tagINDEX& record) { return AppendRun({&record, 1}); }

bool RecordingFile::AppendRun(std::span<tagINDEX> records) {
    const auto fail = [this](const char* why) {
        appendFailure_ = why;
        return false;
    };
    if (!opened_ || urlMode_ || openMode_ != Create) return fail("the recording is not open for writing");
    std::vector<LockedFile::Piece> payloads;
    payloads.reserve(records.size());
    uint64_t dataEnd = dataCursor_;
    for (const tagINDEX& record : records) {
        // The index must never run into the payloads.
        if (indexCursor_ + uint64_t{index_record::kSize} * (payloads.size() + 1) > dataStart_) {
            return fail("the index is full");
        }
        // Offsets are 32-bit in the file and players seek with signed 32-bit
        // offsets, so no payload may end past 2^31 - 1.
        if (dataEnd + record.size > kMaxFileOffset) return fail("the file would pass 2 GiB");
        // A record of this size would read back as an unwritten slot and be lost.
        if (record.size == index_record::kUnwritten) return fail("the payload size cannot be recorded");
        if (record.size != 0 && record.data == nullptr) return fail("the payload is missing");
        payloads.push_back({record.data, record.size});
        dataEnd += record.size;
    }

    // Payloads first: if they fail, no index record points at missing bytes,
    // and the cursors stay where they were for the next records.
    if (dataEnd != dataCursor_ && !file_.WriteAt(dataCursor_, payloads)) {
        ReportFileError("cannot write a payload to", path_, file_.lastError());
        return fail(std::strerror(file_.lastError()));
    }
    std::vector<uint8_t> index(records.size() * index_record::kSize);
    uint32_t offset = dataCursor_;
    for (size_t i = 0; i < records.size(); ++i) {
        tagINDEX written = records[i];
        written.offset = offset;
        offset += written.size;
        const auto bytes = index_record::Encode(written);
        std::copy(bytes.begin(), bytes.end(), index.begin() + static_cast<ptrdiff_t>(i * index_record::kSize));
    }
    if (!index.empty() && !file_.WriteAt(indexCursor_, index.data(), index.size())) {
        ReportFileError("cannot write an index record to", path_, file_.lastError());
        return fail(std::strerror(file_.lastError()));
    }
    for (tagINDEX& record : records) {
        record.offset = dataCursor_;
        dataCursor_ += record.size;
    }
    indexCursor_ += static_cast<uint32_t>(index.size());
    return true;
}

bool RecordingFile::Close() {
    bool ok = true;
    if (file_.IsOpen() && !urlMode_ && openMode_ == Create && layout_ == Layout::Current &&
        indexCursor_ != kHeaderSize) {
        uint8_t word[kHeaderSize];
        platform::WriteLe32(word, indexCursor_);
        if (file_.WriteAt(0, word, sizeof word)) {
            headerWord_ = indexCursor_;
        } else {
            ReportFileError("cannot finalise", path_, file_.lastError());
            ok = false;
        }
    }
    opened_ = false;
    if (!file_.Close()) {
        ReportFileError("cannot close", path_, file_.lastError());
        ok = false;
    }
    if (urlMode_) CloseUrl();
    return ok;
}

bool RecordingFile::DumpBuffer(const std::string& path, const uint8_t* buffer, size_t length) {
    if (buffer == nullptr && length != 0) return false;
    platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.Valid()) {
        ReportFileError("cannot create", path, errno);
        return false;
    }
    const bool written = platform::WriteAll(file.Get(), {reinterpret_cast<const char*>(buffer), length});
    const int error = errno;
    if (!file.Close() || !written) {
        ReportFileError("cannot write", path, written ? errno : error);
        return false;
    }
    return true;
}

RecordingFile::Position RecordingFile::playCursor() const {
    std::lock_guard lock(cursorMutex_);
    return playCursor_;
}

void RecordingFile::SetPlayCursor(Position position) {
    std::lock_guard lock(cursorMutex_);
    playCursor_ = std::min(position, records_.size());
}

}  // namespace common
