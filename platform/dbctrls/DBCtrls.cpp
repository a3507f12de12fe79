#include "DBCtrls.h"

#include "Fields.h"
#include "Panel.h"
#include "ScopedValue.h"
#include "SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>

namespace lp {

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
  TScopedValue<bool> showing(FShowing, true);
  this->SetText(Value);
}

template class TFieldControl<TWinControl>;
template class TFieldControl<TCustomControl>;

// ---------------------------------------------------------------------------
// TFieldTextControl

TFieldTextControl::TFieldTextControl(TComponent *AOwner) : TFieldControl(AOwner) {}

void TFieldTextControl::NativeTextChanged() {
  if (FSyncing) return;
  CallGuarded(this, [&] {
    if (!FDataLink.Editing() && !EditForNativeChange()) return;
    TScopedValue<bool> syncing(FSyncing, true);
    SetText(NativeText());
  });
}

bool TFieldTextControl::EditForNativeChange() {
  const String changed = NativeText();
  const int cursor = NativeCursor();
  auto showText = [this] {
    TScopedValue<bool> syncing(FSyncing, true);
    SetNativeText(Text());
  };
  bool editing = false;
  try {
    // Starting to edit reads the record afresh and shows it, over the change.
    editing = CanEdit();
  } catch (...) {
    showText();
    throw;
  }
  if (!editing) {
    showText();
    return false;
  }
  TScopedValue<bool> syncing(FSyncing, true);
  SetNativeText(changed);
  SetNativeCursor(cursor);
  return true;
}

void TFieldTextControl::TextChanged() {
  TWinControl::TextChanged();
  if (!FSyncing && NativeText() != Text()) {
    TScopedValue<bool> syncing(FSyncing, true);
    SetNativeText(Text());
  }
  if (!FShowing) FDataLink.Modified();
}

void TFieldTextControl::EditingChange() {
  // A key that changes text first asks the link to start editing (CanEdit);
  // a change no key announced does so in NativeTextChanged.
  const TDataSource *source = DataSource();
  const bool couldEdit = FDataLink.Editing() || (source && source->AutoEdit());
  SetNativeReadOnly(FReadOnly || !FDataLink.CanModify() || !couldEdit);
}

void TFieldTextControl::KeyDown(Word &Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key != 0 && ChangesTextKey(Key, Shift) && !CanEdit()) Key = 0;
}

void TFieldTextControl::KeyPress(char &Key) {
  TWinControl::KeyPress(Key);
  if (Key == kEscape) {
    FDataLink.Reset();
    SelectAllNative();
    Key = 0;
    return;
  }
  const bool types = ChangesText(Key) || (Key == '\r' && ReturnTypes());
  if (Key != 0 && types && !CanEdit()) Key = 0;
}

void TFieldTextControl::DoExit() {
  try {
    FDataLink.UpdateRecord();
  } catch (...) {
    // The text stays as typed and the user is taken back to it.
    SelectAllNative();
    if (CanFocus()) SetFocus();
    throw;
  }
  TWinControl::DoExit();
}

// ---------------------------------------------------------------------------
// TDBEdit

// Refuses an edit that would make the text longer than the field's size in
// characters (code points, as the field counts them), so typing stops at the
// size and a paste that does not fit changes nothing. QLineEdit's own limit
// counts UTF-16 units and would cut a stored text with characters outside the
// Basic Multilingual Plane when shown; a validator never touches text set by
// the program.
class TDBEdit::TSizeValidator : public QValidator {
public:
  using QValidator::QValidator;
  int Size = 0; // 0: no limit

  State validate(QString &input, int &) const override {
    return Size > 0 && input.toUcs4().size() > Size ? Invalid : Acceptable;
  }
};

TDBEdit::TDBEdit(TComponent *AOwner)
    : TFieldTextControl(AOwner), FEdit(new QLineEdit), FValidator(new TSizeValidator(FEdit)) {
  FClicksFromMouse = true;
  SetColor(clWindow);
  SetNativeControl(FEdit);
  SetTabStop(true); // after the body exists: its focus policy follows
  SetBounds(Left(), Top(), 121, 21);
  FEdit->setReadOnly(true);
  FEdit->setMaxLength(32767);
  FEdit->setValidator(FValidator);
  QObject::connect(FEdit, &QLineEdit::textEdited, this, [this] { NativeTextChanged(); });
}

String TDBEdit::NativeText() const {
  return FEdit->text();
}

void TDBEdit::SetNativeText(const String &Value) {
  FEdit->setText(Value);
}

void TDBEdit::SetNativeReadOnly(bool Value) {
  FEdit->setReadOnly(Value);
}

void TDBEdit::SelectAllNative() {
  FEdit->selectAll();
}

int TDBEdit::NativeCursor() const {
  return FEdit->cursorPosition();
}

void TDBEdit::SetNativeCursor(int Position) {
  FEdit->setCursorPosition(Position);
}

void TDBEdit::DataChange() {
  TField *field = FDataLink.Field();
  if (!field) {
    FValidator->Size = 0;
    ShowText(String());
    return;
  }
  FValidator->Size = field->DataType() == ftString ? field->Size() : 0;
  const bool editing = FFocused && FDataLink.CanModify();
  FEdit->setAlignment(IsNumeric(field) && !FFocused ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
  ShowText(editing ? field->EditText() : field->DisplayText());
  // A value wider than the box shows its start ("$ 1,234,567.00" is read
  // from the left); setting the text would leave the cursor, and the view,
  // at its end. In the focused box the cursor stays where typing goes on.
  if (!FFocused) FEdit->setCursorPosition(0);
}

void TDBEdit::UpdateData() {
  if (TField *field = FDataLink.Field()) field->SetEditText(Text());
}

void TDBEdit::DoEnter() {
  FFocused = true;
  // Switch to the editable form of the value ("1234.50" for a price).
  if (!FDataLink.IsModified()) DataChange();
  // Typing goes on at the end, as in any box given the focus, unless the
  // text was selected whole (Tab) or a click places the cursor afterwards.
  if (!FEdit->hasSelectedText()) FEdit->end(false);
  TWinControl::DoEnter();
}

void TDBEdit::DoExit() {
  TFieldTextControl::DoExit();
  FFocused = false;
  // Back to the display form ("$ 1,234.50"), seen from its start.
  if (!FDataLink.IsModified()) DataChange();
  FEdit->setCursorPosition(0);
}

// ---------------------------------------------------------------------------
// TDBMemo

TDBMemo::TDBMemo(TComponent *AOwner) : TFieldTextControl(AOwner), FMemo(new QPlainTextEdit) {
  FClicksFromMouse = true;
  SetColor(clWindow);
  SetNativeControl(FMemo);
  SetTabStop(true); // after the body exists: its focus policy follows
  SetBounds(Left(), Top(), 185, 89);
  FMemo->setReadOnly(true);
  FMemo->setTabChangesFocus(true);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Also raised when the program sets the text; NativeTextChanged ignores those.
  QObject::connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { NativeTextChanged(); });
}

String TDBMemo::NativeText() const {
  return FMemo->toPlainText();
}

void TDBMemo::SetNativeText(const String &Value) {
  FMemo->setPlainText(Value);
}

void TDBMemo::SetNativeReadOnly(bool Value) {
  FMemo->setReadOnly(Value);
}

int TDBMemo::NativeCursor() const {
  return FMemo->textCursor().position();
}

void TDBMemo::SetNativeCursor(int Position) {
  QTextCursor cursor = FMemo->textCursor();
  cursor.setPosition(std::min(Position, static_cast<int>(FMemo->document()->characterCount() - 1)));
  FMemo->setTextCursor(cursor);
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

void TDBMemo::DataChange() {
  TField *field = FDataLink.Field();
  ShowText(field ? field->AsString() : String());
}

void TDBMemo::UpdateData() {
  if (TField *field = FDataLink.Field()) field->SetAsString(Text());
}

void TDBMemo::ColorChanged() {
  TWinControl::ColorChanged();
  // The text area of a Qt memo paints with the palette's base colour.
  QPalette pal = FMemo->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  FMemo->setPalette(pal);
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
  if (!painter) return;
  if (FPicture->isNull()) {
    // nothing to draw on the background
  } else if (FStretch) {
    painter->drawImage(QRect(0, 0, r.Width(), r.Height()), *FPicture);
  } else if (FCenter) {
    painter->drawImage((r.Width() - FPicture->width()) / 2, (r.Height() - FPicture->height()) / 2,
                       *FPicture);
  } else {
    painter->drawImage(0, 0, *FPicture);
  }
  if (Focused()) Canvas()->DrawFocusRect(Rect(1, 1, r.Width() - 1, r.Height() - 1));
}

void TDBImage::DoEnter() {
  Invalidate();
  TFieldControl<TCustomControl>::DoEnter();
}

void TDBImage::DoExit() {
  Invalidate();
  TFieldControl<TCustomControl>::DoExit();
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
  if (Key == VK_RETURN && Shift == 0) {
    Key = 0;
    DblClick();
    return;
  }
  auto *field = dynamic_cast<TGraphicField *>(FDataLink.Field());
  if (!field || Key == 0) return;
  if ((Shift & ssCtrl) && Key == 'C') {
    if (!FPicture->isNull()) QApplication::clipboard()->setImage(*FPicture);
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    FDataLink.Reset();
    Key = 0;
  } else if (((Shift & ssShift) && Key == VK_DELETE) || ((Shift & ssCtrl) && Key == 'X')) {
    // Cut, and only cut, takes the picture off the record: it goes to the
    // clipboard first. A plain Delete or Backspace does nothing, so a stray
    // key on the focused picture cannot lose it at the next post.
    if (CanEdit()) {
      if (!FPicture->isNull()) QApplication::clipboard()->setImage(*FPicture);
      field->Clear();
    }
    Key = 0;
  }
}

void TDBImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && TabStop() && CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

} // namespace lp
