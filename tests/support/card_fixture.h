#pragma once
// What tests of the capture card share: a small firmware file that the
// simulated card accepts, and the card's control log in words a reader can
// check against.

#include "platform/card/simulated_card.h"
#include "tests/support/coff_builder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// .text, a long-named data section of two blocks, .bss and two .cinit
// records.
CoffBuilder CardFirmware();
// Writes CardFirmware() to `path`.
void WriteCardFirmware(const std::filesystem::path& path);

// One control as a line: "write @00000400 100", "mbox write +94 10000002",
// "notify 00000001", "start" and so on.
std::string Describe(const platform::card::CardCall& call);
std::vector<std::string> Describe(const std::vector<platform::card::CardCall>& calls);

}  // namespace testsupport
