#include "platform/card/card_handles.h"

#include "platform/card/card_backend.h"

#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

namespace platform::card {
namespace {

// Devices are shared with the controls running on them, so that a close
// from another thread never pulls a device out from under a driver call.
struct HandleTable {
    std::mutex mutex;
    std::map<int, std::shared_ptr<CardDevice>> devices;
    int next = 0;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

std::shared_ptr<CardDevice> Find(int handle) {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.devices.find(handle);
    return it == table.devices.end() ? nullptr : it->second;
}

}  // namespace

int OpenCard(int index, int* handle) {
    *handle = kInvalidCardHandle;
    int error = 0;
    std::unique_ptr<CardDevice> device = CurrentCardBackend().Open(index, &error);
    if (!device) return error != 0 ? error : ENODEV;
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Handles are never reused, so one that ran out of numbers stays out.
    if (table.next == INT_MAX) return EMFILE;
    *handle = table.next++;
    table.devices.emplace(*handle, std::move(device));
    return 0;
}

ControlResult ControlCard(int handle, uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) {
    const std::shared_ptr<CardDevice> device = Find(handle);
    if (!device) return {EBADF, 0};
    return device->Control(code, input, output);
}

int CloseCard(int handle) {
    std::shared_ptr<CardDevice> device;
    {
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        const auto it = table.devices.find(handle);
        if (it == table.devices.end()) return EBADF;
        device = std::move(it->second);
        table.devices.erase(it);
    }
    return 0;  // the device closes as its last holder lets go
}

}  // namespace platform::card
