/*
 * Sets up a form with sixteen generated glyphs and adds toolbars to it, passing the lines last
 * because SetItems builds and docks at once with the parent, images and drop position set before
 * it.
 */
#include "ToolbarTestSupport.h"

#include "ComboBox.h"
#include "SpeedButton.h"

#include <QPainter>

using namespace lp;

QRgb GlyphColour(int I) {
  return qRgb(10 * I, 255 - 10 * I, 128);
}

THost::THost() : Form(CreateForm<TForm>(nullptr)) {
  Form->SetBounds(0, 0, 432, 409);
  Images = new TImageList(Form);
  Images->SetBkColor(clWhite);
  for (int i = 0; i < 16; ++i) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The temporary painter ends with this statement, so nothing is still painting on the image
    // when the bitmap takes it.
    QPainter(&image).fillRect(5, 5, 6, 6, QColor::fromRgb(GlyphColour(i)));
    TBitmap bitmap;
    bitmap.SetImage(image);
    Images->Add(&bitmap);
  }
}

THost::~THost() {
  // Frees the toolbars and images along with the form that owns them, while App still exists:
  // members are destroyed after this body.
  delete Form;
}

TFloatPnl *THost::AddToolbar(const QStringList &Lines, TDropPosition Where) {
  auto *toolbar = new TFloatPnl(Form);
  toolbar->SetParent(Form);
  toolbar->SetSmallImageList(Images);
  toolbar->SetDropPos(Where);
  TStringList items(Lines);
  toolbar->SetItems(&items);
  return toolbar;
}

void THost::Show() {
  Form->Show();
}

std::vector<std::string> Layout(TFloatPnl *Toolbar) {
  std::vector<std::string> layout;
  for (int i = 0; i < Toolbar->ControlCount(); ++i) {
    TControl *c = Toolbar->Controls(i);
    const char *kind = dynamic_cast<TSpeedButton *>(c) ? "Button"
                       : dynamic_cast<TComboBox *>(c)  ? "Combo"
                                                       : "Other";
    layout.push_back(std::string(kind) + ":" + c->Name().toStdString() + "@" +
                     std::to_string(c->Left()) + "," + std::to_string(c->Top()) +
                     (c->Visible() ? "" : "(hidden)"));
  }
  return layout;
}

QStringList Lines(TFloatPnl *Toolbar) {
  return Toolbar->Items()->Lines();
}
