/*
 * Gives an object XML persistence through its published properties: loading parses into a
 * TQNXmlFile and hands the root to ReadObjectFromXml, and saving fills a root element named after
 * the class through WriteObjectToXml. A nesting update counter holds back OnChange until the
 * outermost EndUpdate, so one load, or one Assign from a matching source, raises a single
 * notification.
 */
#include "qnutils/txml_persistent.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

#include "platform/base/text_error.h"
#include "qnutils/tqn_sysfn.h"
#include "qnutils/tqn_xml_file.h"

namespace qnutils {

using platform::forms::ClassInfo;
using platform::forms::Persistent;
using platform::forms::PropKind;

namespace {

// Keeps an update bracket open for one scope, also when it is left by an
// exception.
class UpdateBracket {
public:
    explicit UpdateBracket(TXmlPersistent& object) : object_(object) { object_.BeginUpdate(); }
    ~UpdateBracket() { object_.EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    TXmlPersistent& object_;
};

}  // namespace

const ClassInfo& TXmlPersistent::StaticClassInfo() {
    static const ClassInfo info("TXmlPersistent", &Persistent::StaticClassInfo(), {});
    return info;
}

void TXmlPersistent::BeginUpdate() { ++updateCount_; }

void TXmlPersistent::EndUpdate() {
    // Clamps at zero so that an extra EndUpdate cannot leave the count negative and block later
    // notifications.
    if (--updateCount_ <= 0) {
        updateCount_ = 0;
        Changed();
    }
}

void TXmlPersistent::Changed() {
    if (updateCount_ == 0 && onChange_) onChange_(*this);
}

void TXmlPersistent::Assign(const Persistent& source) {
    // A source outside this class and its descendants goes to the base Assign. Otherwise an object
    // property without a setter is assigned in place when both sides hold an object, and any other
    // property with a setter is copied.
    if (!source.InheritsFrom(GetClassInfo())) {
        Persistent::Assign(source);
        return;
    }
    UpdateBracket bracket(*this);
    for (const platform::forms::PropInfo* property : GetClassInfo().SortedProperties()) {
        if (property->Kind() == PropKind::Method) continue;
        if (property->Kind() == PropKind::Object && !property->HasSetter()) {
            Persistent* own = std::get<Persistent*>(property->Get(*this));
            const Persistent* theirs = std::get<Persistent*>(property->Get(source));
            if (own != nullptr && theirs != nullptr) own->Assign(*theirs);
        } else if (property->HasSetter()) {
            property->Set(*this, property->Get(source));
        }
    }
}

void TXmlPersistent::LoadFromFile(const std::filesystem::path& path) {
    std::error_code error;
    // A path that is missing, is a folder, or cannot be checked leaves the object unchanged; an
    // existing file that cannot be opened throws.
    if (!std::filesystem::is_regular_file(path, error)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::TextError("cannot open " + path.string());
    LoadFromStream(in);
}

void TXmlPersistent::LoadFromStream(std::istream& in) {
    TQNXmlFile document;
    document.LoadFromStream(in);
    LoadFromNode(document.Root());
}

void TXmlPersistent::LoadFromString(std::string_view utf8) {
    // Empty text leaves the object unchanged and never reaches the parser.
    if (utf8.empty()) return;
    TQNXmlFile document;
    document.LoadFromString(utf8);
    LoadFromNode(document.Root());
}

void TXmlPersistent::LoadFromNode(pugi::xml_node node) {
    UpdateBracket bracket(*this);
    TQNSysfn::ReadObjectFromXml(*this, node);
}

void TXmlPersistent::SaveToFile(const std::filesystem::path& path) const {
    TQNSysfn::ForceFileDir(path.string());
    TQNXmlFile document;
    SaveToNode(document.CreateRoot(ClassName()));
    document.SaveToFile(path);
}

void TXmlPersistent::SaveToStream(std::ostream& out) const {
    TQNXmlFile document;
    SaveToNode(document.CreateRoot(ClassName()));
    document.SaveToStream(out);
}

std::string TXmlPersistent::SaveToString() const {
    std::ostringstream out;
    SaveToStream(out);
    return std::move(out).str();
}

void TXmlPersistent::SaveToNode(pugi::xml_node node) const {
    // Removes only the element children, so saving again into the same node replaces the earlier
    // save. The next sibling is read before removal, because a removed node no longer links to it.
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element) node.remove_child(child);
        child = next;
    }
    TQNSysfn::WriteObjectToXml(*this, node);
}

}  // namespace qnutils
