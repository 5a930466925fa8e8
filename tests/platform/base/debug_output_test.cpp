/*
 * Checks three base helpers: a DebugCapture records only the debug lines written while it is
 * alive, ProgramName and ProgramFolder describe the running test binary, and TextError carries
 * UTF-8 text through a throw unchanged.
 */
#include "platform/base/debug_output.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_error.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugOutput, CaptureSeesLinesWhileAlive) {
    platform::DebugOutput("before");
    {
        platform::DebugCapture capture;
        platform::DebugOutput("hello");
        EXPECT_TRUE(capture.Contains("hello"));
        // The line written before the capture existed is not seen, so capture begins at
        // construction and does not replay earlier output.
        EXPECT_FALSE(capture.Contains("before"));
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
}

TEST(ProgramFolder, NamesTheRunningTest) {
    EXPECT_EQ(platform::ProgramName(), "platform_base_test");
    EXPECT_TRUE(std::filesystem::is_directory(platform::ProgramFolder()));
}

TEST(TextError, CarriesUtf8Text) {
    try {
        throw platform::TextError("无法打开");
    } catch (const platform::TextError& error) {
        EXPECT_EQ(error.text(), "无法打开");
    }
}

}  // namespace
