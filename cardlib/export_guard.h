#pragma once
// Keeps exceptions from unwinding into the library's C callers.

namespace cardlib {

// Runs an export's body; an exception (running out of memory is the only
// one expected) becomes `failure`.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace cardlib
