// The layer's controls as assistive technology sees them.
#include "Accessible.h"

#include "Application.h"
#include "Button.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "Form.h"
#include "Image.h"
#include "Label.h"
#include "Panel.h"
#include "RadioGroup.h"
#include "ScrollBox.h"
#include "SpeedButton.h"

#include <QAccessible>
#include <QRadioButton>
#include <QWindow>

namespace lp {

String StripAccessKey(const String &Caption) {
  String text;
  for (qsizetype i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == u'&' && i + 1 < Caption.size()) ++i;
    text += Caption[i];
  }
  return text;
}

namespace {

// The labels of Control's form whose FocusControl is Control.
std::vector<TLabel *> LabelsOf(const TControl *Control) {
  std::vector<TLabel *> labels;
  const QWidget *top = Control->window();
  // By dynamic_cast: the layer's classes carry no meta-object, so Qt's own
  // typed lookup would take every widget for a label.
  for (QWidget *widget : top->findChildren<QWidget *>())
    if (auto *label = dynamic_cast<TLabel *>(widget); label && label->FocusControl() == Control)
      labels.push_back(label);
  return labels;
}

// A radio group's item: a radio button, whatever Qt makes of a button that
// is not auto-exclusive (a check box).
class TRadioItemAccessible : public QAccessibleWidget {
public:
  explicit TRadioItemAccessible(QRadioButton *Button)
      : QAccessibleWidget(Button, QAccessible::RadioButton) {}
  QString text(QAccessible::Text Text) const override {
    if (Text == QAccessible::Name) return StripAccessKey(Button()->text());
    return QAccessibleWidget::text(Text);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Button()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString &ActionName) override {
    if (ActionName == pressAction() && Button()->isEnabled())
      Button()->click();
    else
      QAccessibleWidget::doAction(ActionName);
  }

private:
  QRadioButton *Button() const { return static_cast<QRadioButton *>(object()); }
};

// A speed button: a button named from its hint (a grouped one a check box
// whose checked state is Down), pressed as a click presses it.
class TSpeedButtonAccessible : public TControlAccessible {
public:
  TSpeedButtonAccessible(TSpeedButton *Button, QAccessible::Role Role)
      : TControlAccessible(Button, Role) {}
  QString text(QAccessible::Text Text) const override {
    if (Text == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->Hint();
    if (Text == QAccessible::Description) return QString();
    return TControlAccessible::text(Text);
  }
  QAccessible::State state() const override {
    QAccessible::State s = TControlAccessible::state();
    if (Button()->GroupIndex() != 0) {
      s.checkable = true;
      s.checked = Button()->Down();
    }
    s.pressed = Button()->Down();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + TControlAccessible::actionNames();
  }
  void doAction(const QString &ActionName) override {
    if (ActionName == pressAction() && Button()->Enabled())
      CallGuarded(Button(), [this] { Button()->Press(); });
    else
      TControlAccessible::doAction(ActionName);
  }

private:
  TSpeedButton *Button() const { return static_cast<TSpeedButton *>(Control()); }
};

QAccessibleInterface *LayerFactory(const QString &, QObject *Object) {
  if (!Object || !Object->isWidgetType()) return nullptr;
  if (auto *control = dynamic_cast<TControl *>(Object)) return control->CreateAccessible();
  if (auto *button = qobject_cast<QRadioButton *>(Object)) {
    for (QWidget *w = button->parentWidget(); w; w = w->parentWidget())
      if (dynamic_cast<TRadioGroup *>(w)) return new TRadioItemAccessible(button);
  }
  return nullptr;
}

} // namespace

void InstallLayerAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(LayerFactory);
    return true;
  }();
  (void)installed;
}

// ---------------------------------------------------------------------------
// TControlAccessible

TControlAccessible::TControlAccessible(TControl *Control, QAccessible::Role Role)
    : QAccessibleWidget(Control, Role) {}

TControl *TControlAccessible::Control() const {
  return static_cast<TControl *>(widget());
}

QString TControlAccessible::text(QAccessible::Text Text) const {
  const TControl *c = Control();
  switch (Text) {
  case QAccessible::Name:
    if (!c->accessibleName().isEmpty()) return c->accessibleName();
    return StripAccessKey(c->Caption());
  case QAccessible::Description:
    if (!c->accessibleDescription().isEmpty()) return c->accessibleDescription();
    return c->Hint();
  default:
    return QAccessibleWidget::text(Text);
  }
}

QAccessible::State TControlAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  const TControl *c = Control();
  if (c->IsTabStop()) s.focusable = true;
  if (auto *w = dynamic_cast<const TWinControl *>(c); w && w->Focused()) s.focused = true;
  return s;
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
TControlAccessible::relations(QAccessible::Relation Match) const {
  auto list = QAccessibleWidget::relations(Match);
  const TControl *c = Control();
  // Each pair names what the other object is to this one: a label's
  // control is Labelled by it, a control's label is its Label.
  if (Match & QAccessible::Labelled) {
    if (const auto *label = dynamic_cast<const TLabel *>(c); label && label->FocusControl())
      if (QAccessibleInterface *target =
              QAccessible::queryAccessibleInterface(static_cast<QWidget *>(label->FocusControl())))
        list.append({target, QAccessible::Labelled});
  }
  if (Match & QAccessible::Label) {
    for (TLabel *label : LabelsOf(c))
      if (QAccessibleInterface *source =
              QAccessible::queryAccessibleInterface(static_cast<QWidget *>(label)))
        list.append({source, QAccessible::Label});
  }
  return list;
}

QAccessibleInterface *TControl::CreateAccessible() {
  QAccessible::Role role = QAccessible::Pane;
  if (auto *form = dynamic_cast<TCustomForm *>(this)) {
    // A program's main window is its frame, whatever its border.
    const bool main = Application && Application->MainForm() == form;
    role = form->BorderStyle() == bsDialog && !main ? QAccessible::Dialog : QAccessible::Window;
  } else if (dynamic_cast<TLabel *>(this))
    role = QAccessible::StaticText;
  else if (auto *button = dynamic_cast<TSpeedButton *>(this))
    role = button->GroupIndex() != 0 ? QAccessible::CheckBox : QAccessible::Button;
  else if (dynamic_cast<TRadioGroup *>(this))
    role = QAccessible::Grouping;
  else if (dynamic_cast<TImage *>(this))
    role = QAccessible::Graphic;
  else if (dynamic_cast<TGraphicControl *>(this))
    role = QAccessible::StaticText; // drawn text and pictures of a program's own
  if (auto *button = dynamic_cast<TSpeedButton *>(this))
    return new TSpeedButtonAccessible(button, role);
  return new TControlAccessible(this, role);
}

// ---------------------------------------------------------------------------
// Drawn parts

TControlPartAccessible::TControlPartAccessible(TControl *Control, TPart Part)
    : FControl(Control), FPart(std::move(Part)) {}

bool TControlPartAccessible::isValid() const {
  return !FControl.isNull();
}

QWindow *TControlPartAccessible::window() const {
  return FControl ? FControl->window()->windowHandle() : nullptr;
}

QAccessibleInterface *TControlPartAccessible::parent() const {
  return FControl ? QAccessible::queryAccessibleInterface(static_cast<QWidget *>(FControl.data()))
                  : nullptr;
}

QString TControlPartAccessible::text(QAccessible::Text Text) const {
  if (!FControl) return QString();
  if (Text == QAccessible::Name && FPart.Name) return FPart.Name();
  if (Text == QAccessible::Description && FPart.Description) return FPart.Description();
  return QString();
}

QRect TControlPartAccessible::rect() const {
  if (!FControl || !FPart.Rect) return QRect();
  const QRect r = FPart.Rect();
  return QRect(FControl->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TControlPartAccessible::state() const {
  QAccessible::State s;
  if (!FControl) {
    s.invalid = true;
    return s;
  }
  if (FPart.State) s = FPart.State();
  if (!FControl->isVisible()) s.invisible = true;
  if (!FControl->isEnabled()) s.disabled = true;
  return s;
}

void *TControlPartAccessible::interface_cast(QAccessible::InterfaceType Type) {
  if (Type == QAccessible::ActionInterface && FPart.Press)
    return static_cast<QAccessibleActionInterface *>(this);
  return nullptr;
}

QStringList TControlPartAccessible::actionNames() const {
  return FPart.Press ? QStringList{pressAction()} : QStringList();
}

void TControlPartAccessible::doAction(const QString &ActionName) {
  if (ActionName == pressAction() && FPart.Press && FControl)
    CallGuarded(FControl.data(), [this] { FPart.Press(); });
}

TCompoundAccessible::TCompoundAccessible(TControl *Control, QAccessible::Role Role,
                                         std::vector<TControlPartAccessible::TPart> Parts,
                                         std::function<QString()> Name)
    : TControlAccessible(Control, Role), FName(std::move(Name)) {
  for (auto &part : Parts)
    FParts.push_back(QAccessible::registerAccessibleInterface(
        new TControlPartAccessible(Control, std::move(part))));
}

TCompoundAccessible::~TCompoundAccessible() {
  for (QAccessible::Id id : FParts) QAccessible::deleteAccessibleInterface(id);
}

QString TCompoundAccessible::text(QAccessible::Text Text) const {
  if (Text == QAccessible::Name && FName && Control()->accessibleName().isEmpty()) return FName();
  return TControlAccessible::text(Text);
}

int TCompoundAccessible::childCount() const {
  return static_cast<int>(FParts.size());
}

QAccessibleInterface *TCompoundAccessible::child(int Index) const {
  if (Index < 0 || Index >= childCount()) return nullptr;
  return QAccessible::accessibleInterface(FParts[static_cast<std::size_t>(Index)]);
}

int TCompoundAccessible::indexOfChild(const QAccessibleInterface *Child) const {
  for (int i = 0; i < childCount(); ++i)
    if (child(i) == Child) return i;
  return -1;
}

QAccessibleInterface *TCompoundAccessible::childAt(int X, int Y) const {
  for (int i = 0; i < childCount(); ++i) {
    QAccessibleInterface *part = child(i);
    if (!part->state().invisible && part->rect().contains(X, Y)) return part;
  }
  return nullptr;
}

} // namespace lp
