// The radio group.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <QStringList>
#include <vector>

class QGroupBox;
class QRadioButton;

namespace lp {

// A framed group of radio buttons, one per item, laid out in Columns columns
// (filled top to bottom, then left to right). Caption is the frame's title.
//
// ItemIndex is the selected item, -1 for none. Setting it: -1 (or any value
// below -1) clears the selection; a value beyond the last item selects the last
// item. Selecting a button other than the one already selected, by code or by
// the user, raises OnClick once; re-selecting the selected one raises nothing.
// A disabled group takes no clicks and greys its items. The group is one stop
// of the keyboard order; its arrow keys select the previous or next item.
class TRadioGroup : public TWinControl {
public:
  explicit TRadioGroup(TComponent *AOwner);
  ~TRadioGroup() override;

  QStringList Items() const { return FItems; }
  // Rebuilds the buttons; nothing is selected afterwards.
  void SetItems(const QStringList &Value);
  int Columns() const { return FColumns; }
  // Clamped to 1..16.
  void SetColumns(int Value);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);

protected:
  void KeyDown(Word &Key, TShiftState Shift) override;
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void Resize() override;

private:
  void BuildButtons();
  void ArrangeButtons();
  void ApplyFrameStyle();
  void ButtonToggled(int Index, bool Checked);
  void CheckButton(int Index);
  // Points the group's focus at the chosen button (the first when none is),
  // moving the focus there when the group holds it.
  void FocusButton();

  QGroupBox *FGroupBox; // the native body, owned by the widget tree
  std::vector<QRadioButton *> FButtons;
  QStringList FItems;
  int FColumns = 1;
  int FItemIndex = -1;
  bool FUpdating = false;
};

} // namespace lp

#include "HeaderEnd.h"
