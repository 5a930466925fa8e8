// The cut's output file: its layout, where it may be written, and what a
// failed cut leaves behind.
#include <gtest/gtest.h>

namespace {
}  // namespace
