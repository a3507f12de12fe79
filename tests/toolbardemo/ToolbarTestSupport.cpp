#include "ToolbarTestSupport.h"

#include "ComboBox.h"
#include "SpeedButton.h"

#include <QPainter>

const QStringList DemoItems1 = {"2;New;255;C_NEW;;;0;0",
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

const QStringList DemoItems2 = {"2;New;255;C_NEW;;;2;0",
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

const QStringList DemoItems3 = {"5;Font;1;C_FONT;C_FONT;Arial;0;0",
                                "5;Size;1;C_SIZE;C_SIZE;100;0;0"};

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
    QPainter(&image).fillRect(5, 5, 6, 6, QColor::fromRgb(GlyphColour(i)));
    TBitmap bitmap;
    bitmap.SetImage(image);
    Images->Add(&bitmap);
  }
}

THost::~THost() {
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
