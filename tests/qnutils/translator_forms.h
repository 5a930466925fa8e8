#pragma once
// Forms for the translator's tests: one shaped like the launcher's main
// window, one holding every kind of component the walks must leave out,
// next to those they must not, and one holding a list view.

#include <string>

#include "platform/forms/tcomponent.h"
#include "platform/forms/tform.h"
#include "platform/forms/ttnt_list_view.h"
#include "platform/forms/twin_control.h"
#include "qnutils/tbase_form.h"

namespace qnutils_test {

// Like the launcher's main window: application events, two timers and the
// browser's slot (with a hint of its own), caption "MainForm".
class TMainLikeForm : public qnutils::TBaseForm {
public:
    explicit TMainLikeForm(platform::forms::TComponent* owner);
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
};

// A component with Caption and Hint under a class name of its own choice:
// the toolbar items and browser of the class skip list, and classes
// derived from them.
class TNamedItem : public platform::forms::TComponent {
public:
    TNamedItem(platform::forms::TComponent* owner, const platform::forms::ClassInfo& info)
        : TComponent(owner), info_(info) {}
    const platform::forms::ClassInfo& GetClassInfo() const override { return info_; }
    // The class's table, made once per name; `parent` defaults to
    // TComponent's.
    static const platform::forms::ClassInfo& ItemInfo(const char* className,
                                                       const platform::forms::ClassInfo* parent = nullptr);

    std::string caption;
    std::string hint;

private:
    const platform::forms::ClassInfo& info_;
};

// An edit box publishing every name of the property skip list besides
// Hint, and a text without a setter.
class TTestEdit : public platform::forms::TWinControl {
public:
    using TWinControl::TWinControl;
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    std::string Fixed() const { return "fixed"; }

    std::string text = "typed";
    std::string initialDir = "/";
    std::string fileName = "a.txt";
    std::string imeName = "ime";
    std::string helpKeyword = "kw";
    std::string helpFile = "help";
    std::string category = "cat";
};

// Every case of the walks' skip rules, as components of one form.
class TSkipForm : public platform::forms::TForm {
public:
    explicit TSkipForm(platform::forms::TComponent* owner);
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    TTestEdit* edtPath;
};

// A form holding a panel "pnlList" that owns a list view "lvParts" (hint
// "parts") with the columns "名称" and "大小".
class TListForm : public platform::forms::TForm {
public:
    explicit TListForm(platform::forms::TComponent* owner);
    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    platform::forms::TTntListView* lvParts;
};

}  // namespace qnutils_test
