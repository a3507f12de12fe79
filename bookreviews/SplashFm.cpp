/*
 * Builds a borderless window from a panel, a picture and three labels, and shows it in one of
 * three layouts. The constructor lays out the plain splash; ShowSplashVariant then changes the
 * height and the labels before the window is shown. Clicks, typed characters and loss of
 * activation all end in FormDeactivate, which closes the window, and FormClose then has it freed.
 * No pointer to it may be used after that.
 */
#include "SplashFm.h"

#include "BuildSettings.h"
#include "EmbossLabel.h"
#include "Image.h"
#include "Label.h"
#include "Panel.h"
#include "Pictures.h"
#include "Screen.h"

using namespace lp;

namespace {

void SetArialFont(TControl *Control, int Height, TColor Color) {
  Control->Font()->SetName(QStringLiteral("Arial"));
  Control->Font()->SetHeight(Height);
  Control->Font()->SetStyle(fsBold);
  Control->Font()->SetColor(Color);
}

} // namespace

TSplash::TSplash(TComponent *AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("Splash"));
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientWidth(488);
  SetClientHeight(207);
  SetColor(clWhite);
  Font()->SetName(QStringLiteral("System"));
  Font()->SetHeight(-13);
  // Lets the form receive typed characters ahead of its controls, so FormKeyPress does not depend
  // on the focus.
  SetKeyPreview(true);
  OnClick = Bind(this, &TSplash::FormDeactivate);
  OnDeactivate = Bind(this, &TSplash::FormDeactivate);
  OnKeyPress = Bind(this, &TSplash::FormKeyPress);
  OnClose = Bind(this, &TSplash::FormClose);

  Panel1 = CreateControl<TPanel>(this, QStringLiteral("Panel1"), this, 0, 0, 488, 207);
  Panel1->SetAlign(alClient);
  Panel1->SetBorderStyle(bsSingle);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetBorderWidth(6);
  Panel1->SetParentColor(true);
  // The panel fills the form, so clicks land on it or on a part it holds; each of them therefore
  // gets the handler too.
  Panel1->OnClick = Bind(this, &TSplash::FormDeactivate);

  // The control has the exact size of SplashPicture, 461 x 175; a change to one needs the other.
  Image1 = CreateControl<TImage>(this, QStringLiteral("Image1"), Panel1, 12, 13, 461, 175);
  Image1->SetAutoSize(true);
  Image1->SetCenter(true);
  Image1->Picture()->SetImage(SplashPicture());
  Image1->PictureChanged();
  Image1->OnClick = Bind(this, &TSplash::FormDeactivate);

  EmbossLabel1 =
      CreateControl<TEmbossLabel>(this, QStringLiteral("EmbossLabel1"), Panel1, 12, 199, 462, 40);
  // Its top at 199 lies above the lower edge at 207, so a strip of it would show in the plain
  // splash. EmbossLabel2 starts at 237, wholly below that edge, and needs no hiding.
  EmbossLabel1->SetVisible(false);
  EmbossLabel1->SetAutoSize(false);
  EmbossLabel1->SetAlignment(taCenter);
  EmbossLabel1->SetWordWrap(true);
  EmbossLabel1->SetCaption(QString::fromUtf8(CreditsText()));
  SetArialFont(EmbossLabel1, -16, clRed);
  EmbossLabel1->SetLabelStyle(lsRaised);
  EmbossLabel1->OnClick = Bind(this, &TSplash::FormDeactivate);

  EmbossLabel2 =
      CreateControl<TEmbossLabel>(this, QStringLiteral("EmbossLabel2"), Panel1, 12, 237, 462, 50);
  EmbossLabel2->SetAutoSize(false);
  EmbossLabel2->SetWordWrap(true);
  EmbossLabel2->SetCaption(QString::fromUtf8(MagazineText()));
  SetArialFont(EmbossLabel2, -13, clYellow);
  EmbossLabel2->SetLabelStyle(lsRaised);
  EmbossLabel2->OnClick = Bind(this, &TSplash::FormDeactivate);

  Label1 = CreateControl<TLabel>(this, QStringLiteral("Label1"), Panel1, 12, 178, 461, 16);
  Label1->SetAutoSize(false);
  Label1->SetAlignment(taCenter);
  Label1->SetCaption(QStringLiteral("The Vantor Magazine Review Database of Vantor Books"));
  Label1->SetColor(clWhite);
  SetArialFont(Label1, -11, clMaroon);
  Label1->OnClick = Bind(this, &TSplash::FormDeactivate);
}

TSplash::~TSplash() = default;

void TSplash::FormDeactivate(TObject *) {
  // The arrow, not the default cursor: the program keeps showing the arrow
  // everywhere from now on.
  if (Screen) Screen->SetCursor(crArrow);
  // Reached even when there is no Screen object to take the cursor.
  Close();
}

void TSplash::FormKeyPress(TObject *Sender, char &) {
  FormDeactivate(Sender);
}

void TSplash::FormClose(TObject *, TCloseAction &Action) {
  // The window is created without an owner, so nothing else would destroy it.
  Action = caFree;
}

TSplash *ShowSplashVariant(TSplashVariant Variant) {
  TSplash *splash = CreateForm<TSplash>(nullptr);
  switch (Variant) {
  case svSplash:
    break;
  case svAbout:
    // Makes room for both texts: the notice ends at 237 + 50 = 287.
    splash->SetHeight(303);
    splash->EmbossLabel1->SetVisible(true);
    break;
  case svMagazine:
    splash->SetHeight(260);
    splash->Label1->SetVisible(false);
    // Moves the notice from 237 up to 199, the place of the credits, which stay hidden; it then
    // ends at 249, within the height of 260.
    splash->EmbossLabel2->SetTop(splash->EmbossLabel1->Top());
    break;
  }
  splash->Show();
  return splash;
}
