#pragma once
// Where this library was loaded from.

#include <filesystem>

namespace pellorin::module {

// The absolute, normalised path of the file this library was loaded from;
// empty when the loader does not know it.
std::filesystem::path ThisModulePath();

}  // namespace pellorin::module
