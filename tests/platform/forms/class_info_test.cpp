/*
 * Tests the runtime class descriptions. TBase and TDerived each build one static ClassInfo that
 * names its parent and lists the published properties: fields, accessors and a read-only getter.
 * The tests check the inherited and sorted property orders, lookup by name regardless of ASCII
 * case, ancestry, and reads and writes through the type-erased property values. A final test
 * checks the text of the error raised by the root Assign.
 */
#include "platform/base/text_error.h"
#include "platform/forms/class_info.h"
#include "platform/forms/persistent.h"
#include "platform/forms/property_builders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform::forms;

enum class Align { None, Top, Client };
// The names are listed in the enum's order, so the stored value 2 reads as "alClient".
const EnumInfo kAlignNames{"TAlign", {"alNone", "alTop", "alClient"}};

class TBase : public Persistent {
public:
    static const ClassInfo& StaticClassInfo() {
        // The description is a function-local static, built on first use. Each later call returns
        // the same object, so tests can compare ClassInfo addresses.
        static const ClassInfo info("TBase", &Persistent::StaticClassInfo(),
                                    {FieldProperty("Caption", PropKind::WideString, &TBase::caption_),
                                     FieldProperty("Tag", PropKind::Integer, &TBase::tag_),
                                     ReadOnlyProperty<TBase>("Id", PropKind::Int64, &TBase::Id)});
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Always 7, so the read-only test can show that a Set leaves the value unchanged.
    int64_t Id() const { return 7; }

    std::string caption_;
    int tag_ = 0;
};

class TDerived : public TBase {
public:
    static const ClassInfo& StaticClassInfo() {
        // TAG matches the inherited Tag when case is ignored, so it takes Tag's slot. Its accessor
        // scales by ten: setting 50 stores 5, and reading gives 5 × 10 = 50.
        static const ClassInfo info(
            "TDerived", &TBase::StaticClassInfo(),
            {FieldProperty("CaptionText", PropKind::WideString, &TDerived::captionText_),
             AccessorProperty<TDerived>("Align", PropKind::Enumeration, &TDerived::GetAlign, &TDerived::SetAlign,
                                        &kAlignNames),
             FieldProperty("_Hidden", PropKind::Float, &TDerived::hidden_),
             FieldProperty("Buddy", PropKind::Object, &TDerived::buddy_),
             // Published again: takes the inherited Tag's place.
             AccessorProperty<TDerived>(
                 "TAG", PropKind::Integer, [](const TDerived& self) { return self.tag_ * 10; },
                 [](TDerived& self, int value) { self.tag_ = value / 10; })});
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    Align GetAlign() const { return align_; }
    void SetAlign(Align align) { align_ = align; }

    std::string captionText_;
    Align align_ = Align::None;
    double hidden_ = 0;
    TBase* buddy_ = nullptr;
};

// Publishes nothing; not a TBase.
class Stranger : public Persistent {};

std::vector<std::string> Names(const std::vector<const PropInfo*>& properties) {
    std::vector<std::string> names;
    for (const PropInfo* property : properties) names.push_back(property->Name());
    return names;
}

TEST(ClassInfo, ListsInheritedPropertiesAndSortsThem) {
    const ClassInfo& info = TDerived::StaticClassInfo();
    EXPECT_EQ(info.Name(), "TDerived");
    EXPECT_EQ(info.Parent(), &TBase::StaticClassInfo());
    // Inherited properties come first, with TAG in Tag's second place. Then come the class's own
    // properties, in declaration order.
    EXPECT_EQ(Names(info.Properties()),
              (std::vector<std::string>{"Caption", "TAG", "Id", "CaptionText", "Align", "_Hidden", "Buddy"}));
    // A name that begins another sorts first; letters compare as upper
    // case, so "_" comes after them.
    EXPECT_EQ(Names(info.SortedProperties()),
              (std::vector<std::string>{"Align", "Buddy", "Caption", "CaptionText", "Id", "TAG", "_Hidden"}));
    EXPECT_TRUE(PropNameLess("caption", "CaptionText"));
    // These two names are equal when case is ignored, so neither is less than the other.
    EXPECT_FALSE(PropNameLess("CAPTION", "caption"));
    EXPECT_TRUE(PropNameLess("Zoom", "_Hidden"));
}

TEST(ClassInfo, FindsByNameIgnoringAsciiCaseAndKnowsItsAncestors) {
    const ClassInfo& info = TDerived::StaticClassInfo();
    ASSERT_NE(info.Find("captiontext"), nullptr);
    EXPECT_EQ(info.Find("captiontext")->Name(), "CaptionText");
    EXPECT_EQ(info.Find("CAPTION")->Name(), "Caption");
    // Lookup matches whole names only; a prefix finds nothing.
    EXPECT_EQ(info.Find("Captio"), nullptr);
    // A parent's description knows nothing of a descendant's properties.
    EXPECT_EQ(TBase::StaticClassInfo().Find("Align"), nullptr);
    EXPECT_TRUE(info.InheritsFrom(Persistent::StaticClassInfo()));
    // Every class counts as inheriting from itself.
    EXPECT_TRUE(info.InheritsFrom(info));
    EXPECT_FALSE(TBase::StaticClassInfo().InheritsFrom(info));
}

TEST(ClassInfo, GettersAndSettersReachTheObject) {
    TDerived object;
    TBase buddy;
    const ClassInfo& info = object.GetClassInfo();
    EXPECT_EQ(object.ClassName(), "TDerived");

    info.Find("Caption")->Set(object, std::string("标题"));
    // An enumeration is set by its index: 2 selects Align::Client.
    info.Find("Align")->Set(object, int64_t{2});
    // "Tag" finds the TAG accessor, which stores 50 / 10 = 5.
    info.Find("Tag")->Set(object, int64_t{50});
    info.Find("Buddy")->Set(object, &buddy);
    EXPECT_EQ(object.caption_, "标题");
    EXPECT_EQ(object.align_, Align::Client);
    EXPECT_EQ(object.tag_, 5);
    EXPECT_EQ(object.buddy_, &buddy);
    // Get returns a variant, so each test reads it with the alternative that matches the
    // property's kind.
    EXPECT_EQ(std::get<std::string>(info.Find("Caption")->Get(object)), "标题");
    EXPECT_EQ(std::get<int64_t>(info.Find("Align")->Get(object)), 2);
    EXPECT_EQ(std::get<int64_t>(info.Find("Tag")->Get(object)), 50);
    EXPECT_EQ(info.Find("Align")->Enum(), &kAlignNames);

    // Read-only: no setter, and setting changes nothing.
    const PropInfo* id = info.Find("Id");
    EXPECT_FALSE(id->HasSetter());
    id->Set(object, int64_t{9});
    EXPECT_EQ(std::get<int64_t>(id->Get(object)), 7);

    // An object of a class the property cannot hold is ignored; a
    // descendant and null are taken.
    Stranger stranger;
    info.Find("Buddy")->Set(object, static_cast<Persistent*>(&stranger));
    EXPECT_EQ(object.buddy_, &buddy);
    TDerived descendant;
    info.Find("Buddy")->Set(object, static_cast<Persistent*>(&descendant));
    EXPECT_EQ(object.buddy_, &descendant);
    info.Find("Buddy")->Set(object, static_cast<Persistent*>(nullptr));
    EXPECT_EQ(object.buddy_, nullptr);
}

// The root Assign throws a TextError naming the source class first and then the target class.
TEST(Persistent, RootAssignRaisesTheAssignError) {
    TBase target;
    TDerived source;
    try {
        target.Assign(source);
        FAIL() << "no error";
    } catch (const platform::TextError& error) {
        EXPECT_EQ(error.text(), "Cannot assign a TDerived to a TBase");
    }
}

}  // namespace
