#pragma once
// Every buffer of the firmware loader whose size a file decides is sized
// through these. Running out of memory prints "\n>> out of memory\n" on the
// progress stream and fails the load; the process goes on, so a recorder
// that cannot load its card keeps running.
//
// `Vector` is a std::vector (of any allocator).

#include <cstddef>
#include <cstdio>
#include <new>

namespace cardlib {

void ReportOutOfMemory(std::FILE* progress);

// `buffer` := `count` value-initialised elements. False (the buffer as it
// was) when memory runs out.
template <typename Vector>
bool loader_alloc(Vector& buffer, size_t count, std::FILE* progress) {
    try {
        buffer.assign(count, typename Vector::value_type{});
        return true;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(progress);
        return false;
    }
}

// Room for `capacity` elements in `buffer`, which keeps its elements. False
// (the buffer as it was) when memory runs out.
template <typename Vector>
bool loader_realloc(Vector& buffer, size_t capacity, std::FILE* progress) {
    try {
        buffer.reserve(capacity);
        return true;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(progress);
        return false;
    }
}

}  // namespace cardlib
