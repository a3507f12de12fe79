// Accessible: how assistive technology (screen readers, test tools over
// AT-SPI) sees the layer's controls, through Qt's accessibility interfaces.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <functional>
#include <vector>

namespace lp {

// The interface of one control, made by TControl::CreateAccessible when Qt
// first asks for it; Qt owns it and drops it with the control.
//
// Name: the widget's accessible name when one was given (a label that names
// the control gives its own caption, see TLabel::SetFocusControl), else the
// control's Caption without its access-key mark. Description: the Hint.
// States: focusable for a tab stop, focused, disabled, invisible as the
// widget is. Relations: a label labels its FocusControl; a control is
// labelled by every label whose FocusControl it is.
class TControlAccessible : public QAccessibleWidget {
public:
  TControlAccessible(TControl *Control, QAccessible::Role Role);
  TControl *Control() const;
  QString text(QAccessible::Text Text) const override;
  QAccessible::State state() const override;
  QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
  relations(QAccessible::Relation Match) const override;
};

// A part of a control drawn without a widget of its own (a navigator's
// button, a calendar's cell): Role, a name, a description and states that
// its control gives through the functions passed in, its rectangle in the
// control's client coordinates, and a press action when Press is set.
class TControlPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  struct TPart {
    QAccessible::Role Role = QAccessible::NoRole;
    std::function<QString()> Name;
    std::function<QString()> Description;
    std::function<QAccessible::State()> State;
    std::function<QRect()> Rect;
    std::function<void()> Press;
  };
  TControlPartAccessible(TControl *Control, TPart Part);
  bool isValid() const override;
  QObject *object() const override { return nullptr; }
  QWindow *window() const override;
  QAccessibleInterface *parent() const override;
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text Text) const override;
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return FPart.Role; }
  QAccessible::State state() const override;
  void *interface_cast(QAccessible::InterfaceType Type) override;
  QStringList actionNames() const override;
  void doAction(const QString &ActionName) override;
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
  QPointer<TControl> FControl;
  TPart FPart;
};

// A control whose parts are drawn: its interface lists Parts() as children.
// Parts are made once, when Qt first asks, and live as long as the
// interface; Count must not change while it lives (make the list of every
// part the control can have, and let a part's state say when it is hidden).
class TCompoundAccessible : public TControlAccessible {
public:
  // Name, when given, names the control instead of its caption (a calendar
  // names the month on show).
  TCompoundAccessible(TControl *Control, QAccessible::Role Role,
                      std::vector<TControlPartAccessible::TPart> Parts,
                      std::function<QString()> Name = {});
  ~TCompoundAccessible() override;
  int childCount() const override;
  QAccessibleInterface *child(int Index) const override;
  int indexOfChild(const QAccessibleInterface *Child) const override;
  QAccessibleInterface *childAt(int X, int Y) const override;
  QString text(QAccessible::Text Text) const override;

private:
  std::vector<QAccessible::Id> FParts;
  std::function<QString()> FName;
};

// Makes Qt ask TControl::CreateAccessible for the layer's controls (and
// show a radio group's items as radio buttons). Once per process; every
// control's constructor calls it.
void InstallLayerAccessibility();

// The caption without its access-key marks ("&Close" -> "Close", "&&" -> "&").
String StripAccessKey(const String &Caption);

} // namespace lp

#include "HeaderEnd.h"
