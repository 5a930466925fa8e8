#pragma once
// TQNLangStr: the base of the launcher's string tables. A table publishes
// its translatable texts as text properties holding the built-in texts; it
// is made with platform::forms::Create, and right after construction takes
// its section from the global translator (texts found replace the built-in
// ones) and, when the translator is writable, writes all its texts back
// into the file in memory. The section is the class name.

#include "qnutils/txml_persistent.h"

namespace qnutils {

class TQNLangStr : public TXmlPersistent {
public:
    TQNLangStr() = default;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    void AfterConstruction() override;
};

}  // namespace qnutils
