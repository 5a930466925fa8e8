// Reads arbitrary bytes as a language file, writes it, and reads what was
// written: the sections, their keys and values must come back the same,
// and writing again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qnutils/tnt_mem_ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qnutils::TTntMemIniFile first;
    first.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = first.SaveToBytes();
    qnutils::TTntMemIniFile second;
    second.LoadFromBytes(written);

    const std::vector<std::string> sections = first.ReadSections();
    if (second.ReadSections() != sections) std::abort();
    for (const std::string& section : sections) {
        const std::vector<std::string> keys = first.ReadSection(section);
        if (second.ReadSection(section) != keys) std::abort();
        for (const std::string& key : keys) {
            if (second.Find(section, key) != first.Find(section, key)) std::abort();
        }
    }
    if (second.SaveToBytes() != written) std::abort();
    (void)first.ReadInteger("Language", "RightToLeft", 0);
    return 0;
}
