// Parses arbitrary bytes as an INI file and queries it as the suite's
// readers do; then sets a key and checks that it reads back, and that the
// edit kept the text before the changed line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini/ini_file.h"
#include "platform/ini/ini_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const platform::IniFile ini = platform::IniFile::Parse(text);
    (void)ini.GetInt("config", "kbps", 100);
    (void)ini.GetString("config", "savepath", "");
    (void)ini.GetSection("cutlist");

    const std::string value = "2024/05/06 07:08:09.010";
    const auto edited = platform::SetProfileString(text, "config", "startTime", value);
    if (!edited) std::abort();  // the names and value are always writable
    const platform::IniFile after = platform::IniFile::Parse(*edited);
    if (after.GetString("config", "startTime", "") != value) std::abort();
    if (after.GetInt("config", "kbps", 100) != ini.GetInt("config", "kbps", 100)) std::abort();
    if (after.GetSection("cutlist") != ini.GetSection("cutlist")) std::abort();
    return 0;
}
