// Parses arbitrary bytes as a registry hive; whatever parses must be written
// back as text that parses to the same keys and is written the same again,
// within the size bound, and must take an edit like a registration's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/com/hive_text.h"
#include "platform/com/registry_edit.h"
#include "platform/com/registry_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto root = ParseHive(text);
    if (!root) return 0;
    const std::string written = FormatHive(*root);
    const auto again = ParseHive(written);
    if (!again || !(*again == *root) || FormatHive(*again) != written) std::abort();

    RegistryKey edited = *root;
    RegistryEdit()
        .DeleteTree("CLSID\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}")
        .SetValue("clsid\\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\\InprocServer32", "", "/usr/lib/libpellorin.so")
        .ApplyTo(edited);
    const auto reread = ParseHive(FormatHive(edited));
    if (written.size() + 200 < kMaxHiveBytes && (!reread || !(*reread == edited))) std::abort();
    return 0;
}
