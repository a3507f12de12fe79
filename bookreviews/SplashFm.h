// Unit SplashFm: the splash window the program shows while it starts, which
// also serves as the about window and the magazine window.
#pragma once

#include "Form.h"

class TEmbossLabel;
namespace lp {
class TImage;
class TLabel;
class TPanel;
} // namespace lp
using namespace lp;

// A borderless window that stays on top of every other window: a picture, a
// title line and two embossed texts (credits, hidden as built, and the
// magazine's notice below the window's lower edge). It closes itself at the
// first click on any of its parts, the first character typed into it, or as
// soon as another window becomes active -- whichever comes first -- sets the
// screen cursor to the arrow then, and frees itself once closed. A second
// close request while it closes does nothing.
//
// Create it with CreateForm<TSplash>(nullptr): no owner, since it frees
// itself. The opener picks the variant before showing it (see
// ShowSplashVariant); the window keeps no other state.
class TSplash : public TForm {
public:
  explicit TSplash(TComponent *AOwner);
  ~TSplash() override;

  // The form's parts, owned by the form; valid while it lives.
  TPanel *Panel1;
  TImage *Image1;
  TEmbossLabel *EmbossLabel1;
  TEmbossLabel *EmbossLabel2;
  TLabel *Label1;

  // Event handlers, bound by the constructor.
  // A click on any part, or deactivation: the arrow cursor, then Close.
  void FormDeactivate(TObject *Sender);
  // Any typed character: as FormDeactivate; the key stays as it was.
  void FormKeyPress(TObject *Sender, char &Key);
  // The close action becomes caFree: the window is destroyed after closing.
  void FormClose(TObject *Sender, TCloseAction &Action);
};

// The three uses of the window.
enum TSplashVariant {
  svSplash,   // picture and title line, 207 high (as built)
  svAbout,    // the credits shown below the picture, the notice below them; 303 high
  svMagazine, // the notice where the credits stand, no title line; 260 high
};

// The opener's part: creates a new TSplash with no owner, prepares Variant and
// shows it without waiting (not modal). The window frees itself when it
// closes; the returned pointer is for tests and is not to be kept.
TSplash *ShowSplashVariant(TSplashVariant Variant);
