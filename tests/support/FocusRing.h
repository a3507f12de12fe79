// Walking a form's keyboard ring with real Tab and Shift+Tab presses.
#pragma once

#include "Controls.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

// The control that holds the keyboard focus, by name: the focused widget
// itself or the control whose native widget (or a part of it) has it. A
// control owned by another control (a toolbar's button) is named
// "Owner.Name"; "" when nothing has the focus.
inline QString FocusedControlName() {
  for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    auto *c = dynamic_cast<TControl *>(w);
    if (!c) continue;
    auto *owner = dynamic_cast<TControl *>(c->Owner());
    if (owner && !owner->isWindow()) return owner->Name() + "." + c->Name();
    return c->Name();
  }
  return QString();
}

// Presses Tab (Forward) or Shift+Tab Steps times on whatever holds the focus
// and lists the control focused after each press.
inline QStringList WalkRing(bool Forward, int Steps) {
  QStringList visited;
  for (int i = 0; i < Steps; ++i) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus) break;
    QTest::keyClick(focus, Forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    Forward ? Qt::NoModifier : Qt::ShiftModifier);
    visited << FocusedControlName();
  }
  return visited;
}

// The ring twice round from its first stop, in each direction: Tab gives
// Ring, Ring again; Shift+Tab from the first stop gives it backwards.
inline void ExpectRing(TControl *First, const QStringList &Ring) {
  First->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(FocusedControlName().toStdString(), Ring.front().toStdString());
  const QStringList forward = Ring.mid(1) + Ring + Ring.mid(0, 1);
  EXPECT_EQ(WalkRing(true, static_cast<int>(forward.size())).join(", ").toStdString(),
            forward.join(", ").toStdString());
  QStringList backward;
  for (qsizetype i = 0; i < 2 * Ring.size(); ++i)
    backward << Ring[Ring.size() - 1 - i % Ring.size()];
  EXPECT_EQ(WalkRing(false, static_cast<int>(backward.size())).join(", ").toStdString(),
            backward.join(", ").toStdString());
}
