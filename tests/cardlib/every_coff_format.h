#pragma once
// The test parameter of loader tests that run over every COFF version and
// byte order the COFF builder writes.

#include "tests/support/coff_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace cardlib_test {

using CoffFormat = std::tuple<testsupport::CoffVersion, testsupport::CoffByteOrder>;

inline auto EveryCoffFormat() {
    using testsupport::CoffByteOrder;
    using testsupport::CoffVersion;
    return ::testing::Combine(
        ::testing::Values(CoffVersion::Coff0, CoffVersion::Coff0TargetId, CoffVersion::Coff1, CoffVersion::Coff2),
        ::testing::Values(CoffByteOrder::Little, CoffByteOrder::Big));
}

inline std::string CoffFormatName(const ::testing::TestParamInfo<CoffFormat>& info) {
    const char* versions[] = {"Coff0", "Coff0TargetId", "Coff1", "Coff2"};
    return std::string(versions[static_cast<int>(std::get<0>(info.param))]) +
           (std::get<1>(info.param) == testsupport::CoffByteOrder::Big ? "Swapped" : "");
}

}  // namespace cardlib_test
