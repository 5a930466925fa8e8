// The x86-64 row packer: SSSE3 byte shuffles, 16 pixels a step, about three
// times the speed of the portable packer on a full screen. Every x86-64 CPU
// of the last fifteen years has SSSE3; the check keeps older ones working.

#include "platform/screen/pixel_packing_row.h"

#include <tmmintrin.h>

namespace platform {
namespace {

__attribute__((target("ssse3"))) void PackRowSsse3(const uint8_t* in, int32_t width, uint8_t* out) {
    // Keeps bytes 0-2 of each of four pixels in the low 12 bytes.
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, in += 64, out += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), drop);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    PackRowPortable(in, width - x, out);
}

}  // namespace

PackRowFunction FastestPackRow() {
    return __builtin_cpu_supports("ssse3") ? PackRowSsse3 : PackRowPortable;
}

}  // namespace platform
