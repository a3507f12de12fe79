// The text label.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

class QShortcut;

namespace lp {

// A text label (a drawn control: never focused).
//
// Caption marks an access key with "&" ("&&" for a literal "&") unless
// ShowAccelChar is off; pressing Alt with that key moves the focus to
// FocusControl. With AutoSize (the default) the label takes the size of its
// text whenever the text or font changes (keeping its right edge when right-
// justified); otherwise its size stays and the text is aligned by Alignment
// and clipped. A transparent label leaves its background unpainted; an opaque
// one fills it with Color (by default its parent's colour). A disabled label
// draws its text in the system's grey-text colour.
class TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent *AOwner);
  ~TLabel() override;

  // The control that takes the focus for the access key; not owned (the label
  // forgets it when it is destroyed). Null: the key does nothing.
  TWinControl *FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl *Value);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);

protected:
  // The base painting: background (unless transparent), then the text with
  // DT_EXPANDTABS, DT_WORDBREAK when WordWrap, the alignment flag and
  // DT_NOPREFIX when ShowAccelChar is off.
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent *AComponent, TOperation Operation) override;
  void TextChanged() override;
  void FontChanged() override;
  void EnabledChanged() override;
  void ColorChanged() override;
  // Resizes to the text when AutoSize holds (not while loading).
  virtual void AdjustBounds();
  // Text-drawing flags of the base painting.
  unsigned DrawTextFlags() const;
  // What the base painting makes the text readable on (see
  // TControl::BackgroundColor): the label's colour, or its parent's when it
  // is transparent. clNone paints the text in the font colour as it is, for
  // a label whose own drawing keeps it readable (shaded copies around it).
  virtual TColor TextBackdrop() const;

private:
  // Gives FocusControl this caption as its accessible name.
  void NameFocusControl();
  void UpdateAccessKey();
  void AccessKeyPressed();

  TWinControl *FFocusControl = nullptr;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FTransparent = false;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  QShortcut *FAccessKey = nullptr; // child of the widget; Qt deletes it
};

} // namespace lp

#include "HeaderEnd.h"
