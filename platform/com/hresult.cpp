/*
 * Prints the code's bits as unsigned hex, so E_FAIL gives 0x80004005.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace platform::com {

std::string ResultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

}  // namespace platform::com
