// The process's log writer. Kept apart from LogFile itself so that only a
// program that uses the global empties its log file at start.
#include "common/log_file.h"

namespace common {

LogFile* g_log = LogFile::Instance();

}  // namespace common
