#pragma once
// The firmware loader's progress lines, printed to a stream that may be
// none (the fuzz target and some tests load silently).

#include <cstdio>

namespace cardlib {

void Progress(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace cardlib
