// Extended controls beside the panel: the radio group, the image and the
// scroll box.
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <QStringList>
#include <memory>
#include <vector>

class QGroupBox;
class QRadioButton;
class QScrollBar;

// A framed group of radio buttons, one per item, laid out in Columns columns
// (filled top to bottom, then left to right). Caption is the frame's title.
//
// ItemIndex is the selected item, -1 for none. Setting it: -1 (or any value
// below -1) clears the selection; a value beyond the last item selects the last
// item. Selecting a button other than the one already selected, by code or by
// the user, raises OnClick once; re-selecting the selected one raises nothing.
// A disabled group takes no clicks and greys its items. The group is one stop
// of the keyboard order; its arrow keys select the previous or next item.
class TRadioGroup : public TWinControl {
public:
  explicit TRadioGroup(TComponent *AOwner);
  ~TRadioGroup() override;

  QStringList Items() const { return FItems; }
  // Rebuilds the buttons; nothing is selected afterwards.
  void SetItems(const QStringList &Value);
  int Columns() const { return FColumns; }
  // Clamped to 1..16.
  void SetColumns(int Value);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);

protected:
  void KeyDown(Word &Key, TShiftState Shift) override;
  void TextChanged() override;
  void FontChanged() override;
  void Resize() override;
  void BoundsChanged() override;

private:
  void BuildButtons();
  void ArrangeButtons();
  void ApplyFrameStyle();
  void ButtonToggled(int Index, bool Checked);
  void CheckButton(int Index);

  QGroupBox *FGroupBox; // the native body, owned by the widget tree
  std::vector<QRadioButton *> FButtons;
  QStringList FItems;
  int FColumns = 1;
  int FItemIndex = -1;
  bool FUpdating = false;
};

// A picture. Drawn from the top-left corner unless Center (centred) or
// Stretch (scaled to the control). With AutoSize the control takes the
// picture's size when a picture is set.
class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent *AOwner);
  ~TImage() override;

  // The picture (owned by the image). Call SetPicture to replace it, or
  // PictureChanged after drawing into Picture() directly.
  const TBitmap *Picture() const { return FPicture.get(); }
  TBitmap *Picture() { return FPicture.get(); }
  void SetPicture(const TBitmap &Value);
  void PictureChanged();

  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

protected:
  void Paint() override;

private:
  std::unique_ptr<TBitmap> FPicture;
  bool FCenter = false;
  bool FStretch = false;
  bool FAutoSize = false;
};

// One scroll bar of a scroll box. Range is the extent of the scrolled area
// in pixels; the bar shows while Range exceeds the box's client extent.
// Margin is the space an automatic range leaves beyond the farthest control.
class TControlScrollBar {
public:
  int Range() const { return FRange; }
  void SetRange(int Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value) { FMargin = Value; }
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

private:
  friend class TScrollBox;
  class TScrollBox *FOwner = nullptr;
  int FRange = 0;
  int FMargin = 0;
  int FPosition = 0;
  bool FVisible = true;
};

// A container that scrolls its controls. Scrolling moves the child controls
// (their Left/Top change), as the platform does. With AutoScroll the ranges
// follow the controls (farthest edge plus Margin); without it they stay as
// set. BorderStyle bsSingle draws a sunken frame around the client area.
class TScrollBox : public TCustomControl {
public:
  explicit TScrollBox(TComponent *AOwner);
  ~TScrollBox() override;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TControlScrollBar *HorzScrollBar() { return &FHorz; }
  TControlScrollBar *VertScrollBar() { return &FVert; }

  TRect ClientRect() const override;

protected:
  void PaintBorder() override;
  int BorderInset() const override { return FBorderStyle == bsSingle ? 2 : 0; }
  void Resize() override;
  void BoundsChanged() override;
  void Loaded() override;

private:
  friend class TControlScrollBar;
  void UpdateScrollBars();
  void ScrollTo(TControlScrollBar *Bar, int Position);

  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoScroll = true;
  TControlScrollBar FHorz;
  TControlScrollBar FVert;
  QScrollBar *FHorzBar; // children of the widget
  QScrollBar *FVertBar;
  bool FUpdatingBars = false;
};
