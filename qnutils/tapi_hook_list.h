#pragma once
// TAPIHookList: a list that owns its items and frees them with itself, and
// the one process-wide list, made when the program starts and freed when it
// ends. The launcher never adds an item to it.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/forms/persistent.h"

namespace qnutils {

class TAPIHookList {
public:
    void Add(std::unique_ptr<platform::forms::Persistent> item);
    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<platform::forms::Persistent>> items_;
};

// The process-wide list.
TAPIHookList& APIHookList();

}  // namespace qnutils
