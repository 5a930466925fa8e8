/*
 * Builds the forms the translator tests walk. Each constructor makes owned components with fixed
 * names, parents and captions, and each StaticClassInfo supplies the class name the translator
 * sees. TMainLikeForm reports itself as TMainForm and owns only timers, application events and a
 * browser. TSkipForm holds one component of each kind the walk must leave out or take. TListForm
 * puts a two-column list view inside a panel. TNamedItem class infos are made on demand per class
 * name, so a test can name a class the walk skips or derive from one.
 */
#include "tests/qnutils/translator_forms.h"

#include <map>
#include <memory>

#include "platform/forms/property_builders.h"
#include "platform/forms/tapplication_events.h"
#include "platform/forms/tembedded_wb.h"
#include "platform/forms/tframe.h"
#include "platform/forms/tsp_tbx_label.h"
#include "platform/forms/ttnt_panel.h"
#include "platform/forms/ttimer.h"

namespace qnutils_test {

using namespace platform::forms;

// Every component is created owned by the form, so it goes with the form; only the browser gets a
// parent and a hint.
TMainLikeForm::TMainLikeForm(TComponent* owner) : TBaseForm(owner) {
    SetDesignName("MainForm");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("MainForm");
    auto& events = CreateOwned<TApplicationEvents>(*this);
    events.SetName("AE");
    auto& close = CreateOwned<TTimer>(*this);
    close.SetName("tmClose");
    close.SetInterval(10);
    auto& browser = CreateOwned<TEmbeddedWB>(*this);
    browser.SetName("WB");
    browser.SetParent(this);
    browser.SetAlign(TAlign::alClient);
    browser.SetHint("browser");
    auto& open = CreateOwned<TTimer>(*this);
    open.SetName("OpenTimer");
    open.SetInterval(100);
    open.SetEnabled(false);
}

const ClassInfo& TMainLikeForm::StaticClassInfo() {
    // The name reported is "TMainForm" with no properties of its own, which is why saved keys land
    // in [TMainForm].
    static const ClassInfo info("TMainForm", &TBaseForm::StaticClassInfo(), {});
    return info;
}

// One ClassInfo per class name, kept for the program's life in a function-local map, so returned
// references stay valid. The parent is used only on a name's first request, with TComponent as the
// default. Later calls get the first info whatever parent they pass.
const ClassInfo& TNamedItem::ItemInfo(const char* className, const ClassInfo* parent) {
    static std::map<std::string, std::unique_ptr<ClassInfo>> infos;
    auto& info = infos[className];
    // operator[] inserts a null pointer for a new name, so a null here means this is the first
    // request.
    if (!info) {
        info = std::make_unique<ClassInfo>(
            className, parent != nullptr ? parent : &TComponent::StaticClassInfo(),
            std::vector<PropInfo>{FieldProperty("Caption", PropKind::WideString, &TNamedItem::caption),
                                  FieldProperty("Hint", PropKind::WideString, &TNamedItem::hint)});
    }
    return *info;
}

// Category, Text and the help and file properties are declared here, yet the skip test expects
// none of them among edtPath's saved keys. "Fixed" can only be read.
const ClassInfo& TTestEdit::StaticClassInfo() {
    static const ClassInfo info(
        "TTestEdit", &TWinControl::StaticClassInfo(),
        {
            FieldProperty("Category", PropKind::String, &TTestEdit::category),
            FieldProperty("FileName", PropKind::WideString, &TTestEdit::fileName),
            ReadOnlyProperty<TTestEdit>("Fixed", PropKind::WideString, &TTestEdit::Fixed),
            FieldProperty("HelpFile", PropKind::String, &TTestEdit::helpFile),
            FieldProperty("HelpKeyword", PropKind::String, &TTestEdit::helpKeyword),
            FieldProperty("ImeName", PropKind::String, &TTestEdit::imeName),
            FieldProperty("InitialDir", PropKind::WideString, &TTestEdit::initialDir),
            FieldProperty("Text", PropKind::WideString, &TTestEdit::text),
        });
    return info;
}

namespace {

// The caption starts as the name, so a test can tell whether a read changed it ("sep" keeps
// "sep").
TNamedItem& Item(TComponent& owner, const ClassInfo& info, const char* name) {
    auto& item = CreateOwned<TNamedItem>(owner, info);
    item.SetName(name);
    item.caption = name;
    return item;
}

}  // namespace

// Each component here stands for a case of the walk: a label bound to an action, an unnamed label,
// a browser, items of named classes, a frame holding a label, an owned form, and an edit.
TSkipForm::TSkipForm(TComponent* owner) : TForm(owner) {
    SetName("SkipForm");
    SetCaption("Skip");
    auto& action = CreateOwned<TAction>(*this);
    action.SetName("actOpen");
    action.caption = "Open";
    action.category = "File";
    auto& bound = CreateOwned<TSpTBXLabel>(*this);
    bound.SetName("lblBound");
    bound.SetParent(this);
    bound.SetAction(&action);
    auto& unnamed = CreateOwned<TSpTBXLabel>(*this);
    unnamed.SetParent(this);
    unnamed.SetCaption("no name");
    auto& browser = CreateOwned<TEmbeddedWB>(*this);
    browser.SetName("WB");
    browser.SetParent(this);
    // The separator's info is kept so TMySeparatorItem below can derive from it.
    const ClassInfo& separator = TNamedItem::ItemInfo("TTBXSeparatorItem");
    Item(*this, separator, "sep");
    Item(*this, TNamedItem::ItemInfo("TTBXSwitcher"), "sw");
    Item(*this, TNamedItem::ItemInfo("TWebBrowser"), "web");
    // Derived from a skipped class: walked.
    Item(*this, TNamedItem::ItemInfo("TMySeparatorItem", &separator), "mySep");
    // The frame is parented to the form, and its label is owned and parented by the frame.
    auto& frame = CreateOwned<TFrame>(*this);
    frame.SetName("frmInner");
    frame.SetParent(this);
    auto& inFrame = CreateOwned<TSpTBXLabel>(frame);
    inFrame.SetName("lblInFrame");
    inFrame.SetParent(&frame);
    // This form is owned but given no parent.
    auto& child = CreateOwned<TForm>(*this);
    child.SetName("frmChild");
    edtPath = &CreateOwned<TTestEdit>(*this);
    edtPath->SetName("edtPath");
    edtPath->SetParent(this);
    // Making edtPath active is what brings the "ActiveControl.Hint" key into the saved keys.
    SetActiveControl(edtPath);
}

const ClassInfo& TSkipForm::StaticClassInfo() {
    static const ClassInfo info("TSkipForm", &TForm::StaticClassInfo(), {});
    return info;
}

TListForm::TListForm(TComponent* owner) : TForm(owner) {
    SetName("ListForm");
    SetCaption("Parts");
    auto& panel = CreateOwned<TTntPanel>(*this);
    panel.SetName("pnlList");
    panel.SetParent(this);
    // Owned by the panel rather than the form, which gives the list view the path
    // "pnlList.lvParts".
    lvParts = &CreateOwned<TTntListView>(panel);
    lvParts->SetName("lvParts");
    lvParts->SetParent(&panel);
    lvParts->SetHint("parts");
    // Exactly two columns, so a key for column 2 in the read test has no column to set.
    lvParts->Columns().Add().SetCaption("名称");
    lvParts->Columns().Add().SetCaption("大小");
}

const ClassInfo& TListForm::StaticClassInfo() {
    static const ClassInfo info("TListForm", &TForm::StaticClassInfo(), {});
    return info;
}

}  // namespace qnutils_test
