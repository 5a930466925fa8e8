#pragma once
// ClassInfo: the run-time type information of one class: its name (the
// system's own class name, "TXmlPersistent"), its parent, and its published
// properties. Each class keeps one static ClassInfo beside it (see
// Persistent); a table never changes after it is made, so it may be read
// from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/prop_info.h"

namespace platform::forms {

class ClassInfo {
public:
    // `parent` must outlive this table (null only for the root class).
    ClassInfo(std::string name, const ClassInfo* parent, std::vector<PropInfo> ownProperties);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    const std::string& Name() const { return name_; }
    const ClassInfo* Parent() const { return parent_; }
    // True for this class and for every descendant of `ancestor`.
    bool InheritsFrom(const ClassInfo& ancestor) const;

    // Every published property, inherited ones included: the ancestors'
    // first, each class's in declaration order. A property a class
    // publishes again under an inherited name takes the inherited one's
    // place.
    const std::vector<const PropInfo*>& Properties() const { return all_; }
    // The same properties ordered by PropNameLess.
    const std::vector<const PropInfo*>& SortedProperties() const { return sorted_; }
    // The property of that name, ASCII case ignored; null when there is none.
    const PropInfo* Find(std::string_view name) const;

private:
    std::string name_;
    const ClassInfo* parent_;
    std::vector<PropInfo> own_;
    std::vector<const PropInfo*> all_;
    std::vector<const PropInfo*> sorted_;
};

// The order of property lists: names compared byte by byte with ASCII
// letters taken as upper case (so "_" sorts after the letters); a name that
// begins another sorts first.
bool PropNameLess(std::string_view a, std::string_view b);

}  // namespace platform::forms
