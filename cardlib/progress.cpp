/*
 * Prints a printf-style progress line, or prints nothing when the stream is null.
 */
#include "cardlib/progress.h"

#include <cstdarg>

namespace cardlib {

void Progress(std::FILE* out, const char* format, ...) {
    if (out == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
}

}  // namespace cardlib
