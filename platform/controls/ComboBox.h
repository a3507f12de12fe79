// The combo box.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <QStringList>

class QComboBox;

namespace lp {

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box over a native Qt combo box. csDropDown lets the user type;
// csDropDownList only picks from Items.
//
// ItemIndex: -1 when nothing is selected. Setting it selects that item;
// -1, any other negative value or an index beyond the last item selects
// nothing. Setting it from code raises no event.
//
// A user's choice of an item (mouse or keyboard) raises OnClick, then
// OnChange; typing in a csDropDown box raises OnChange.
class TComboBox : public TWinControl {
public:
  explicit TComboBox(TComponent *AOwner);
  ~TComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  QStringList Items() const;
  // Replaces the items; nothing is selected afterwards.
  void SetItems(const QStringList &Value);
  int ItemIndex() const;
  void SetItemIndex(int Value);

  TNotifyEvent OnChange;

protected:
  virtual void Change();
  void TextChanged() override;
  void FontChanged() override;

private:
  void SyncText();
  void WatchTyping();

  QComboBox *FCombo; // the native body, owned by the widget tree
  TComboBoxStyle FStyle = csDropDown;
  bool FSyncing = false;
};

} // namespace lp

#include "HeaderEnd.h"
