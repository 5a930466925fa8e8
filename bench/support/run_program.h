#pragma once
// Runs a reference program for a benchmark: the program (`arguments[0]`,
// looked up on PATH) with its arguments, waited for.

#include <sys/resource.h>

#include <string>
#include <vector>

namespace benchsupport {

// True when the program ran and ended with 0; `usage`, when given, gets its
// CPU times.
bool RunProgram(const std::vector<std::string>& arguments, rusage* usage = nullptr);

}  // namespace benchsupport
