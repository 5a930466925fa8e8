#pragma once
// Classes that publish one property of every kind, for the tests of the
// property functions and of XML persistence.

#include <memory>
#include <string>

#include "platform/forms/enum_info.h"
#include "platform/forms/persistent.h"
#include "platform/forms/prop_value.h"
#include "qnutils/txml_persistent.h"

namespace qnutils_test {

enum class Shape { Circle, Square, Star };
extern const platform::forms::EnumInfo kShapeNames;  // shCircle, shSquare, shStar

// "TTestChild": a TXmlPersistent that loads itself; counts its loads.
class TTestChild : public qnutils::TXmlPersistent {
public:
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    void LoadFromNode(pugi::xml_node node) override;

    std::string label;
    int loads = 0;
};

// "TPlainChild": a Persistent that is no TXmlPersistent.
class TPlainChild : public platform::forms::Persistent {
public:
    TPlainChild() = default;
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    int width = 0;
};

// "TTestObject": Count (integer), Letter (character), Shape (enumeration),
// Ratio (float), AnsiName (8-bit text), Title (wide text), Shapes (set),
// Extra (variant), Child (its own TTestChild, read-only), Buddy (a
// TPlainChild reference), Big (64-bit integer), OnClick (method), Fixed
// (read-only wide text "fixed").
class TTestObject : public qnutils::TXmlPersistent {
public:
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    TTestChild* Child() const { return child.get(); }
    std::string Fixed() const { return "fixed"; }

    int count = 0;
    char letter = 'a';
    Shape shape = Shape::Circle;
    double ratio = 0;
    std::string ansiName;
    std::string title;
    uint32_t shapes = 0;
    platform::forms::Variant extra;
    std::unique_ptr<TTestChild> child = std::make_unique<TTestChild>();
    TPlainChild* buddy = nullptr;
    int64_t big = 0;
    platform::forms::NotifyEvent onClick;
};

}  // namespace qnutils_test
