#include "ExtCtrlsExtra.h"

#include "ExtCtrls.h"
#include "SysUtils.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

// ---------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent *AOwner) : TWinControl(AOwner), FGroupBox(new QGroupBox) {
  FClicksFromMouse = false;
  SetParentColor(true);
  SetNativeControl(FGroupBox);
  SetTabStop(true); // after the body exists: its focus policy follows
  ApplyFrameStyle();
  SetBounds(Left(), Top(), 185, 105);
}

void TRadioGroup::ApplyFrameStyle() {
  // The platform's group frame: an etched line whose top runs through the
  // middle of the title, the title a few pixels from the left edge. Qt's own
  // styles put the title above the frame, which leaves no room in a group
  // only two text lines high.
  const int textHeight = QFontMetrics(Font()->Handle()).height();
  FGroupBox->setStyleSheet(
      QStringLiteral("QGroupBox { border: 2px groove palette(mid); margin-top: %1px; }"
                     "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                     " left: 7px; padding: 0px 1px; }")
          .arg(textHeight / 2));
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetItems(const QStringList &Value) {
  FItems = Value;
  FItemIndex = -1;
  BuildButtons();
}

void TRadioGroup::SetColumns(int Value) {
  Value = std::clamp(Value, 1, 16);
  if (FColumns == Value) return;
  FColumns = Value;
  ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int Value) {
  int count = static_cast<int>(FButtons.size());
  if (Value < -1) Value = -1;
  if (Value >= count) Value = count - 1;
  if (Value == FItemIndex) return;
  if (Value == -1) {
    // Clearing unchecks the selected button; an unchecked button is no click.
    FItemIndex = -1;
    CheckButton(-1);
    return;
  }
  // Checking another button behaves as the user's click on it.
  FItemIndex = Value;
  CheckButton(Value);
  Click();
}

void TRadioGroup::CheckButton(int Index) {
  FUpdating = true;
  for (int i = 0; i < static_cast<int>(FButtons.size()); ++i) {
    // The buttons are not auto-exclusive, so any of them may be unchecked and
    // "no selection" can be shown.
    FButtons[static_cast<std::size_t>(i)]->setChecked(i == Index);
  }
  FUpdating = false;
}

void TRadioGroup::ButtonToggled(int Index, bool Checked) {
  if (FUpdating) return;
  if (!Checked) {
    // A click on the selected button would uncheck it (the buttons are not
    // auto-exclusive); the platform keeps it selected.
    if (Index == FItemIndex) CheckButton(Index);
    return;
  }
  if (Index == FItemIndex) return;
  FItemIndex = Index;
  CheckButton(Index);
  Click();
}

void TRadioGroup::BuildButtons() {
  for (QRadioButton *button : FButtons) delete button;
  FButtons.clear();
  for (int i = 0; i < FItems.size(); ++i) {
    auto *button = new QRadioButton(FItems[i], FGroupBox);
    button->setAutoExclusive(false);
    // The group takes the focus as one stop of the keyboard order; its arrow
    // keys move the selection (KeyDown).
    button->setFocusPolicy(Qt::NoFocus);
    // The platform's buttons keep their text close to the circle; columns
    // are narrow (a fifth of the group), so keep Qt's gap small as well.
    button->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
    QObject::connect(button, &QRadioButton::toggled, this, [this, i](bool checked) {
      CallGuarded(this, [&] { ButtonToggled(i, checked); });
    });
    button->show();
    FButtons.push_back(button);
  }
  CheckButton(FItemIndex);
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  // Columns of equal width inside a 5-pixel frame margin on each side; the
  // rows share the height below the title.
  int count = static_cast<int>(FButtons.size());
  int perColumn = (count + FColumns - 1) / FColumns;
  int buttonWidth = (FGroupBox->width() - 10) / FColumns;
  int textHeight = QFontMetrics(Font()->Handle()).height();
  int spare = std::max(0, FGroupBox->height() - textHeight - 5);
  int buttonHeight = spare / perColumn;
  int topMargin = textHeight + 1 + (spare % perColumn) / 2;
  for (int i = 0; i < count; ++i) {
    FButtons[static_cast<std::size_t>(i)]->setGeometry((i / perColumn) * buttonWidth + 8,
                                                       (i % perColumn) * buttonHeight + topMargin,
                                                       buttonWidth, buttonHeight);
  }
}

void TRadioGroup::KeyDown(Word &Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const int count = static_cast<int>(FButtons.size());
  if (count == 0) return;
  int step = 0;
  if (Key == VK_LEFT || Key == VK_UP)
    step = -1;
  else if (Key == VK_RIGHT || Key == VK_DOWN)
    step = 1;
  else
    return;
  Key = 0;
  // As a click on the neighbouring button: a changed selection raises OnClick.
  SetItemIndex(FItemIndex < 0 ? 0 : std::clamp(FItemIndex + step, 0, count - 1));
}

void TRadioGroup::TextChanged() {
  TWinControl::TextChanged();
  FGroupBox->setTitle(Caption());
}

void TRadioGroup::FontChanged() {
  TWinControl::FontChanged();
  ApplyFrameStyle();
  ArrangeButtons();
}

void TRadioGroup::BoundsChanged() {
  TWinControl::BoundsChanged();
  // Qt resizes a hidden widget's body only when it shows; the buttons are
  // placed at once, as the platform does.
  const TRect r = ClientRect();
  FGroupBox->setGeometry(BorderInset(), BorderInset(), r.Width(), r.Height());
  ArrangeButtons();
}

void TRadioGroup::Resize() {
  TWinControl::Resize();
  ArrangeButtons();
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner), FPicture(new TBitmap) {
  SetParentColor(true);
  SetBounds(Left(), Top(), 105, 105);
}

TImage::~TImage() = default;

void TImage::SetPicture(const TBitmap &Value) {
  FPicture->Assign(Value);
  PictureChanged();
}

void TImage::PictureChanged() {
  if (FAutoSize && !FPicture->Empty())
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  Invalidate();
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TImage::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  PictureChanged();
}

void TImage::Paint() {
  if (FPicture->Empty()) return;
  TRect r = ClientRect();
  if (FStretch) {
    Canvas()->StretchDraw(r, FPicture.get());
  } else if (FCenter) {
    Canvas()->Draw((r.Width() - FPicture->Width()) / 2, (r.Height() - FPicture->Height()) / 2,
                   FPicture.get());
  } else {
    Canvas()->Draw(0, 0, FPicture.get());
  }
}

// ---------------------------------------------------------------------------
// TScrollBox

void TControlScrollBar::SetRange(int Value) {
  FRange = std::max(0, Value);
  if (FOwner) FOwner->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int Value) {
  if (FOwner)
    FOwner->ScrollTo(this, Value);
  else
    FPosition = Value;
}

void TControlScrollBar::SetVisible(bool Value) {
  FVisible = Value;
  if (FOwner) FOwner->UpdateScrollBars();
}

TScrollBox::TScrollBox(TComponent *AOwner)
    : TCustomControl(AOwner), FHorzBar(new QScrollBar(Qt::Horizontal, this)),
      FVertBar(new QScrollBar(Qt::Vertical, this)) {
  FHorz.FOwner = this;
  FVert.FOwner = this;
  FHorzBar->hide();
  FVertBar->hide();
  QObject::connect(FHorzBar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!FUpdatingBars) CallGuarded(this, [&] { ScrollTo(&FHorz, value); });
  });
  QObject::connect(FVertBar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!FUpdatingBars) CallGuarded(this, [&] { ScrollTo(&FVert, value); });
  });
  SetParentColor(true);
  SetBounds(Left(), Top(), 185, 41);
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  UpdateScrollBars();
  Realign();
  Invalidate();
}

void TScrollBox::SetAutoScroll(bool Value) {
  if (FAutoScroll == Value) return;
  FAutoScroll = Value;
  UpdateScrollBars();
}

TRect TScrollBox::ClientRect() const {
  TRect r = TCustomControl::ClientRect();
  if (FVertBar->isVisibleTo(this)) r.Right -= FVertBar->sizeHint().width();
  if (FHorzBar->isVisibleTo(this)) r.Bottom -= FHorzBar->sizeHint().height();
  r.Right = std::max(r.Left, r.Right);
  r.Bottom = std::max(r.Top, r.Bottom);
  return r;
}

void TScrollBox::PaintBorder() {
  if (FBorderStyle != bsSingle) return;
  TRect r = Rect(0, 0, width(), height());
  Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
  Frame3D(Canvas(), r, cl3DDkShadow, cl3DLight, 1);
}

void TScrollBox::Resize() {
  TCustomControl::Resize();
  UpdateScrollBars();
}

void TScrollBox::BoundsChanged() {
  TCustomControl::BoundsChanged();
  UpdateScrollBars();
}

void TScrollBox::Loaded() {
  TCustomControl::Loaded();
  UpdateScrollBars();
}

void TScrollBox::UpdateScrollBars() {
  if (FUpdatingBars) return;
  FUpdatingBars = true;
  if (FAutoScroll) {
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl *control = Controls(i);
      if (!control->Visible()) continue;
      right = std::max(right, control->Left() + control->Width() + FHorz.FPosition);
      bottom = std::max(bottom, control->Top() + control->Height() + FVert.FPosition);
    }
    FHorz.FRange = right > 0 ? right + FHorz.FMargin : 0;
    FVert.FRange = bottom > 0 ? bottom + FVert.FMargin : 0;
  }
  int inset = BorderInset();
  int outerW = width() - 2 * inset, outerH = height() - 2 * inset;
  int barW = FVertBar->sizeHint().width(), barH = FHorzBar->sizeHint().height();
  // Showing one bar takes room from the other direction, so decide twice.
  bool showV = false, showH = false;
  for (int pass = 0; pass < 2; ++pass) {
    showH = FHorz.FVisible && FHorz.FRange > outerW - (showV ? barW : 0);
    showV = FVert.FVisible && FVert.FRange > outerH - (showH ? barH : 0);
  }
  int clientW = outerW - (showV ? barW : 0), clientH = outerH - (showH ? barH : 0);
  FHorzBar->setVisible(showH);
  FVertBar->setVisible(showV);
  FHorzBar->setGeometry(inset, inset + clientH, std::max(0, clientW), barH);
  FVertBar->setGeometry(inset + clientW, inset, barW, std::max(0, clientH));
  FHorzBar->setRange(0, std::max(0, FHorz.FRange - clientW));
  FHorzBar->setPageStep(std::max(1, clientW));
  FVertBar->setRange(0, std::max(0, FVert.FRange - clientH));
  FVertBar->setPageStep(std::max(1, clientH));
  FUpdatingBars = false;
  // A range that shrank may leave the controls scrolled too far.
  ScrollTo(&FHorz, std::min(FHorz.FPosition, FHorzBar->maximum()));
  ScrollTo(&FVert, std::min(FVert.FPosition, FVertBar->maximum()));
}

void TScrollBox::ScrollTo(TControlScrollBar *Bar, int Position) {
  QScrollBar *bar = Bar == &FHorz ? FHorzBar : FVertBar;
  Position = std::clamp(Position, 0, std::max(0, bar->maximum()));
  int delta = Bar->FPosition - Position;
  Bar->FPosition = Position;
  if (bar->value() != Position) {
    FUpdatingBars = true;
    bar->setValue(Position);
    FUpdatingBars = false;
  }
  if (delta == 0) return;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl *control = Controls(i);
    if (Bar == &FHorz)
      control->SetLeft(control->Left() + delta);
    else
      control->SetTop(control->Top() + delta);
  }
}
