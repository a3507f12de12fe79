// Owner and parent: every order of destruction leaves no dangling entry and
// frees each control once (AddressSanitizer catches a double free).
#include "Application.h"
#include "Button.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Counts destructions of every probe.
int gDeaths = 0;
// A control whose death can be counted. The name lets a test ask the owner for it through
// FindComponent after the probe may have gone.
class TProbeControl : public TWinControl {
public:
  TProbeControl(TComponent *owner, const char *name) : TWinControl(owner) {
    SetName(QString::fromLatin1(name));
  }
  ~TProbeControl() override { ++gDeaths; }
};

// Four probes whose owner and parent links differ, so that destroying an owner and destroying a
// parent reach different ones. The struct frees nothing: a pointer here dangles once its target
// has been destroyed.
struct Scene {
  TForm *Form;
  TProbeControl *Panel;  // owned by the form, parent the form
  TProbeControl *Inner;  // owned by the form, parent Panel
  TProbeControl *Orphan; // owned by nobody, parent Panel
  TProbeControl *Cross;  // owned by Panel, parent the form
};

// The caller must destroy the form and whatever else is left. Deleting the form alone has to be
// enough: Panel and Inner go as its components, Orphan and Cross go through Panel.
Scene Build() {
  Scene s;
  s.Form = new TForm(nullptr);
  s.Form->FinishLoading();
  s.Panel = new TProbeControl(s.Form, "Panel");
  s.Panel->SetParent(s.Form);
  s.Inner = new TProbeControl(s.Form, "Inner");
  s.Inner->SetParent(s.Panel);
  s.Orphan = new TProbeControl(nullptr, "Orphan");
  s.Orphan->SetParent(s.Panel);
  s.Cross = new TProbeControl(s.Panel, "Cross");
  s.Cross->SetParent(s.Form);
  return s;
}

TEST(Ownership, EveryDestructionOrderFreesEachControlOnce) {
  TApplication app;
  const struct {
    const char *name;
    std::function<void(Scene &)> destroy;
  } rows[] = {
      {"form first", [](Scene &s) { delete s.Form; }},
      {"panel (a parent and owner) first",
       [](Scene &s) {
         delete s.Panel; // takes Inner and Orphan (children) and Cross (owned)
         // Both names are looked up in the form because it owned both. A null result shows that a
         // dying probe takes itself off its owner's list, even when its parent destroyed it.
         EXPECT_EQ(s.Form->FindComponent("Inner"), nullptr);
         EXPECT_EQ(s.Form->FindComponent("Panel"), nullptr);
         EXPECT_EQ(s.Form->ComponentCount(), 0);
         delete s.Form;
       }},
      {"owned children one by one, then the form",
       [](Scene &s) {
         // Three probes are deleted by hand and Panel is left for the form, which gives 3 + 1 = 4
         // deaths.
         delete s.Inner;
         delete s.Orphan;
         EXPECT_EQ(s.Panel->ControlCount(), 0);
         delete s.Cross;
         EXPECT_EQ(s.Panel->ComponentCount(), 0);
         delete s.Form;
       }},
      {"DestroyComponents, then the form",
       [](Scene &s) {
         s.Form->DestroyComponents(); // Orphan dies with its parent Panel
         // Cross sits directly on the form but belongs to Panel, so it has to leave the form's
         // control list when Panel dies.
         EXPECT_EQ(s.Form->ControlCount(), 0);
         delete s.Form;
       }},
  };
  for (const auto &row : rows) {
    // The counter is global, so each row starts it again from zero.
    gDeaths = 0;
    Scene s = Build();
    row.destroy(s);
    // Four probes are built per row. Fewer deaths mean a leak, more mean a second destruction; the
    // form itself is not counted.
    EXPECT_EQ(gDeaths, 4) << row.name;
  }
}

TEST(Ownership, ReleasedFormGoesAwayLaterAndLeavesTheOwnerList) {
  TApplication app;
  auto *owner = new TForm(nullptr);
  owner->FinishLoading();
  auto *dialog = new TForm(owner);
  dialog->FinishLoading();
  // QPointer turns null when its widget is destroyed, so the test can ask about the dialog without
  // touching freed memory.
  QPointer<QWidget> alive(dialog);
  dialog->Release();
  EXPECT_TRUE(alive); // not inside the call
  // No event loop runs in this test, so the pending deletion has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  EXPECT_EQ(owner->ComponentCount(), 0);
  delete owner;
}

TEST(Ownership, ApplicationDestroysItsFormsAndUnownedOnes) {
  // Declared outside the block so that they outlive the application and can be read after its
  // destructor has run.
  QPointer<QWidget> owned, unowned;
  {
    TApplication app;
    TForm *main = nullptr;
    app.CreateForm(main);
    owned = main;
    unowned = CreateForm<TForm>(nullptr);
  }
  EXPECT_FALSE(owned);
  EXPECT_FALSE(unowned);
}

TEST(Ownership, CreateControlNamesPlacesOrLeavesNothing) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = CreateControl<TPanel>(form, "Panel1", form, 4, 6, 100, 50);
  // The lookup ignores case, which is also why PANEL1 clashes with Panel1 below.
  EXPECT_EQ(form->FindComponent("panel1"), panel);
  EXPECT_EQ(panel->Parent(), form);
  // Position and size become edges: 4 + 100 = 104 and 6 + 50 = 56.
  EXPECT_EQ(panel->BoundsRect(), Rect(4, 6, 104, 56));
  const struct {
    const char *Name;
    const char *Message;
  } bad[] = {
      {"1st", "'1st' is not a valid component name"},
      {"PANEL1", "A component named PANEL1 already exists"},
  };
  for (const auto &row : bad) {
    SCOPED_TRACE(row.Name);
    try {
      CreateControl<TButton>(form, row.Name, panel, 0, 0, 75, 25);
      ADD_FAILURE() << "created";
    } catch (const EComponentError &e) {
      EXPECT_EQ(e.Message(), row.Message);
    }
    // Only the panel is left: the refused button is on neither its owner's list nor its parent's.
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(panel->ControlCount(), 0);
  }
  delete form;
}

} // namespace
