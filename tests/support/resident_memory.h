#pragma once
// The process's resident memory as /proc/self/status gives it, for tests
// and benchmarks that bound what an operation leaves behind or takes at
// its peak. Figures of a sanitizer's allocator, which keeps freed memory,
// say nothing: kSanitizedAllocator tells.

#include <cstdint>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizedAllocator = true;
#else
inline constexpr bool kSanitizedAllocator = false;
#endif
#else
inline constexpr bool kSanitizedAllocator = false;
#endif

// Resident bytes now (VmRSS), and at the peak since the process started or
// the last ResetPeakResident (VmHWM); 0 when they cannot be read.
uint64_t ResidentBytes();
uint64_t PeakResidentBytes();
// Starts a new peak from the resident size now; false when it cannot.
bool ResetPeakResident();

}  // namespace testsupport
