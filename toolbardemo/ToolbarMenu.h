// ToolbarMenu: the toolbars' context menu, the keyboard's (and the mouse's)
// way to show, hide, dock and float them.
#pragma once

#include "PopupMenu.h"

using namespace lp;

// A menu for toolbars: give it as PopupMenu to each toolbar. Opened on a
// toolbar (Shift+F10 or the Menu key on one of its controls, a right click on
// one of its buttons), it lists every toolbar of ToolbarList, checked while it
// shows (choosing one shows or hides it), then the docking places "Dock &Top",
// "Dock &Bottom", "Dock &Left", "Dock &Right" and "&Float", the toolbar's own
// checked. Choosing a place rebuilds and docks the toolbar there, as a drag
// released there does, once the menu's event is over (the control the menu
// was opened from may go with the rebuild); the keyboard's focus then goes to
// the toolbar's first control.
//
// A right click on the toolbar's own surface starts its drag instead (any
// button does): while the drag's outline shows, the menu does not open.
class TToolbarMenu : public TPopupMenu {
public:
  explicit TToolbarMenu(TComponent *AOwner);
  ~TToolbarMenu() override;
  // Fills the menu for the toolbar PopupComponent names and shows it; does
  // nothing when that is no toolbar or its drag is under way.
  void Popup(int X, int Y) override;
};
