// FloatTest: the toolbar demo's main window.
#pragma once

#include "Form.h"

#include <QStringList>

namespace lp {
class TButton;
class TImageList;
} // namespace lp
using namespace lp;
class TFloatPnl;
class TToolbarMenu;

// "Demo Form": three toolbars docked at the top, left and bottom edges, and a
// button that opens the show/hide dialog. Every component is owned by the
// form and lives as long as it does; the dock panels the toolbars create are
// owned by the form too. The toolbars' floating windows have no owner and
// outlive the form's components only until the toolbars go.
class TForm2 : public TForm {
public:
  // Builds the components with their stored settings under the loading
  // state; the loader (TApplication::CreateForm or CreateForm) then runs each
  // toolbar's Loaded in form order, which builds and docks it. A glyph the
  // desktop's icon theme does not have stays blank; nothing here fails for
  // want of icons.
  explicit TForm2(TComponent *AOwner);
  ~TForm2() override;

  TFloatPnl *FloatPnl1;
  TFloatPnl *FloatPnl2;
  TButton *Button3;
  TFloatPnl *FloatPnl3;
  TImageList *imgSmall;
  TImageList *imgNew;
  // The toolbars' context menu: showing, hiding, docking and floating them
  // from the keyboard (and the mouse).
  TToolbarMenu *ToolbarMenu;

  // "Show/Hide Toolbars (Demo)": opens a fresh show/hide dialog, modally.
  void Button3Click(TObject *Sender);
  // Declared for the form but attached to no component.
  // Does nothing.
  void FloatPnl2ButtonClick(TObject *Sender);
  // Shows the edit text of Sender, which must be a combo box (anything else
  // throws EInvalidCast), in an information box.
  void FloatPnl2Change(TObject *Sender);
  // Switches FloatPnl1's VisibleDock to its opposite.
  void Button1Click(TObject *Sender);
  // Shows the caption of every toolbar in ToolbarList, one information box
  // after the other.
  void Button2Click(TObject *Sender);
};

// The item lines of the three toolbars, as the form stores them.
extern const QStringList FloatPnl1Items;
extern const QStringList FloatPnl2Items;
extern const QStringList FloatPnl3Items;

// The main window while the program runs (set by Application->CreateForm).
extern TForm2 *Form2;
