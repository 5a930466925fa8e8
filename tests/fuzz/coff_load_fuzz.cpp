// Fuzz target: a firmware file through the capture card's COFF loader into
// a simulated card, as dsp_load hands it over (the pre-load steps, then the
// verified write of every block): once with the library's settings, once
// with every section moved and the symbols read, so that the symbol table
// and the relocation entries are read and applied too. The card's memory
// map bounds what any file can make it hold, whatever size its sections
// claim.
#include "cardlib/coff_loader.h"
#include "cardlib/driver_control.h"
#include "cardlib/memory_file_reader.h"
#include "cardlib/verified_dsp_writer.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_handles.h"
#include "platform/card/simulated_card.h"

#include <cstddef>
#include <cstdint>

namespace card = platform::card;

namespace {

// A move that keeps code in its fetch packets, small enough for a PP
// offset to take and large enough to carry into a field's high half.
constexpr cardlib::CoffLoaderSettings kRelocating{.relocationAmount = 0x1020, .loadSymbols = true};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    card::SimulatedCardConfig config;
    config.logCalls = false;
    card::SimulatedCard simulated(config);
    card::ScopedCardBackend backend(simulated);
    int device = card::kInvalidCardHandle;
    if (card::OpenCard(0, &device) != 0) return 0;
    if (cardlib::SendControl(device, card::control::kPreLoad1) == 0 &&
        cardlib::SendControl(device, card::control::kPreLoad2) == 0) {
        for (const cardlib::CoffLoaderSettings& settings : {cardlib::CoffLoaderSettings{}, kRelocating}) {
            cardlib::MemoryFileReader file({data, size});
            cardlib::VerifiedDspWriter memory(device);
            cardlib::CoffLoader(file, memory, nullptr, settings).coff_load();
        }
    }
    card::CloseCard(device);
    return 0;
}
