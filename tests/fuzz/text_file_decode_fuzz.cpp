// Decodes arbitrary bytes as a settings or language file of unknown
// encoding (byte-order mark, UTF-8 or GBK) and reads the opener's key from
// it. Every decoded text must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/ansi_text.h"
#include "platform/base/text.h"
#include "platform/ini/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = platform::DecodeTextFile(bytes);
    if (!platform::IsValidUtf8(text)) std::abort();
    if (!platform::IsValidUtf8(platform::AnsiToUtf8(bytes))) std::abort();
    (void)platform::IniFile::Parse(text).GetString("config", "saverootpath", "default");
    return 0;
}
