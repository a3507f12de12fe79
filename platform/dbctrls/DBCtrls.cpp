#include "DBCtrls.h"

#include "ExtCtrls.h"
#include "Fields.h"
#include "SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

constexpr char kCtrlV = 0x16, kCtrlX = 0x18, kBackspace = 0x08, kEscape = 0x1B;

// A typed character that changes the text: printable characters, Backspace,
// and the paste/cut control characters.
bool ChangesText(char key) {
  auto c = static_cast<unsigned char>(key);
  return c >= 32 || key == kBackspace || key == kCtrlV || key == kCtrlX;
}

// Keys handled as key-downs that change the text: Delete, Shift+Insert
// (paste), Ctrl+V, Ctrl+X.
bool ChangesTextKey(Word key, TShiftState shift) {
  if (key == VK_DELETE) return true;
  if (key == VK_INSERT && (shift & ssShift)) return true;
  return (shift & ssCtrl) && (key == 'V' || key == 'X');
}

bool IsNumeric(const TField *field) {
  return field && (field->DataType() == ftSmallint || field->DataType() == ftCurrency);
}

} // namespace

// ---------------------------------------------------------------------------
// TFieldControl

template <class TBase> TFieldControl<TBase>::TFieldControl(TComponent *AOwner) : TBase(AOwner) {
  // The hooks are virtual: the link calls them only once a source is set,
  // which is after the derived control is complete.
  FDataLink.OnDataChange = [this](TObject *) { DataChange(); };
  FDataLink.OnEditingChange = [this](TObject *) { EditingChange(); };
  FDataLink.OnActiveChange = [this](TObject *) {
    EditingChange();
    DataChange();
  };
  FDataLink.OnUpdateData = [this](TObject *) { UpdateData(); };
  FDataLink.OnFocusControl = [this](TObject *) {
    if (this->CanFocus()) this->SetFocus();
  };
}

template <class TBase> TFieldControl<TBase>::~TFieldControl() {
  // The link outlives this body by a moment; it must call nothing back.
  FDataLink.OnDataChange = FDataLink.OnEditingChange = FDataLink.OnActiveChange =
      FDataLink.OnUpdateData = FDataLink.OnFocusControl = nullptr;
}

template <class TBase> void TFieldControl<TBase>::SetDataSource(TDataSource *Value) {
  FDataLink.SetDataSource(Value);
}

template <class TBase> void TFieldControl<TBase>::SetDataField(const String &Value) {
  FDataLink.SetFieldName(Value);
}

template <class TBase> void TFieldControl<TBase>::SetReadOnly(bool Value) {
  FReadOnly = Value;
  EditingChange();
}

template <class TBase> bool TFieldControl<TBase>::CanEdit() {
  if (FReadOnly || !FDataLink.Field()) return false;
  return FDataLink.Edit() && FDataLink.CanModify();
}

template <class TBase> void TFieldControl<TBase>::ShowText(const String &Value) {
  FShowing = true;
  this->SetText(Value);
  FShowing = false;
}

template class TFieldControl<TWinControl>;
template class TFieldControl<TCustomControl>;

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(TComponent *AOwner) : TFieldControl(AOwner), FEdit(new QLineEdit) {
  FClicksFromMouse = true;
  SetColor(clWindow);
  SetNativeControl(FEdit);
  SetTabStop(true); // after the body exists: its focus policy follows
  SetBounds(Left(), Top(), 121, 21);
  FEdit->setReadOnly(true);
  QObject::connect(FEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
    CallGuarded(this, [&] {
      FSyncing = true;
      SetText(text);
      FSyncing = false;
    });
  });
}

void TDBEdit::EditingChange() {
  // The native box takes typing only while the record is being edited; a key
  // that changes text first asks the link to start editing (CanEdit).
  FEdit->setReadOnly(FReadOnly || !FDataLink.Editing());
}

void TDBEdit::DataChange() {
  TField *field = FDataLink.Field();
  if (!field) {
    FEdit->setMaxLength(32767);
    ShowText(String());
    return;
  }
  FEdit->setMaxLength(field->DataType() == ftString && field->Size() > 0 ? field->Size() : 32767);
  const bool editing = FFocused && FDataLink.CanModify();
  FEdit->setAlignment(IsNumeric(field) && !FFocused ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
  ShowText(editing ? field->EditText() : field->DisplayText());
}

void TDBEdit::UpdateData() {
  if (TField *field = FDataLink.Field()) field->SetEditText(Text());
}

void TDBEdit::TextChanged() {
  TWinControl::TextChanged();
  if (!FSyncing && FEdit->text() != Text()) FEdit->setText(Text());
  if (!FShowing) FDataLink.Modified();
}

void TDBEdit::KeyDown(Word &Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key != 0 && ChangesTextKey(Key, Shift) && !CanEdit()) Key = 0;
}

void TDBEdit::KeyPress(char &Key) {
  TWinControl::KeyPress(Key);
  if (Key == kEscape) {
    FDataLink.Reset();
    FEdit->selectAll();
    Key = 0;
    return;
  }
  if (Key != 0 && ChangesText(Key) && !CanEdit()) Key = 0;
}

void TDBEdit::DoEnter() {
  FFocused = true;
  // Switch to the editable form of the value ("1234.50" for a price).
  if (!FDataLink.IsModified()) DataChange();
  TWinControl::DoEnter();
}

void TDBEdit::DoExit() {
  try {
    FDataLink.UpdateRecord();
  } catch (...) {
    // The text stays as typed and the user is taken back to it.
    FEdit->selectAll();
    if (CanFocus()) SetFocus();
    throw;
  }
  FFocused = false;
  if (!FDataLink.IsModified()) DataChange();
  TWinControl::DoExit();
}

// ---------------------------------------------------------------------------
// TDBMemo

TDBMemo::TDBMemo(TComponent *AOwner) : TFieldControl(AOwner), FMemo(new QPlainTextEdit) {
  FClicksFromMouse = true;
  SetColor(clWindow);
  SetNativeControl(FMemo);
  SetTabStop(true); // after the body exists: its focus policy follows
  SetBounds(Left(), Top(), 185, 89);
  FMemo->setReadOnly(true);
  FMemo->setTabChangesFocus(true);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QObject::connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (FSyncing || FShowing) return;
    CallGuarded(this, [&] {
      FSyncing = true;
      SetText(FMemo->toPlainText());
      FSyncing = false;
    });
  });
}

void TDBMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  FMemo->setVerticalScrollBarPolicy(
      Value == ssVertical || Value == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  FMemo->setHorizontalScrollBarPolicy(
      Value == ssHorizontal || Value == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TDBMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  FMemo->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TDBMemo::EditingChange() {
  FMemo->setReadOnly(FReadOnly || !FDataLink.Editing());
}

void TDBMemo::DataChange() {
  TField *field = FDataLink.Field();
  ShowText(field ? field->AsString() : String());
}

void TDBMemo::UpdateData() {
  if (TField *field = FDataLink.Field()) field->SetAsString(Text());
}

void TDBMemo::TextChanged() {
  TWinControl::TextChanged();
  if (!FSyncing && FMemo->toPlainText() != Text()) {
    const bool showing = FShowing;
    FShowing = true; // the native signal must not copy the text back
    FMemo->setPlainText(Text());
    FShowing = showing;
  }
  if (!FShowing) FDataLink.Modified();
}

void TDBMemo::ColorChanged() {
  TWinControl::ColorChanged();
  // The text area of a Qt memo paints with the palette's base colour.
  QPalette pal = FMemo->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  FMemo->setPalette(pal);
}

void TDBMemo::KeyDown(Word &Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key != 0 && ChangesTextKey(Key, Shift) && !CanEdit()) Key = 0;
}

void TDBMemo::KeyPress(char &Key) {
  TWinControl::KeyPress(Key);
  if (Key == kEscape) {
    FDataLink.Reset();
    Key = 0;
    return;
  }
  if (Key != 0 && (ChangesText(Key) || Key == '\r') && !CanEdit()) Key = 0;
}

void TDBMemo::DoExit() {
  try {
    FDataLink.UpdateRecord();
  } catch (...) {
    if (CanFocus()) SetFocus();
    throw;
  }
  TWinControl::DoExit();
}

// ---------------------------------------------------------------------------
// TDBImage

TDBImage::TDBImage(TComponent *AOwner) : TFieldControl(AOwner), FPicture(new QImage) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(Left(), Top(), 105, 105);
}

// Out of line: QImage is complete only here.
TDBImage::~TDBImage() = default;

void TDBImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TDBImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TDBImage::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TDBImage::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Realign();
  Invalidate();
}

const QImage &TDBImage::Picture() const {
  return *FPicture;
}

void TDBImage::DataChange() {
  auto *field = dynamic_cast<TGraphicField *>(FDataLink.Field());
  QImage image;
  // Bytes that do not decode show as no picture rather than failing the
  // navigation that brought them.
  if (field && !field->IsNull()) image.loadFromData(field->AsBytes());
  *FPicture = image;
  Invalidate();
}

void TDBImage::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  QPainter *painter = Canvas()->Painter();
  if (!painter || FPicture->isNull()) return;
  if (FStretch) {
    painter->drawImage(QRect(0, 0, r.Width(), r.Height()), *FPicture);
  } else if (FCenter) {
    painter->drawImage((r.Width() - FPicture->width()) / 2, (r.Height() - FPicture->height()) / 2,
                       *FPicture);
  } else {
    painter->drawImage(0, 0, *FPicture);
  }
}

void TDBImage::PaintBorder() {
  if (FBorderStyle != bsSingle) return;
  TRect r = Rect(0, 0, width(), height());
  if (FFlat) {
    Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
    Frame3D(Canvas(), r, Color(), Color(), 1);
  } else {
    Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
    Frame3D(Canvas(), r, cl3DDkShadow, cl3DLight, 1);
  }
}

void TDBImage::KeyDown(Word &Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  auto *field = dynamic_cast<TGraphicField *>(FDataLink.Field());
  if (!field || Key == 0) return;
  if ((Shift & ssCtrl) && Key == 'C') {
    if (!FPicture->isNull()) QApplication::clipboard()->setImage(*FPicture);
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    FDataLink.Reset();
    Key = 0;
  } else if (Key == VK_DELETE || Key == VK_BACK) {
    if (CanEdit()) field->Clear();
    Key = 0;
  }
}

void TDBImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && TabStop() && CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}
