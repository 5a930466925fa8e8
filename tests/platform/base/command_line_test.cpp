// The command line read back from the kernel: the parameters this test
// program was started with, in order, without the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/command_line.h"

namespace {

TEST(CommandLineTest, ParametersAreThoseTheProgramWasStartedWith) {
    const std::vector<std::string> argv = testing::internal::GetArgvs();
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(platform::CommandLineParameters(), std::vector<std::string>(argv.begin() + 1, argv.end()));
}

}  // namespace
