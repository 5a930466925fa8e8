// Components, controls and forms of the forms stand-in: ownership and its
// order, names, notifications, parents, layout, fonts, the steps of a
// form's construction and destruction, and a list view's columns.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/property_error.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tapplication_events.h"
#include "platform/forms/tform.h"
#include "platform/forms/tsp_tbx_label.h"
#include "platform/forms/tsp_tbx_progress_bar.h"
#include "platform/forms/ttimer.h"
#include "platform/forms/ttnt_list_view.h"
#include "platform/forms/ttnt_panel.h"

namespace {

using namespace platform::forms;

// Points at the running test's log only between SetUp and TearDown. Outside that window it is
// null, so a TLogged destroyed then logs nothing.
std::vector<std::string>* g_log = nullptr;

// Logs its own end, so tests see the order in which components go.
class TLogged : public TComponent {
public:
    using TComponent::TComponent;
    ~TLogged() override {
        if (g_log != nullptr) g_log->push_back("free " + Name());
    }
};

class ComponentsTest : public testing::Test {
protected:
    void SetUp() override {
        InstallFormsBackend(std::make_unique<HeadlessFormsBackend>());
        g_log = &log_;
    }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log_;
};

// Components are kept in creation order and found by name regardless of case. One freed early
// leaves its owner's list.
TEST_F(ComponentsTest, OwnerKeepsOrderFindsByNameAndFreesLastFirst) {
    auto owner = Create<TComponent>(nullptr);
    auto& first = CreateOwned<TLogged>(*owner);
    first.SetName("First");
    auto& second = CreateOwned<TLogged>(*owner);
    second.SetName("Second");
    auto& third = CreateOwned<TLogged>(*owner);
    third.SetName("Third");
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(0), &first);
    EXPECT_EQ(owner->Components(2), &third);
    EXPECT_EQ(owner->FindComponent("SECOND"), &second);
    EXPECT_EQ(second.Owner(), owner.get());

    Free(&second);  // freed early: it leaves its owner's list
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("Second"), nullptr);
    // Destroying the owner frees the rest in reverse order of creation: Third goes before First.
    owner.reset();
    EXPECT_EQ(log_, (std::vector<std::string>{"free Second", "free Third", "free First"}));
}

TEST_F(ComponentsTest, NamesAreIdentifiersUniqueAmongTheOwnersComponents) {
    auto owner = Create<TComponent>(nullptr);
    auto& a = CreateOwned<TComponent>(*owner);
    auto& b = CreateOwned<TComponent>(*owner);
    a.SetName("lblTotal");
    // A duplicate name among the owner's components is rejected even when it differs only in case.
    EXPECT_THROW(b.SetName("LBLTOTAL"), PropertyError);
    // A name must start with a letter or underscore and hold no dots.
    EXPECT_THROW(b.SetName("1st"), PropertyError);
    EXPECT_THROW(b.SetName("a.b"), PropertyError);
    b.SetName("_x1");
    b.SetName("");  // no name is allowed, for any number of components
    // Setting a component's own current name again is accepted.
    a.SetName("lblTotal");
    EXPECT_EQ(b.Name(), "");
}

// When a component is freed, references held by others are cleared, and the owner and parent lists
// drop it.
TEST_F(ComponentsTest, ReferencesToAComponentThatGoesAreCleared) {
    auto form = Create<TForm>(nullptr);
    auto& action = CreateOwned<TAction>(*form);
    auto& panel = CreateOwned<TTntPanel>(*form);
    panel.SetParent(form.get());
    auto& label = CreateOwned<TSpTBXLabel>(*form);
    label.SetParent(&panel);
    label.SetAction(&action);
    form->SetActiveControl(&panel);
    // Freeing the action clears the label's Action rather than leaving it pointing at freed
    // memory.
    Free(&action);
    EXPECT_EQ(label.Action(), nullptr);
    Free(&panel);  // frees the label too: a parent frees its controls
    EXPECT_EQ(form->ActiveControl(), nullptr);
    // The action, panel and label were all owned by the form, and all are now gone.
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST_F(ComponentsTest, AlignedControlsFillTheirParentAndFontsFollowParents) {
    auto form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 106);
    TFont tahoma;
    tahoma.SetName("Tahoma");
    tahoma.SetHeight(-11);
    form->SetFont(&tahoma);
    auto& panel = CreateOwned<TTntPanel>(*form);
    panel.SetParent(form.get());
    // alClient makes the panel take the form's whole client area at once.
    panel.SetAlign(TAlign::alClient);
    EXPECT_EQ(panel.BoundsRect(), TRect::FromSize(0, 0, 500, 106));
    // Resizing the parent lays the aligned panel out again.
    form->SetHeight(105);
    EXPECT_EQ(panel.Height(), 105);

    auto& label = CreateOwned<TSpTBXLabel>(*form);
    label.SetParent(&panel);
    // The label has no font of its own. It takes Tahoma from the panel, which takes it from the
    // form.
    EXPECT_EQ(label.Font().Name(), "Tahoma");
    EXPECT_TRUE(label.ParentFont());
    tahoma.SetStyle(fsItalic);
    // The form is given the changed font again, and the change reaches every control that still
    // follows its parent's font.
    form->SetFont(&tahoma);
    EXPECT_EQ(label.Font().Style(), uint32_t{fsItalic});  // followed through the panel

    auto& bar = CreateOwned<TSpTBXProgressBar>(*form);
    bar.SetParent(&panel);
    bar.Font().SetStyle(fsBold);  // its own font from now on
    EXPECT_FALSE(bar.ParentFont());
    tahoma.SetStyle(fsUnderline);
    form->SetFont(&tahoma);
    EXPECT_EQ(bar.Font().Style(), uint32_t{fsBold});
    // Only the label still follows the parent, so only its style changes to underline.
    EXPECT_EQ(label.Font().Style(), uint32_t{fsUnderline});
}

TEST_F(ComponentsTest, ProgressBarWritesItsPercentIntoItsCaption) {
    auto form = Create<TForm>(nullptr);
    auto& bar = CreateOwned<TSpTBXProgressBar>(*form);
    // The caption is filled in from the start, before any position is set.
    EXPECT_EQ(bar.Caption(), "0%");
    bar.SetMax(200);
    // 100 of a 200 maximum gives 50%.
    bar.SetPosition(100);
    EXPECT_EQ(bar.Caption(), "50%");
    bar.SetPosition(500);  // kept within the range
    EXPECT_EQ(bar.Position(), 200);
    EXPECT_EQ(bar.Caption(), "100%");
    // With a maximum of 0, the caption reads 0%.
    bar.SetMax(0);
    EXPECT_EQ(bar.Caption(), "0%");
}

// A form that records the steps of its life, with a step of its own after
// the class library's (as the launcher's base form translates itself).
class TStepForm : public TForm {
public:
    // OnCreate is only assigned here. It runs later, inside AfterConstruction.
    explicit TStepForm(TComponent* owner) : TForm(owner) {
        steps.push_back("constructor");
        OnCreate = [this](Persistent&) { steps.push_back("OnCreate"); };
        OnDestroy = [this](Persistent&) { steps.push_back("OnDestroy"); };
    }
    void AfterConstruction() override {
        // The base class runs first, and it calls OnCreate. That is why "OnCreate" comes before
        // "after".
        TForm::AfterConstruction();
        steps.push_back("after");
    }
    void BeforeDestruction() override {
        // This step is logged before the base class runs, and the base class calls OnDestroy.
        steps.push_back("before");
        TForm::BeforeDestruction();
    }
    // Static, so the steps can still be read after the form is destroyed.
    static std::vector<std::string> steps;
};
std::vector<std::string> TStepForm::steps;

TEST_F(ComponentsTest, FormRunsOnCreateInsideAfterConstructionAndOnDestroyBeforeItGoes) {
    TStepForm::steps.clear();
    {
        auto form = Create<TStepForm>(nullptr);
        EXPECT_EQ(TStepForm::steps, (std::vector<std::string>{"constructor", "OnCreate", "after"}));
        // A newly constructed form is added to the application's list of forms.
        EXPECT_EQ(Application().Forms().back(), form.get());
    }
    // Leaving the scope destroys the form, which adds "before" and then "OnDestroy".
    EXPECT_EQ(TStepForm::steps,
              (std::vector<std::string>{"constructor", "OnCreate", "after", "before", "OnDestroy"}));
}

TEST_F(ComponentsTest, AnExceptionInOnCreateGoesToTheApplicationAndTheFormStays) {
    auto& events = CreateOwned<TApplicationEvents>(Application());
    std::vector<std::string> seen;
    events.OnException = [&](Persistent& sender, const std::exception_ptr& error) {
        // Exceptions from OnCreate are reported with the application as the sender, not the form.
        EXPECT_EQ(&sender, &Application());
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            seen.push_back(e.what());
        }
    };
    platform::DebugCapture debug;
    class TFailing : public TForm {
    public:
        explicit TFailing(TComponent* owner) : TForm(owner) {
            OnCreate = [](Persistent&) { throw std::runtime_error("no page"); };
        }
    };
    // The exception does not escape Create, so the form still exists.
    auto form = Create<TFailing>(nullptr);
    EXPECT_NE(form, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"no page"});
    EXPECT_TRUE(debug.Contains("no page"));
    // The events component is owned by the application, which outlives this test, so it is freed
    // here by hand.
    Free(&events);
}

// A form gets its native peer when it is shown, and the application tracks which shown form is
// active.
TEST_F(ComponentsTest, ShownFormsGetPeersCentredAndTrackTheActiveForm) {
    auto main = Create<TForm>(nullptr);
    auto other = Create<TForm>(nullptr);
    auto& panel = CreateOwned<TTntPanel>(*other);
    panel.SetParent(other.get());
    other->SetBounds(0, 0, 500, 105);
    other->SetPosition(TPosition::poScreenCenter);
    other->SetBorderStyle(TFormBorderStyle::bsNone);
    // No peer exists before the form is shown.
    EXPECT_EQ(other->Peer(), nullptr);
    main->Show();
    other->Show();
    EXPECT_EQ(Application().ActiveForm(), other.get());
    // On the 1024 × 768 screen, (1024 − 500) / 2 = 262, and (768 − 105) / 2 = 331.5, truncated to
    // 331.
    EXPECT_EQ(other->BoundsRect(), TRect::FromSize(262, 331, 500, 105));  // on the headless 1024 x 768
    auto* peer = dynamic_cast<HeadlessPeer*>(other->Peer());
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->State().visible);
    EXPECT_TRUE(peer->State().borderless);
    // The peers form the same parent chain as the controls.
    EXPECT_EQ(static_cast<HeadlessPeer*>(panel.Peer())->Parent(), peer);

    auto& label = CreateOwned<TSpTBXLabel>(*other);
    label.SetParent(&panel);  // a parent that shows makes the new control's peer
    label.SetCaption("lblTotal");
    ASSERT_NE(label.Peer(), nullptr);
    EXPECT_EQ(static_cast<HeadlessPeer*>(label.Peer())->State().text, "lblTotal");

    // Hiding the active form makes the other shown form active.
    other->Hide();
    EXPECT_EQ(Application().ActiveForm(), main.get());
    other->Show();
    // Destroying a shown form also hands activity back to `main`.
    other.reset();
    EXPECT_EQ(Application().ActiveForm(), main.get());
}

TEST_F(ComponentsTest, ListViewShowsItsColumnsAndEveryChangeOfThem) {
    auto form = Create<TForm>(nullptr);
    auto& list = CreateOwned<TTntListView>(*form);
    list.SetParent(form.get());
    list.SetBounds(8, 8, 300, 200);
    list.Columns().Add().SetCaption("名称");
    form->Show();
    auto* peer = dynamic_cast<HeadlessPeer*>(list.Peer());
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->Kind(), PeerKind::ListView);
    // A column added without a width gets 50.
    EXPECT_EQ(peer->State().columns, (std::vector<PeerColumn>{{"名称", 50}}));

    TTntListColumn& size = list.Columns().Add();
    size.SetCaption("大小");
    size.SetWidth(-5);  // no column is narrower than nothing
    // Changes made after the form is shown reach the peer's columns at once.
    list.Columns().Items(0).SetWidth(120);
    EXPECT_EQ(peer->State().columns, (std::vector<PeerColumn>{{"名称", 120}, {"大小", 0}}));
    EXPECT_EQ(list.ClassName(), "TTntListView");
}

}  // namespace
