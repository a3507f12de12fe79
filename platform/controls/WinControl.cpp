#include "Controls.h"

#include "Form.h"
#include "SysUtils.h"

#include <QApplication>
#include <algorithm>
#include <utility>

namespace lp {

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {
  setFocusPolicy(Qt::NoFocus);
}

TWinControl::~TWinControl() {
  Destroying();
  if (auto *p = dynamic_cast<TWinControl *>(parentWidget())) std::erase(p->FTabList, this);
  FTabList.clear();
}

int TWinControl::ControlCount() const {
  int n = 0;
  for (QObject *child : children())
    if (dynamic_cast<TControl *>(child)) ++n;
  return n;
}

TControl *TWinControl::Controls(int Index) const {
  int n = 0;
  for (QObject *child : children())
    if (auto *c = dynamic_cast<TControl *>(child)) {
      if (n == Index) return c;
      ++n;
    }
  throw EListError(QStringLiteral("Control index out of bounds (%1)").arg(Index));
}

void TWinControl::ParentChanging() {
  TControl::ParentChanging();
  if (TWinControl *old = Parent()) std::erase(old->FTabList, this);
  FFormBeforeMove = GetParentForm();
}

void TWinControl::ParentChanged(TWinControl *OldParent) {
  TControl::ParentChanged(OldParent);
  // Qt tells of a coming move only in some cases, so the old parent may not
  // be known here: every other container of the form forgets the control,
  // or a tab list would hold it twice (the ring would visit it twice) and
  // keep a pointer past its death.
  if (OldParent && OldParent != Parent()) std::erase(OldParent->FTabList, this);
  if (TCustomForm *form = GetParentForm()) {
    if (form != Parent()) std::erase(form->FTabList, this);
    for (QWidget *w : form->findChildren<QWidget *>())
      if (auto *c = dynamic_cast<TWinControl *>(w); c && c != Parent())
        std::erase(c->FTabList, this);
  }
  TWinControl *oldForm = std::exchange(FFormBeforeMove, nullptr);
  if (oldForm && oldForm != this && oldForm != GetParentForm()) oldForm->ControlLeaving(this);
  if (TWinControl *parent = Parent()) {
    if (std::find(parent->FTabList.begin(), parent->FTabList.end(), this) == parent->FTabList.end())
      parent->FTabList.push_back(this);
    if (TCustomForm *form = GetParentForm(); form && form->isVisible()) form->ApplyTabOrder();
  }
}

bool TWinControl::CanFocus() const {
  for (const QWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (const auto *c = dynamic_cast<const TControl *>(w)) {
      if (!c->Visible() || !c->Enabled()) return false;
    }
    if (w->isWindow() && !w->isVisible()) return false;
  }
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
  FocusFor(Qt::OtherFocusReason);
}

void TWinControl::FocusFor(Qt::FocusReason Reason) {
  QWidget *target = FNative ? FNative : this;
  target->setFocus(Reason);
  if (TWinControl *form = GetParentForm(); form && form != this) form->ControlFocused(this);
}

bool TWinControl::Focused() const {
  // A compound native widget (a radio group) holds the focus in one of its
  // parts.
  const QWidget *focus = QApplication::focusWidget();
  return hasFocus() || (focus && (focus == this || IsNativePart(focus)));
}

void TWinControl::Loaded() {
  TControl::Loaded();
  AlignNow(nullptr);
}

void TWinControl::Resize() {
  if (FNative) {
    const TRect r = ClientRect();
    const int inset = BorderInset();
    FNative->setGeometry(inset, inset, r.Width(), r.Height());
  }
  AlignNow(nullptr);
  TControl::Resize();
}

void TWinControl::SetAccessibleName(const String &Value) {
  setAccessibleName(Value);
  if (FNative) FNative->setAccessibleName(Value);
}

bool TWinControl::IsNativePart(const QWidget *Widget) const {
  return FNative && (Widget == FNative || FNative->isAncestorOf(Widget));
}

void TWinControl::SetNativeControl(QWidget *Native) {
  FNative = Native;
  Native->setParent(this);
  const TRect r = ClientRect();
  const int inset = BorderInset();
  Native->setGeometry(inset, inset, r.Width(), r.Height());
  Native->setMouseTracking(true);
  Native->installEventFilter(this);
  // Compound widgets (an editable combo box) type into an inner widget; its
  // keys and focus changes count as the control's too.
  for (QWidget *inner : Native->findChildren<QWidget *>()) inner->installEventFilter(this);
  setFocusProxy(Native);
  Native->show();
}

void TWinControl::DoEnter() {
  Fire(OnEnter, this);
}
void TWinControl::DoExit() {
  Fire(OnExit, this);
}
void TWinControl::KeyDown(Word &Key, TShiftState Shift) {
  Fire(OnKeyDown, this, Key, Shift);
}
void TWinControl::KeyUp(Word &Key, TShiftState Shift) {
  Fire(OnKeyUp, this, Key, Shift);
}
void TWinControl::KeyPress(char &Key) {
  Fire(OnKeyPress, this, Key);
}

} // namespace lp
