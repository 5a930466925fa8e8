#pragma once
// The result codes that the processors' start-up operations return; the
// program logs them as signed decimals.

#include <cstdint>

namespace capserver {

using HRESULT = int32_t;
inline constexpr HRESULT kSOk = 0;
inline constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005u);

}  // namespace capserver
