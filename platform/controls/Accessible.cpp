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
#include "ScopedValue.h"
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

// Raised while Qt's own interface of a control's body is made, so that the
// layer's factory stands aside for it.
bool MakingBuiltIn = false;

// The body of a control that hosts a Qt widget (an edit's text box): the
// object a screen reader focuses, so the labels of its control relate to it
// too. Everything else is Qt's own interface of the widget (its text,
// editable text and action interfaces, states, children), which this one
// holds and forwards to. The built-in interface stays in Qt's cache under
// its own id; this one drops it when it goes.
class TNativeBodyAccessible : public QAccessibleInterface {
public:
  TNativeBodyAccessible(TWinControl *Control, QAccessibleInterface *BuiltIn)
      : FControl(Control), FBuiltIn(BuiltIn), FBuiltInId(QAccessible::uniqueId(BuiltIn)) {}
  ~TNativeBodyAccessible() override {
    if (QAccessible::accessibleInterface(FBuiltInId) == FBuiltIn)
      QAccessible::deleteAccessibleInterface(FBuiltInId);
  }
  bool isValid() const override { return FBuiltIn->isValid(); }
  QObject *object() const override { return FBuiltIn->object(); }
  QWindow *window() const override { return FBuiltIn->window(); }
  QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
  relations(QAccessible::Relation Match) const override {
    auto list = FBuiltIn->relations(Match);
    if ((Match & QAccessible::Label) && FControl)
      for (TLabel *label : LabelsOf(FControl))
        if (QAccessibleInterface *source =
                QAccessible::queryAccessibleInterface(static_cast<QWidget *>(label)))
          list.append({source, QAccessible::Label});
    return list;
  }
  QAccessibleInterface *focusChild() const override { return FBuiltIn->focusChild(); }
  QAccessibleInterface *childAt(int X, int Y) const override { return FBuiltIn->childAt(X, Y); }
  QAccessibleInterface *parent() const override { return FBuiltIn->parent(); }
  QAccessibleInterface *child(int Index) const override { return FBuiltIn->child(Index); }
  int childCount() const override { return FBuiltIn->childCount(); }
  int indexOfChild(const QAccessibleInterface *Child) const override {
    return FBuiltIn->indexOfChild(Child);
  }
  QString text(QAccessible::Text Text) const override { return FBuiltIn->text(Text); }
  void setText(QAccessible::Text Text, const QString &Value) override {
    FBuiltIn->setText(Text, Value);
  }
  QRect rect() const override { return FBuiltIn->rect(); }
  QAccessible::Role role() const override { return FBuiltIn->role(); }
  QAccessible::State state() const override { return FBuiltIn->state(); }
  QColor foregroundColor() const override { return FBuiltIn->foregroundColor(); }
  QColor backgroundColor() const override { return FBuiltIn->backgroundColor(); }
  void *interface_cast(QAccessible::InterfaceType Type) override {
    return FBuiltIn->interface_cast(Type);
  }

private:
  QPointer<TWinControl> FControl;
  QAccessibleInterface *FBuiltIn; // Qt's, kept in Qt's cache
  QAccessible::Id FBuiltInId;
};

// The control whose body Widget is (the widget it hands its focus to), or null.
TWinControl *BodyOwner(QWidget *Widget) {
  auto *control = dynamic_cast<TWinControl *>(Widget->parentWidget());
  return control && control->focusProxy() == Widget ? control : nullptr;
}

QAccessibleInterface *LayerFactory(const QString &, QObject *Object) {
  if (MakingBuiltIn || !Object || !Object->isWidgetType()) return nullptr;
  if (auto *control = dynamic_cast<TControl *>(Object)) return control->CreateAccessible();
  if (TWinControl *control = BodyOwner(static_cast<QWidget *>(Object))) {
    QAccessibleInterface *builtIn = nullptr;
    {
      const TScopedValue<bool> making(MakingBuiltIn, true);
      builtIn = QAccessible::queryAccessibleInterface(Object);
    }
    return builtIn ? new TNativeBodyAccessible(control, builtIn) : nullptr;
  }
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
    if (const auto *label = dynamic_cast<const TLabel *>(c); label && label->FocusControl()) {
      // The body a screen reader focuses first (an edit's text box), then
      // the control around it.
      QWidget *control = label->FocusControl();
      for (QWidget *target : {control->focusProxy(), control})
        if (target)
          if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target))
            list.append({iface, QAccessible::Labelled});
    }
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
