#pragma once
// I/O contexts of our own for libavformat: it reads a Windows Media file
// through a ReadStream and writes one into a file descriptor, so that no
// file name ever reaches FFmpeg's protocols ("pipe:", "http:", ...).

#include <memory>

struct AVIOContext;

namespace platform {

class ReadStream;

struct IoContextDeleter { void operator()(AVIOContext* context) const; };
// Flushes what a writing context holds, then frees its buffer and itself.
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;

// Reads through `stream` from its current position; the stream must outlive
// the context. Throws std::bad_alloc when FFmpeg has no memory.
IoContextPtr MakeReadIo(ReadStream& stream);

// Writes into `fd` (not owned), which must stay open while the context
// lives; seekable when the descriptor is. Throws std::bad_alloc.
IoContextPtr MakeWriteIo(int fd);

}  // namespace platform
