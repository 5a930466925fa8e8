// The walks of TQNTranslator over published properties and owned
// components (a list view's column captions first), and what they leave
// out.
#include "platform/forms/tcomponent.h"
#include "platform/forms/tform.h"
#include "platform/forms/tframe.h"
#include "platform/forms/ttnt_list_view.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/qn_sys_utils.h"
#include "qnutils/text_property.h"
#include "qnutils/tqn_strfn.h"
#include "qnutils/tqn_translator.h"

namespace qnutils {

using platform::forms::Persistent;
using platform::forms::PropInfo;
using platform::forms::PropKind;
using platform::forms::TComponent;

namespace {

bool IsFormOrFrame(const Persistent& object) {
    return dynamic_cast<const platform::forms::TForm*>(&object) != nullptr ||
           dynamic_cast<const platform::forms::TFrame*>(&object) != nullptr;
}

std::string Joined(std::string_view path, std::string_view name) {
    return path.empty() ? std::string(name) : std::string(path) + "." + std::string(name);
}

// What both walks do with one property: a text with a setter is handed to
// `text` under its key, a component held by an object property is walked
// under its key by `nested`.
template <class Text, class Nested>
void VisitProperties(Persistent& object, std::string_view path, Text text, Nested nested) {
    for (const PropInfo* property : object.GetClassInfo().SortedProperties()) {
        if (property->Kind() == PropKind::Method || TQNTranslator::IsSkippedProperty(property->Name())) continue;
        const std::string key = Joined(path, property->Name());
        if (IsTextProperty(property->Kind())) {
            if (property->HasSetter()) text(*property, key);
        } else if (property->Kind() == PropKind::Object) {
            if (auto* component = dynamic_cast<TComponent*>(std::get<Persistent*>(property->Get(object)))) {
                nested(component, key);
            }
        }
    }
}

// The owned components a walk enters, each with its path.
template <class Nested>
void VisitOwned(Persistent& object, std::string_view path, Nested nested) {
    const auto* owner = dynamic_cast<const TComponent*>(&object);
    if (owner == nullptr) return;
    for (int32_t i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (IsFormOrFrame(*component) || component->Name().empty()) continue;
        if (TQNStrfn::IndexOfText(component->ClassName(), ClassSkipList(), false) >= 0) continue;
        nested(component, Joined(path, component->Name()));
    }
}

// The key of a list view's column caption: "%s.Colums%d.Caption" with the
// list view's own name (not the walk's path) and the column's index, spelt
// as language files have it.
std::string ColumnCaptionKey(const TComponent& listView, int32_t index) {
    return listView.Name() + ".Colums" + std::to_string(index) + ".Caption";
}

}  // namespace

bool TQNTranslator::IsSkippedProperty(std::string_view name) {
    return TQNStrfn::IndexOfText(name, PropertySkipList(), false) >= 0;
}

bool TQNTranslator::IsSkippedComponent(const Persistent& component) {
    if (IsFormOrFrame(component)) return false;
    if (TQNStrfn::IndexOfText(component.ClassName(), ClassSkipList(), false) >= 0) return true;
    const PropInfo* action = component.GetClassInfo().Find("Action");
    return action != nullptr && action->Kind() == PropKind::Object &&
           std::get<Persistent*>(action->Get(component)) != nullptr;
}

void TQNTranslator::SaveComponentProps(Persistent* component, std::string_view section, std::string_view path) {
    if (component == nullptr || IsSkippedComponent(*component)) return;
    if (const auto* listView = dynamic_cast<const platform::forms::TTntListView*>(component)) {
        const auto& columns = listView->Columns();
        for (int32_t i = 0; i < columns.Count(); ++i) {
            WriteValue(section, ColumnCaptionKey(*listView, i), columns.Items(i).Caption());
        }
    }
    VisitProperties(
        *component, path,
        [&](const PropInfo& property, const std::string& key) {
            WriteValue(section, key, TextPropertyValue(property, *component));
        },
        [&](TComponent* nested, const std::string& key) { SaveComponentProps(nested, section, key); });
    VisitOwned(*component, path,
               [&](TComponent* owned, const std::string& key) { SaveComponentProps(owned, section, key); });
}

void TQNTranslator::LoadComponentProps(Persistent* component, std::string_view section, std::string_view path) {
    if (component == nullptr || IsSkippedComponent(*component)) return;
    if (auto* listView = dynamic_cast<platform::forms::TTntListView*>(component)) {
        auto& columns = listView->Columns();
        for (int32_t i = 0; i < columns.Count(); ++i) {
            std::string caption;
            if (ReadValue(section, ColumnCaptionKey(*listView, i), caption)) columns.Items(i).SetCaption(caption);
        }
    }
    VisitProperties(
        *component, path,
        [&](const PropInfo& property, const std::string& key) {
            std::string value;
            // Narrow texts hold UTF-8, this platform's 8-bit code page, so
            // both kinds take the value as it is.
            if (ReadValue(section, key, value)) SetWideStrPropByName(*component, property.Name(), value);
        },
        [&](TComponent* nested, const std::string& key) { LoadComponentProps(nested, section, key); });
    VisitOwned(*component, path,
               [&](TComponent* owned, const std::string& key) { LoadComponentProps(owned, section, key); });
}

}  // namespace qnutils
