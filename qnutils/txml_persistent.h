#pragma once
// TXmlPersistent: a Persistent that saves its published properties to XML
// and loads them back (the form is TQNSysfn::WriteObjectToXml's), copies
// them from another object of its class (Assign), and tells of changes
// through OnChange, held back inside BeginUpdate/EndUpdate brackets.
// Descendants publish the properties; this class publishes none. One
// thread at a time.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/forms/persistent.h"
#include "platform/forms/prop_value.h"

namespace pugi {
class xml_node;
}  // namespace pugi

namespace qnutils {

class TXmlPersistent : public platform::forms::Persistent {
public:
    TXmlPersistent() = default;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Called with this object by Changed when no update bracket is open.
    void SetOnChange(platform::forms::NotifyEvent onChange) { onChange_ = std::move(onChange); }

    void BeginUpdate();
    // Closes a bracket; when none is left open, Changed runs.
    void EndUpdate();
    virtual void Changed();

    // From an instance of this object's class (or a descendant), inside an
    // update bracket: every published property but methods, in sorted
    // order. A writable one is copied (an object property: the reference);
    // a read-only object property's object assigns itself from the source's
    // object. Any other source: the root's assign error.
    void Assign(const platform::forms::Persistent& source) override;

    // A missing file leaves the object as it is. Malformed XML and values a
    // property cannot take throw platform::TextError.
    virtual void LoadFromFile(const std::filesystem::path& path);
    virtual void LoadFromStream(std::istream& in);
    // An empty text changes nothing.
    virtual void LoadFromString(std::string_view utf8);
    // Reads the node's attributes and child elements inside an update
    // bracket, which closes also when reading fails.
    virtual void LoadFromNode(pugi::xml_node node);

    // The document's root element is named after the class. SaveToFile
    // creates the file's folders first.
    virtual void SaveToFile(const std::filesystem::path& path) const;
    virtual void SaveToStream(std::ostream& out) const;
    virtual std::string SaveToString() const;
    // Replaces the node's child elements and sets its attributes.
    virtual void SaveToNode(pugi::xml_node node) const;

private:
    platform::forms::NotifyEvent onChange_;
    int32_t updateCount_ = 0;
};

}  // namespace qnutils
