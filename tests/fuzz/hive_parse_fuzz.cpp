// Parses arbitrary bytes as a registry hive; whatever parses must be written
// back as text that parses to the same keys and is written the same again,
// and must take an edit like a registration's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/com/hive_text.h"
#include "platform/com/registry_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto root = ParseHive(text);
    if (!root) return 0;
    const auto written = FormatHive(*root);
    if (!written) std::abort();
    const auto again = ParseHive(*written);
    if (!again || !(*again == *root) || FormatHive(*again) != written) std::abort();

    // An edit's result is written only within the bounds, and then reads
    // back the same.
    RegistryKey edited = *root;
    RegistryEdit()
        .DeleteTree("CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}")
        .SetValue("clsid\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\InprocServer32", "", "/usr/lib/libpellorin.so")
        .ApplyTo(edited);
    if (const auto text = FormatHive(edited)) {
        const auto reread = ParseHive(*text);
        if (!reread || !(*reread == edited)) std::abort();
    }
    return 0;
}
