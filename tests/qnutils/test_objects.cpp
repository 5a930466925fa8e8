/*
 * Builds the property tables of the test classes. Each StaticClassInfo creates its ClassInfo once,
 * as a function-local static, from the class name, the parent's table and a list of properties.
 * Each property ties a name and kind to a member field or a getter. Only "Child" and "Fixed" go
 * through a getter and are read-only.
 */
#include "tests/qnutils/test_objects.h"

#include <pugixml.hpp>

#include "platform/forms/property_builders.h"

namespace qnutils_test {

using namespace platform::forms;

// The names follow the order of the Shape values. Both the enumeration "Shape" and the set
// "Shapes" use them.
const EnumInfo kShapeNames{"TShape", {"shCircle", "shSquare", "shStar"}};

const ClassInfo& TTestChild::StaticClassInfo() {
    static const ClassInfo info("TTestChild", &TXmlPersistent::StaticClassInfo(),
                                {FieldProperty("Label", PropKind::WideString, &TTestChild::label)});
    return info;
}

// The counter goes up before the base class loads the node, so a test can see how many times the
// child was loaded.
void TTestChild::LoadFromNode(pugi::xml_node node) {
    ++loads;
    TXmlPersistent::LoadFromNode(node);
}

const ClassInfo& TPlainChild::StaticClassInfo() {
    // Its parent table is Persistent's, not TXmlPersistent's, so this child stands for an object
    // that is not an XML-persistent one.
    static const ClassInfo info("TPlainChild", &Persistent::StaticClassInfo(),
                                {FieldProperty("Width", PropKind::Integer, &TPlainChild::width)});
    return info;
}

const ClassInfo& TTestObject::StaticClassInfo() {
    static const ClassInfo info("TTestObject", &TXmlPersistent::StaticClassInfo(),
                                {
                                    FieldProperty("Count", PropKind::Integer, &TTestObject::count),
                                    FieldProperty("Letter", PropKind::Char, &TTestObject::letter),
                                    FieldProperty("Shape", PropKind::Enumeration, &TTestObject::shape, &kShapeNames),
                                    FieldProperty("Ratio", PropKind::Float, &TTestObject::ratio),
                                    FieldProperty("AnsiName", PropKind::String, &TTestObject::ansiName),
                                    FieldProperty("Title", PropKind::WideString, &TTestObject::title),
                                    FieldProperty("Shapes", PropKind::Set, &TTestObject::shapes, &kShapeNames),
                                    FieldProperty("Extra", PropKind::Variant, &TTestObject::extra),
                                    ReadOnlyProperty<TTestObject>("Child", PropKind::Object, &TTestObject::Child),
                                    FieldProperty("Buddy", PropKind::Object, &TTestObject::buddy),
                                    FieldProperty("Big", PropKind::Int64, &TTestObject::big),
                                    FieldProperty("OnClick", PropKind::Method, &TTestObject::onClick),
                                    ReadOnlyProperty<TTestObject>("Fixed", PropKind::WideString, &TTestObject::Fixed),
                                });
    return info;
}

}  // namespace qnutils_test
