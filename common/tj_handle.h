#pragma once
// TjHandle: owns one TurboJPEG instance (a compressor or a decompressor) and
// destroys it with the object. The TurboJPEG header stays inside
// tj_handle.cpp and ijl_jpeg_lib.cpp; this header only passes the opaque
// handle along.

namespace common {

class TjHandle {
public:
    enum class Kind { Compressor, Decompressor };

    // Creates the instance; check with IsValid (TurboJPEG fails only when
    // out of memory).
    explicit TjHandle(Kind kind);
    ~TjHandle();
    TjHandle(TjHandle&& other) noexcept;
    TjHandle& operator=(TjHandle&& other) noexcept;
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;

    bool IsValid() const { return handle_ != nullptr; }
    // The tjhandle, for the TurboJPEG calls; still owned by this object.
    void* get() const { return handle_; }

private:
    void* handle_;
};

}  // namespace common
