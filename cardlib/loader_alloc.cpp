/*
 * Reports a failed loader allocation on the progress stream, if there is one.
 */
#include "cardlib/loader_alloc.h"

#include "cardlib/progress.h"

namespace cardlib {

void ReportOutOfMemory(std::FILE* progress) { Progress(progress, "\n>> out of memory\n"); }

}  // namespace cardlib
