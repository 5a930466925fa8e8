/*
 * Builds each class's property tables once: the constructor copies the parent's merged list, lets
 * each own property replace the entry of the same name (ASCII case ignored) in its place or
 * appends it, and keeps a stably sorted copy for SortedProperties. Find scans the merged list, and
 * InheritsFrom walks the parent chain.
 */
#include "platform/forms/class_info.h"

#include <algorithm>

#include "platform/base/text.h"

namespace platform::forms {
namespace {

unsigned char UpperAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only a to z change; bytes above 127 stay as they are and sort after all ASCII.
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

}  // namespace

bool PropNameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return UpperAscii(x) < UpperAscii(y); });
}

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, std::vector<PropInfo> ownProperties)
    : name_(std::move(name)), parent_(parent), own_(std::move(ownProperties)) {
    // The entries point into own_ of this table and of its ancestors, so own_ must never be
    // resized after this loop.
    if (parent_ != nullptr) all_ = parent_->all_;
    for (const PropInfo& property : own_) {
        const auto inherited = std::find_if(all_.begin(), all_.end(), [&](const PropInfo* other) {
            return EqualsIgnoreAsciiCase(other->Name(), property.Name());
        });
        if (inherited != all_.end()) {
            *inherited = &property;
        } else {
            all_.push_back(&property);
        }
    }
    sorted_ = all_;
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const PropInfo* a, const PropInfo* b) { return PropNameLess(a->Name(), b->Name()); });
}

bool ClassInfo::InheritsFrom(const ClassInfo& ancestor) const {
    for (const ClassInfo* info = this; info != nullptr; info = info->parent_) {
        if (info == &ancestor) return true;
    }
    return false;
}

const PropInfo* ClassInfo::Find(std::string_view name) const {
    for (const PropInfo* property : all_) {
        if (EqualsIgnoreAsciiCase(property->Name(), name)) return property;
    }
    return nullptr;
}

}  // namespace platform::forms
