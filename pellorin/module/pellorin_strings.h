#pragma once
// The library's string resources. Each is an ELF section of libpellorin.so
// named ".kvd_string.<number>" that holds the string's UTF-8 text, without
// a terminator: string 100 is the project's name, "Pellorin".

// For __attribute__((section(...))).
#define KVD_PELLORIN_PROJECT_NAME_SECTION ".kvd_string.100"

namespace pellorin::module {

inline constexpr char kProjectNameSection[] = KVD_PELLORIN_PROJECT_NAME_SECTION;
inline constexpr char kProjectName[] = "Pellorin";

}  // namespace pellorin::module
