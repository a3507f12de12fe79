// The record navigator: a row of buttons that move through a data source's
// dataset and insert, edit, post, cancel or refresh its records.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <QStringList>
#include <array>
#include <memory>

namespace lp {

class TDataSource;

// The buttons, in their order on the navigator; a button's bit in a
// TButtonSet is 1 << its value (First is bit 0).
enum TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh
};
constexpr int NavButtonCount = 10;
using TButtonSet = unsigned;
constexpr TButtonSet NavButton(TNavigateBtn Button) {
  return 1u << Button;
}
constexpr TButtonSet nbAllButtons = (1u << NavButtonCount) - 1;

// Raised after a button's action, with the button pressed.
using TNavClick = std::function<void(TObject *Sender, TNavigateBtn Button)>;

// The navigator lays its visible buttons out side by side from the left, each
// as wide as the integer part of the navigator's width divided by their number
// and as high as the navigator.
//
// Enabling, from the linked dataset: everything is disabled while the dataset
// is closed or no source is linked; First and Prior are enabled unless the
// current record is the first, Next and Last unless it is the last (both pairs
// stay enabled while a new record is being inserted into a table that holds
// records); Insert while the dataset can be modified; Delete while it can be
// modified and holds a record; Edit while it can be modified and is not being
// edited; Post and Cancel while a record is being edited or inserted; Refresh
// always.
//
// The navigator is a tab stop. A click on an enabled button (mouse, or Space
// or Return on the keyboard's button, which Left, Right, Home and End move
// and a dotted frame marks) runs its action on the dataset and then
// OnClick. An action that fails raises its error and OnClick is not run.
// Delete asks first (ConfirmDelete); the box runs the event loop, and when the
// navigator or its dataset dies meanwhile nothing more happens; a dataset
// that closed or was unlinked meanwhile is not changed.
// Hints() gives each button's tool tip, in TNavigateBtn order, shown when
// ShowHint holds. Flat buttons show their raised edge only under the mouse.
class TDBNavigator : public TCustomControl {
public:
  explicit TDBNavigator(TComponent *AOwner);
  ~TDBNavigator() override;

  // The source is not owned; the navigator forgets it when it is destroyed.
  TDataSource *DataSource() const;
  void SetDataSource(TDataSource *Value);

  TButtonSet VisibleButtons() const { return FVisibleButtons; }
  void SetVisibleButtons(TButtonSet Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // Ten texts in TNavigateBtn order; missing entries leave a button without hint.
  QStringList Hints() const { return FHints; }
  void SetHints(const QStringList &Value);
  // Ask before deleting (default true).
  bool ConfirmDelete() const { return FConfirmDelete; }
  void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }

  bool ButtonVisible(TNavigateBtn Button) const { return FVisibleButtons & NavButton(Button); }
  bool ButtonEnabled(TNavigateBtn Button) const { return FEnabled[Button]; }
  // The button's rectangle in client coordinates; empty when hidden.
  TRect ButtonRect(TNavigateBtn Button) const { return FRects[Button]; }

  // Presses a button as the user does: nothing when it is hidden or disabled;
  // otherwise its action, then OnClick.
  void BtnClick(TNavigateBtn Button);
  // A group of buttons named by their hints, each with its enabled,
  // visible and keyboard-focus state and a press action.
  QAccessibleInterface *CreateAccessible() override;

  // Hides TControl::OnClick: the navigator's click names the button.
  TNavClick OnClick;

protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void KeyDown(Word &Key, TShiftState Shift) override;
  void EnabledChanged() override;
  bool DispatchEvent(QEvent *Event, QWidget *Target) override;

private:
  class TNavDataLink;
  void UpdateButtons();
  void Layout();
  int ButtonAt(int X, int Y) const;
  void DrawGlyph(TNavigateBtn Button, const TRect &Rect, bool Enabled);

  std::unique_ptr<TNavDataLink> FDataLink;
  TButtonSet FVisibleButtons = nbAllButtons;
  bool FFlat = false;
  bool FConfirmDelete = true;
  QStringList FHints;
  std::array<bool, NavButtonCount> FEnabled{};
  std::array<TRect, NavButtonCount> FRects{};
  int FPressed = -1;
  int FHot = -1;
  int FFocusedButton = nbFirst;
};

} // namespace lp

#include "HeaderEnd.h"
