/*
 * Owns one TurboJPEG handle, a compressor or a decompressor by Kind, and destroys it once; a move
 * leaves the source null.
 */
#include "common/tj_handle.h"

#include <turbojpeg.h>

#include <utility>

namespace common {

TjHandle::TjHandle(Kind kind) : handle_(kind == Kind::Compressor ? tjInitCompress() : tjInitDecompress()) {}

TjHandle::~TjHandle() {
    if (handle_ != nullptr) tjDestroy(handle_);
}

TjHandle::TjHandle(TjHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

TjHandle& TjHandle::operator=(TjHandle&& other) noexcept {
    if (this != &other) {
        // The self-move check keeps it from destroying the handle it would then take back.
        if (handle_ != nullptr) tjDestroy(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

}  // namespace common
