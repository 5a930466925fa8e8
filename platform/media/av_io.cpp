/*
 * Builds AVIOContexts whose callbacks go to a ReadStream for reading or to a raw file descriptor
 * for writing. Each callback translates between FFmpeg's conventions (byte counts, AVERROR codes,
 * AVSEEK_SIZE queries) and the stream's MediaResult or POSIX calls. Allocate gives each context a
 * 64 KiB av_malloc buffer. IoContextDeleter frees that buffer separately, since avio_context_free
 * leaves it, after a final flush for writing contexts.
 */
#include "platform/media/av_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

#include "platform/base/file_descriptor.h"
#include "platform/media/read_stream.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace platform {
namespace {

constexpr int kBufferSize = 64 * 1024;

int ReadFromStream(void* opaque, uint8_t* buffer, int size) {
    uint32_t got = 0;
    if (!MediaSucceeded(static_cast<ReadStream*>(opaque)->Read(buffer, static_cast<uint32_t>(size), got))) {
        return AVERROR(EIO);
    }
    // A read of zero bytes reports end of file; a failed read reports EIO.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
    auto* stream = static_cast<ReadStream*>(opaque);
    // AVSEEK_SIZE asks for the total size; ENOSYS tells FFmpeg the size is unknown.
    if (whence & AVSEEK_SIZE) {
        uint64_t size = 0;
        return MediaSucceeded(stream->Stat(size)) ? static_cast<int64_t>(size) : AVERROR(ENOSYS);
    }
    uint32_t origin = 0;
    // AVSEEK_FORCE is stripped; only the three standard origins are mapped.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: origin = kStreamSeekSet; break;
        case SEEK_CUR: origin = kStreamSeekCurrent; break;
        case SEEK_END: origin = kStreamSeekEnd; break;
        default: return AVERROR(EINVAL);
    }
    uint64_t position = 0;
    if (!MediaSucceeded(stream->Seek(offset, origin, position))) return AVERROR(EINVAL);
    return static_cast<int64_t>(position);
}

int WriteToDescriptor(void* opaque, uint8_t* buffer, int size) {
    // The descriptor is carried in the opaque pointer's value itself and points at nothing.
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(opaque));
    if (!WriteAll(fd, std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size)))) {
        // An errno of 0 becomes EIO, because AVERROR(0) would be 0 and read as zero bytes written
        // rather than a failure.
        return AVERROR(errno ? errno : EIO);
    }
    return size;
}

int64_t SeekDescriptor(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(opaque));
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return fstat(fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
    }
    // Once AVSEEK_FORCE is stripped, FFmpeg's whence values are the standard SEEK_* ones, so they
    // go straight to lseek.
    const off_t position = lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

IoContextPtr Allocate(bool write, void* opaque, int (*read)(void*, uint8_t*, int),
                      int (*writePacket)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) throw std::bad_alloc();
    AVIOContext* context = avio_alloc_context(buffer, kBufferSize, write ? 1 : 0, opaque, read, writePacket, seek);
    if (!context) {
        // No context owns the buffer yet, so it is freed here.
        av_free(buffer);
        throw std::bad_alloc();
    }
    return IoContextPtr(context);
}

}  // namespace

void IoContextDeleter::operator()(AVIOContext* context) const {
    if (context->write_flag) avio_flush(context);
    av_freep(&context->buffer);
    avio_context_free(&context);
}

IoContextPtr MakeReadIo(ReadStream& stream) {
    return Allocate(false, &stream, ReadFromStream, nullptr, SeekStream);
}

IoContextPtr MakeWriteIo(int fd) {
    IoContextPtr context = Allocate(true, reinterpret_cast<void*>(static_cast<intptr_t>(fd)), nullptr,
                                    WriteToDescriptor, SeekDescriptor);
    // A pipe cannot be sought: the muxer then leaves its header as written
    // first instead of rewriting it at the end.
    if (lseek(fd, 0, SEEK_CUR) < 0) context->seekable = 0;
    return context;
}

}  // namespace platform
