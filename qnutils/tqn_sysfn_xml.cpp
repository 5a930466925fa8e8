// The XML form of an object. The published properties of every kind but
// methods are visited in sorted order: a simple value becomes the attribute
// named after its property, an object the child element named after its
// property (nothing for an empty reference), holding that object's
// properties in the same form.
//
//   kind                                   attribute
//   integer, character, enumeration,       decimal ordinal
//   64-bit integer
//   float                                  decimal, locale-free
//   8-bit text                             the text, as UTF-8
//   wide text                              the text
//   set                                    element names joined by ","
//   variant                                the variant's text (read back
//                                          as a text variant)
//
// Reading sets only writable properties whose attribute is present; a value
// that begins with "#" is first decoded by TQNStrfn::DecodeCharCodes. So
// that such a text reads back as it was, the writer gives a text that
// begins with "#" in that code form ("#35#49" for "#1"). A
// child element is found by its name without regard to case; a
// TXmlPersistent child loads itself (LoadFromNode), any other object is read
// here.

#include <pugixml.hpp>

#include <charconv>

#include "platform/base/ansi_text.h"
#include "platform/base/text.h"
#include "platform/forms/persistent.h"
#include "platform/forms/property_error.h"
#include "qnutils/text_case.h"
#include "qnutils/tqn_strfn.h"
#include "qnutils/tqn_sysfn.h"
#include "qnutils/txml_persistent.h"

namespace qnutils {

using platform::forms::EnumInfo;
using platform::forms::Persistent;
using platform::forms::PropertyError;
using platform::forms::PropInfo;
using platform::forms::PropKind;
using platform::forms::PropValue;

namespace {

bool IsOrdinal(PropKind kind) {
    return kind == PropKind::Integer || kind == PropKind::Char || kind == PropKind::Enumeration ||
           kind == PropKind::Int64;
}

const EnumInfo& ElementsOf(const PropInfo& property) {
    if (property.Enum() == nullptr) throw PropertyError("Property " + property.Name() + " has no element names");
    return *property.Enum();
}

std::string SetText(const PropInfo& property, int64_t bits) {
    const EnumInfo& elements = ElementsOf(property);
    std::string text;
    for (size_t i = 0; i < elements.names.size() && i < 64; ++i) {
        if ((static_cast<uint64_t>(bits) >> i & 1u) == 0) continue;
        if (!text.empty()) text += ',';
        text += elements.names[i];
    }
    return text;
}

int64_t SetFromText(const PropInfo& property, std::string_view text) {
    const EnumInfo& elements = ElementsOf(property);
    uint64_t bits = 0;
    while (!text.empty()) {
        const size_t comma = std::min(text.find(','), text.size());
        std::string_view name = text.substr(0, comma);
        text.remove_prefix(std::min(comma + 1, text.size()));
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name.empty()) continue;
        size_t index = 0;
        while (index < elements.names.size() && !SameText(elements.names[index], name)) ++index;
        if (index >= elements.names.size() || index >= 64) {
            throw PropertyError("Invalid property element: " + std::string(name));
        }
        bits |= uint64_t{1} << index;
    }
    return static_cast<int64_t>(bits);
}

template <class Number>
Number NumberFromText(std::string_view text, const char* what) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw platform::TextError("'" + std::string(text) + "' is not a valid " + what + " value");
    }
    return value;
}

std::string AttributeText(const PropInfo& property, const Persistent& object) {
    const PropValue value = property.Get(object);
    if (IsOrdinal(property.Kind())) return std::to_string(std::get<int64_t>(value));
    switch (property.Kind()) {
        case PropKind::Float: return platform::forms::FloatText(std::get<double>(value));
        case PropKind::String: return platform::AnsiToUtf8(std::get<std::string>(value));
        case PropKind::Set: return SetText(property, std::get<int64_t>(value));
        case PropKind::Variant: return std::get<platform::forms::Variant>(value).Text();
        default: return std::get<std::string>(value);
    }
}

PropValue ValueFromText(const PropInfo& property, const std::string& text) {
    if (IsOrdinal(property.Kind())) return NumberFromText<int64_t>(text, "integer");
    switch (property.Kind()) {
        case PropKind::Float: return NumberFromText<double>(text, "floating point");
        case PropKind::Set: return SetFromText(property, text);
        case PropKind::Variant: return platform::forms::Variant(text);
        default: return text;
    }
}

// The text as "#" and the decimal code of each UTF-16 unit.
std::string CharCodes(std::string_view text) {
    std::string codes;
    for (const char16_t unit : platform::Utf8ToUtf16(text)) codes += "#" + std::to_string(unit);
    return codes;
}

void SetAttribute(pugi::xml_node node, const std::string& name, const std::string& text) {
    pugi::xml_attribute attribute = node.attribute(name.c_str());
    if (!attribute) attribute = node.append_attribute(name.c_str());
    attribute.set_value(text.starts_with('#') ? CharCodes(text).c_str() : text.c_str());
}

pugi::xml_node ChildNamed(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && SameText(child.name(), name)) return child;
    }
    return pugi::xml_node();
}

}  // namespace

void TQNSysfn::WriteObjectToXml(const Persistent& object, pugi::xml_node node) {
    for (const PropInfo* property : object.GetClassInfo().SortedProperties()) {
        if (property->Kind() == PropKind::Method) continue;
        if (property->Kind() == PropKind::Object) {
            const Persistent* child = std::get<Persistent*>(property->Get(object));
            if (child != nullptr) WriteObjectToXml(*child, node.append_child(property->Name().c_str()));
            continue;
        }
        SetAttribute(node, property->Name(), AttributeText(*property, object));
    }
}

void TQNSysfn::ReadObjectFromXml(Persistent& object, pugi::xml_node node) {
    for (const PropInfo* property : object.GetClassInfo().SortedProperties()) {
        if (property->Kind() == PropKind::Method) continue;
        if (property->Kind() == PropKind::Object) {
            const pugi::xml_node child = ChildNamed(node, property->Name());
            Persistent* target = std::get<Persistent*>(property->Get(object));
            if (!child || target == nullptr) continue;
            if (auto* persistent = dynamic_cast<TXmlPersistent*>(target)) {
                persistent->LoadFromNode(child);
            } else {
                ReadObjectFromXml(*target, child);
            }
            continue;
        }
        const pugi::xml_attribute attribute = node.attribute(property->Name().c_str());
        if (!property->HasSetter() || !attribute) continue;
        std::string text = attribute.value();
        if (text.starts_with('#')) text = TQNStrfn::DecodeCharCodes(text);
        property->Set(object, ValueFromText(*property, text));
    }
}

}  // namespace qnutils
