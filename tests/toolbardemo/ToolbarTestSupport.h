// Shared by the toolbar tests: a host form with an image list, toolbars
// built the way a form loads them, the demo's item lines, and readers of
// what a build made.
#pragma once

#include "Application.h"
#include "FloatTest.h"
#include "Form.h"
#include "ImageList.h"
#include "StringList.h"
#include "TFloatPanel.h"

#include <QStringList>
#include <string>
#include <vector>

using namespace lp;

// The three item lists of the demo program: its form's own lists (bound
// as references, so they are there before any static initialiser runs).
inline const QStringList &DemoItems1 =
    FloatPnl1Items; // 16 lines: ten buttons, five gaps, the font box
inline const QStringList &DemoItems2 = FloatPnl2Items; // 14 lines: ten buttons (group 2), four gaps
inline const QStringList &DemoItems3 = FloatPnl3Items; // the font box and the size box

// Image I of the test image list: a 16 x 16 white square with a 6 x 6 block
// of this colour at 5..10 (white is transparent on a speed button).
QRgb GlyphColour(int I);

// A form of the demo's size (432 x 409, so a 424 x 382 client area), not
// shown, with an image list of 16 images. Owns what it creates.
struct THost {
  TApplication App;
  TForm *Form;
  TImageList *Images;
  THost();
  ~THost();
  // A toolbar on the form, set as a stored form sets it (parent, list,
  // DropPos), then given Lines through Items (which builds and docks it).
  TFloatPnl *AddToolbar(const QStringList &Lines, TDropPosition Where = dpTop);
  void Show();
};

// "Class:Name@Left,Top" of each control of the toolbar, in child order;
// a hidden control gets a "(hidden)" suffix.
std::vector<std::string> Layout(TFloatPnl *Toolbar);
// The lines of the toolbar's Items.
QStringList Lines(TFloatPnl *Toolbar);
