#pragma once
// ComPtr: holds one reference to an interface and releases it when it goes
// out of scope. Copies add a reference; moves hand it over.

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

namespace platform::com {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference to `pointer`.
    explicit ComPtr(T* pointer) : pointer_(pointer) {
        if (pointer_) pointer_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller owns (no AddRef).
    static ComPtr Attach(T* pointer) {
        ComPtr result;
        result.pointer_ = pointer;
        return result;
    }

    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    void Reset() {
        if (T* old = std::exchange(pointer_, nullptr)) old->Release();
    }
    // Releases what is held and gives the slot for a call that fills it
    // with a new reference (QueryInterface, CreateInstance).
    void** PutVoid() {
        Reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    // The same slot typed, for a call with a T** out-parameter.
    T** Put() {
        Reset();
        return &pointer_;
    }

    // The same object's `iid` interface (of type U).
    template <class U>
    HRESULT As(const IID& iid, ComPtr<U>& out) const {
        if (!pointer_) return E_POINTER;
        return pointer_->QueryInterface(iid, out.PutVoid());
    }

private:
    T* pointer_ = nullptr;
};

}  // namespace platform::com
