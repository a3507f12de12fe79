// ViewToolbars: the dialog that shows or hides each toolbar of the program.
#pragma once

#include "Form.h"

namespace lp {
class TButton;
class TScrollBox;
} // namespace lp
using namespace lp;

// "Show/Hide Toolbars": a scroll box of check boxes, one per toolbar, and a
// "&Close" button whose modal result closes the dialog. The check boxes are
// added by ShowToolbarsDialog and owned by the scroll box; everything dies
// with the dialog. Closing changes nothing: each click took effect at once.
class TViewToolbarsDlg : public TForm {
public:
  // Builds the components with their stored settings under the loading
  // state; the loader finishes it. No check boxes yet.
  explicit TViewToolbarsDlg(TComponent *AOwner);
  ~TViewToolbarsDlg() override;

  TScrollBox *sbxCheckBoxes;
  TButton *cmdClose;

  // Click handler of every check box: the box named "ckb<i>" sets the
  // VisibleDock of the toolbar at index i of ToolbarList to its Checked.
  // A name without a whole number after "ckb" throws EConvertError; an index
  // that ToolbarList does not hold (or no list) throws EListError "List index
  // out of bounds (<i>)". Either leaves every toolbar as it was.
  void CheckBoxClick(TObject *Sender);
};

// Creates a fresh dialog owned by the application object, stores it in
// ViewToolbarsDlg while it shows, fills it with one check box per toolbar of
// ToolbarList in list order -- named ckb0, ckb1, ..., captioned with the
// toolbar's Caption, ticked as its VisibleDock -- and shows it modally until
// it closes. The dialog is then destroyed, and ViewToolbarsDlg refers again
// to the dialog it referred to before, so that
// opening the dialog again and again costs no memory. Precondition: a
// TApplication exists.
void ShowToolbarsDialog();

// The dialog created at start-up, or the one showing now.
extern TViewToolbarsDlg *ViewToolbarsDlg;
