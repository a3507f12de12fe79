/*
 * Paints a caption and keeps three things in step with it: the label's size, the focus control's
 * accessible name and the Alt shortcut. Setters and change hooks store the new state, then call
 * AdjustBounds, UpdateAccessKey or Invalidate as the change requires. AdjustBounds measures with
 * the flags Paint draws with, both from DrawTextFlags, so the fitted size suits the drawn text.
 */
#include "Label.h"

#include "Accessible.h"
#include "SysUtils.h"

#include <QKeySequence>
#include <QShortcut>

namespace lp {

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetParentColor(true);
  SetBounds(Left(), Top(), 65, 13);
}

TLabel::~TLabel() {
  // Drop the free-notification link while this object is still a TLabel.
  SetFocusControl(nullptr);
}

void TLabel::SetFocusControl(TWinControl *Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = Value;
  // This link brings the opRemove that lets Notification clear the pointer; without it the access
  // key could reach a destroyed control.
  if (FFocusControl) FreeNotification(FFocusControl);
  NameFocusControl();
}

void TLabel::NameFocusControl() {
  if (FFocusControl) FFocusControl->SetAccessibleName(StripAccessKey(Caption()));
}

void TLabel::Notification(TComponent *AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  // A transparent label shows what its parent painted below it.
  setAttribute(Qt::WA_NoSystemBackground, Value);
  setAutoFillBackground(!Value);
  Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  // AdjustBounds does nothing with AutoSize off, so the repaint is asked for separately.
  Invalidate();
}

void TLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  UpdateAccessKey();
  AdjustBounds();
  Invalidate();
}

unsigned TLabel::DrawTextFlags() const {
  // Indexed by the TAlignment value, so the order here must follow that enum.
  static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  unsigned flags = DT_EXPANDTABS | alignments[FAlignment];
  if (FWordWrap) flags |= DT_WORDBREAK;
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  return flags;
}

void TLabel::Paint() {
  TCanvas *canvas = Canvas();
  TRect r = ClientRect();
  if (!FTransparent) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->SetFont(*Font());
  if (!Enabled()) {
    // Set after SetFont, which would otherwise bring the label's own font colour back.
    canvas->Font()->SetColor(clGrayText);
  } else {
    // (Greyed text is meant to read as unavailable and keeps its colour.)
    canvas->SetBackdrop(TextBackdrop());
  }
  DrawText(canvas, Caption(), r, DrawTextFlags());
}

TColor TLabel::TextBackdrop() const {
  // A transparent label's text stands on its parent.
  const TWinControl *parent = Parent();
  return FTransparent && parent ? parent->BackgroundColor() : BackgroundColor();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  // AdjustBounds returns early during loading, so the size is fitted here once the stored
  // properties are in.
  AdjustBounds();
}

void TLabel::TextChanged() {
  TGraphicControl::TextChanged();
  NameFocusControl();
  UpdateAccessKey();
  AdjustBounds();
  Invalidate();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
  Invalidate();
}

void TLabel::ColorChanged() {
  TGraphicControl::ColorChanged();
  // A colour change turns Qt's background fill back on; a transparent label
  // must keep showing its parent.
  if (FTransparent) setAutoFillBackground(false);
}

void TLabel::EnabledChanged() {
  TGraphicControl::EnabledChanged();
  Invalidate();
}

void TLabel::AdjustBounds() {
  if (!FAutoSize || IsLoading()) return;
  TCanvas measure;
  measure.SetFont(*Font());
  // Wrapped text is measured within the present width; unwrapped text starts from an empty
  // rectangle that DT_CALCRECT widens.
  TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
  // An empty caption is measured as one space, so the label keeps a line's height.
  String text = Caption().isEmpty() ? String(" ") : Caption();
  DrawText(&measure, text, r, DrawTextFlags() | DT_CALCRECT);
  int x = Left();
  // Keeps the right edge in place: at Left 100 and Width 65, text 40 wide gives x = 125, and the
  // edge stays at 165.
  if (FAlignment == taRightJustify) x = Left() + Width() - r.Width();
  SetBounds(x, Top(), r.Width(), r.Height());
}

void TLabel::UpdateAccessKey() {
  QKeySequence key = FShowAccelChar ? QKeySequence::mnemonic(Caption()) : QKeySequence();
  // A caption without an access key, or ShowAccelChar off, gives an empty sequence, and the old
  // shortcut must go.
  if (key.isEmpty()) {
    delete FAccessKey;
    FAccessKey = nullptr;
    return;
  }
  if (!FAccessKey) {
    FAccessKey = new QShortcut(this);
    // The label never has the focus itself, so the key has to work from anywhere in its window.
    FAccessKey->setContext(Qt::WindowShortcut);
    QObject::connect(FAccessKey, &QShortcut::activated, this,
                     [this] { CallGuarded(this, [this] { AccessKeyPressed(); }); });
  }
  FAccessKey->setKey(key);
}

void TLabel::AccessKeyPressed() {
  if (FFocusControl && FFocusControl->CanFocus()) FFocusControl->SetFocus();
}

} // namespace lp
