#include "FloatTest.h"

#include "Button.h"
#include "ComboBox.h"
#include "Dialogs.h"
#include "ImageList.h"
#include "StringList.h"
#include "TFloatPanel.h"
#include "ToolbarMenu.h"
#include "ViewToolbars.h"

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

using namespace lp;

TForm2 *Form2 = nullptr;

const QStringList FloatPnl1Items{"2;New;255;C_NEW;;;0;0",
                                 "3;Open;1;C_OPEN;;;0;0",
                                 "4;Save;1;C_SAVE;;;0;0",
                                 "",
                                 "8;Print;1;C_PRINT;;;0;0",
                                 "7;Preview;1;C_PREVIEW;;;0;0",
                                 "",
                                 "9;Send;1;C_SEND;;;0;0",
                                 "",
                                 "1;Cut;1;C_CUT;;;0;0",
                                 "0;Copy;1;C_COPY;;;0;0",
                                 "6;Paste;1;C_PASTE;;;0;0",
                                 "",
                                 "5;Help;1;C_HELP;;;0;0",
                                 "",
                                 "5;Font;1;C_FONT;C_FONT;Arial;0;0"};

const QStringList FloatPnl2Items{"2;New;255;C_NEW;;;2;0",
                                 "3;Open;255;C_OPEN;;;2;0",
                                 "4;Save;255;C_SAVE;;;2;255",
                                 "",
                                 "8;Print;255;C_PRINT;;;0;0",
                                 "7;Preview;255;C_PREVIEW;;;0;0",
                                 "",
                                 "9;Send;255;C_SEND;;;0;0",
                                 "",
                                 "1;Cut;255;C_CUT;;;0;0",
                                 "0;Copy;255;C_COPY;;;0;0",
                                 "6;Paste;255;C_PASTE;;;0;0",
                                 "",
                                 "5;Help;255;C_HELP;;;0;0"};

const QStringList FloatPnl3Items{"5;Font;1;C_FONT;C_FONT;Arial;0;0",
                                 "5;Size;1;C_SIZE;C_SIZE;100;0;0"};

namespace {

// Icon names of the freedesktop naming scheme. The first ten are the
// commands the toolbars' items name by glyph index (0 Copy .. 9 Send); the
// rest only fill the lists to their designed counts.
const char *const SmallGlyphs[16] = {
    "edit-copy",      "edit-cut",     "document-new", "document-open",
    "document-save",  "help-browser", "edit-paste",   "document-print-preview",
    "document-print", "mail-send",    "edit-undo",    "edit-redo",
    "edit-find",      "edit-delete",  "go-previous",  "go-next"};
const char *const NewGlyphs[13] = {
    "document-new", "document-open", "document-save",  "edit-cut",
    "edit-copy",    "edit-paste",    "document-print", "document-print-preview",
    "mail-send",    "help-browser",  "edit-undo",      "edit-redo",
    "edit-find"};

// Where the command icons come from. A desktop that names an icon theme keeps
// it: its icons come first. A bare X server with a minimal window manager
// reports only the base "hicolor" theme, which holds no command icons, and
// Qt's offscreen platform names no theme and searches no system folder; there
// Adwaita, which the set-up installs, stands in as the theme itself, found in
// the icon folders of the XDG data directories. Only as the fallback it would
// not do: Qt keeps what it found for the theme from any earlier look-up (the
// program's window icon is one), and then never asks the fallback.
void UseDesktopIconTheme() {
  const QString standIn = QStringLiteral("Adwaita"), base = QStringLiteral("hicolor");
  QStringList paths = QIcon::themeSearchPaths();
  const QStringList system =
      QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                QStandardPaths::LocateDirectory);
  for (const QString &dir : system)
    if (!paths.contains(dir)) paths.append(dir);
  const QString fallback = QIcon::fallbackThemeName();
  if (fallback.isEmpty() || fallback == base) QIcon::setFallbackThemeName(standIn);
  const QString theme = QIcon::themeName();
  if (theme.isEmpty() || theme == base) QIcon::setThemeName(standIn);
  // Qt keeps what it found under the theme it knew at its last lookup (the
  // platform's style looks icons up before the form exists) and a new
  // fallback alone does not renew it: every command glyph stayed blank on a
  // bare X server. Setting the search paths, last, starts Qt's lookups anew.
  QIcon::setThemeSearchPaths(paths);
}

// Appends one icon per name, drawn at the list's size and, on a screen of a
// higher pixel ratio, from the theme's own larger artwork; an icon the theme
// lacks gives a blank image, so the indices stay as designed.
template <std::size_t N> void FillFromTheme(TImageList *List, const char *const (&Names)[N]) {
  for (const char *name : Names) List->AddIcon(QIcon::fromTheme(QString::fromLatin1(name)));
}

TFloatPnl *MakeToolbar(TForm2 *Form, const char *Name, const char *Caption, TDropPosition Where,
                       int Top, const QStringList &Items) {
  auto *toolbar = CreateControl<TFloatPnl>(Form, QString::fromLatin1(Name), Form, 0, Top, 424, 32);
  toolbar->SetCaption(QString::fromLatin1(Caption));
  // A stored form fills the list itself; the toolbar builds from it in
  // Loaded, once the whole form has been read.
  toolbar->Items()->SetLines(Items);
  toolbar->SetDropPos(Where);
  return toolbar;
}

TImageList *MakeImageList(TForm2 *Form, const char *Name, int Width, int Height) {
  auto *list = new TImageList(Form);
  list->SetName(QString::fromLatin1(Name));
  list->SetSize(Width, Height);
  list->SetBkColor(clWhite);
  list->SetBlendColor(clWhite);
  return list;
}

} // namespace

// The stored settings, in the order they were stored: the form, the first
// two toolbars, the button, the third toolbar, then the two image lists.
// Only values that differ from the defaults are set.
TForm2::TForm2(TComponent *AOwner) : TForm(AOwner) {
  SetName("Form2");
  SetBounds(410, 188, 432, 409);
  SetCaption("Demo Form");
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  FloatPnl1 = MakeToolbar(this, "FloatPnl1", "Floating Toolbar", dpTop, 32, FloatPnl1Items);
  FloatPnl2 = MakeToolbar(this, "FloatPnl2", "Floating Toolbar2", dpLeft, 0, FloatPnl2Items);

  Button3 = CreateControl<TButton>(this, "Button3", this, 30, 133, 186, 25);
  Button3->SetCaption("Show/Hide Toolbars (Demo)");

  FloatPnl3 = MakeToolbar(this, "FloatPnl3", "Font and Size", dpBottom, 64, FloatPnl3Items);

  UseDesktopIconTheme();
  imgSmall = MakeImageList(this, "imgSmall", 16, 16);
  FillFromTheme(imgSmall, SmallGlyphs);
  imgNew = MakeImageList(this, "imgNew", 16, 15);
  FillFromTheme(imgNew, NewGlyphs);

  // References to components stored later in the form are resolved once all
  // exist, before any Loaded runs.
  for (TFloatPnl *toolbar : {FloatPnl1, FloatPnl2, FloatPnl3}) toolbar->SetSmallImageList(imgSmall);

  Button3->OnClick = Bind(this, &TForm2::Button3Click);

  ToolbarMenu = new TToolbarMenu(this);
  ToolbarMenu->SetName(QStringLiteral("ToolbarMenu"));
  for (TFloatPnl *toolbar : {FloatPnl1, FloatPnl2, FloatPnl3}) toolbar->SetPopupMenu(ToolbarMenu);
}

TForm2::~TForm2() = default;

void TForm2::Button3Click(TObject *) {
  ShowToolbarsDialog();
}

void TForm2::FloatPnl2ButtonClick(TObject *) {}

void TForm2::FloatPnl2Change(TObject *Sender) {
  auto *combo = dynamic_cast<TComboBox *>(Sender);
  if (!combo) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  ShowMessage(combo->Text());
}

void TForm2::Button1Click(TObject *) {
  FloatPnl1->SetVisibleDock(!FloatPnl1->VisibleDock());
}

void TForm2::Button2Click(TObject *) {
  // Each box runs an event loop in which toolbars may come or go: the list
  // is looked up afresh at every step.
  for (std::size_t i = 0; ToolbarList() && i < ToolbarList()->size(); ++i)
    ShowMessage((*ToolbarList())[i]->Caption());
}
