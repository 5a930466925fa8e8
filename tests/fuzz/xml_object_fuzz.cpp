// Loads arbitrary bytes as the XML form of an object that publishes one
// property of every kind and a child object; then saves it and loads the
// saved text again, which must read without error and save the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/base/text_error.h"
#include "platform/forms/property_builders.h"
#include "qnutils/tqn_strfn.h"
#include "qnutils/txml_persistent.h"

namespace {

using namespace platform::forms;

// Shared by the Enumeration property Kind and the Set property Kinds, so both read and write their
// values through the same three names.
const EnumInfo kNames{"TKind", {"kOne", "kTwo", "kThree"}};

// Reached only through TFuzzObject's read-only Child property, so its Text is exercised only as
// part of the parent's load and save.
class TFuzzChild : public qnutils::TXmlPersistent {
public:
    static const ClassInfo& StaticClassInfo() {
        // Built once, on the first call, and chained to TXmlPersistent's class info as its base.
        static const ClassInfo info("TFuzzChild", &TXmlPersistent::StaticClassInfo(),
                                    {FieldProperty("Text", PropKind::WideString, &TFuzzChild::text)});
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    std::string text;
};

class TFuzzObject : public qnutils::TXmlPersistent {
public:
    static const ClassInfo& StaticClassInfo() {
        // Each FieldProperty binds a published name and kind to a member pointer. Child has only a
        // getter returning the owned child, so no stream can assign a different object to it.
        static const ClassInfo info(
            "TFuzzObject", &TXmlPersistent::StaticClassInfo(),
            {FieldProperty("Int", PropKind::Integer, &TFuzzObject::number),
             FieldProperty("Char", PropKind::Char, &TFuzzObject::character),
             FieldProperty("Kind", PropKind::Enumeration, &TFuzzObject::kind, &kNames),
             FieldProperty("Float", PropKind::Float, &TFuzzObject::real),
             FieldProperty("Ansi", PropKind::String, &TFuzzObject::ansi),
             FieldProperty("Wide", PropKind::WideString, &TFuzzObject::wide),
             FieldProperty("Kinds", PropKind::Set, &TFuzzObject::kinds, &kNames),
             FieldProperty("Any", PropKind::Variant, &TFuzzObject::any),
             ReadOnlyProperty<TFuzzObject>("Child", PropKind::Object,
                                           [](const TFuzzObject& self) { return self.child.get(); }),
             FieldProperty("Big", PropKind::Int64, &TFuzzObject::big)});
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    int32_t number = 0;
    char character = 0;
    int kind = 0;
    double real = 0;
    std::string ansi;
    std::string wide;
    uint8_t kinds = 0;
    Variant any;
    // Created together with the object, so the Child getter never returns null.
    std::unique_ptr<TFuzzChild> child = std::make_unique<TFuzzChild>();
    int64_t big = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copies the raw bytes, embedded zeros included, because size and not a terminator gives the
    // length.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)qnutils::TQNStrfn::DecodeCharCodes(bytes);
    TFuzzObject object;
    // Only TextError is swallowed; any other exception escapes and the fuzzer reports it.
    try {
        std::istringstream in(bytes);
        object.LoadFromStream(in);
    } catch (const platform::TextError&) {
        // Malformed documents and values are the caller's to hear of.
    }
    // Saves whatever state the partial or failed load left behind.
    const std::string saved = object.SaveToString();
    TFuzzObject again;
    // No catch here: text that this object saved must load without throwing.
    again.LoadFromString(saved);
    // Aborting turns a load and save round trip that changes the text into a fuzzer finding.
    if (again.SaveToString() != saved) std::abort();
    return 0;
}
