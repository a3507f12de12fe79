/*
 * Shows a row of buttons that act on the dataset behind a data source. Notices from the dataset
 * arrive through TNavDataLink and end in UpdateButtons, which recomputes FEnabled and asks for a
 * repaint. Layout fills FRects from the visible set and the client size; painting, hit testing,
 * tool tips and accessibility read their positions from there. Mouse, keyboard and accessible
 * presses meet in BtnClick, which tests visibility and enabling again, runs the dataset action and
 * then raises OnClick. FPressed, FHot and FFocusedButton hold button indices, with -1 for none in
 * the first two.
 */
#include "DBNavigator.h"

#include "Accessible.h"

#include "DataSource.h"
#include "Dialogs.h"
#include "NestedLoop.h"
#include "Panel.h"
#include "SysUtils.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QToolTip>

namespace lp {

// Follows the dataset for the navigator: every change of state, record or
// activity re-evaluates which buttons are enabled.
class TDBNavigator::TNavDataLink : public TDataLink {
public:
  explicit TNavDataLink(TDBNavigator *Navigator) : FNavigator(Navigator) {}
  void ActiveChanged() override { FNavigator->UpdateButtons(); }
  void EditingChanged() override { FNavigator->UpdateButtons(); }
  void RecordChanged(TField *) override { FNavigator->UpdateButtons(); }

private:
  // A plain back pointer: the navigator owns this link, and its destructor unlinks the source
  // first so that no notice reaches a half-destroyed navigator.
  TDBNavigator *FNavigator;
};

TDBNavigator::TDBNavigator(TComponent *AOwner)
    : TCustomControl(AOwner), FDataLink(std::make_unique<TNavDataLink>(this)) {
  FClicksFromMouse = false;
  SetParentColor(false);
  SetColor(clBtnFace);
  FHints = {QStringLiteral("First record"),  QStringLiteral("Prior record"),
            QStringLiteral("Next record"),   QStringLiteral("Last record"),
            QStringLiteral("Insert record"), QStringLiteral("Delete record"),
            QStringLiteral("Edit record"),   QStringLiteral("Post edit"),
            QStringLiteral("Cancel edit"),   QStringLiteral("Refresh data")};
  SetBounds(Left(), Top(), 241, 25);
  // A stop of the keyboard order: without it a keyboard user could not move
  // through the records at all.
  SetTabStop(true);
  // ... which a click leaves where it was, as a toolbar's buttons do.
  setFocusPolicy(Qt::TabFocus);
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  // Leave the source before the link's back pointer dangles.
  FDataLink->SetDataSource(nullptr);
}

TDataSource *TDBNavigator::DataSource() const {
  return FDataLink->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource *Value) {
  FDataLink->SetDataSource(Value);
  // Evaluated here as well, so the buttons fit the new source whatever notices the link itself
  // raised while switching.
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TButtonSet Value) {
  // Bits beyond the ten buttons are dropped, so that a set differing just in such bits counts as
  // unchanged.
  Value &= nbAllButtons;
  if (FVisibleButtons == Value) return;
  FVisibleButtons = Value;
  // The keyboard's button must not stay on a hidden one. With nbEdit (6) focused and a set of Next
  // and Last (bits 2 and 3, value 12), the loop stops at 2 and nbNext takes over. With an empty
  // set it rests on nbFirst, which BtnClick then refuses as hidden.
  if (FFocusedButton >= 0 && !(Value & (1u << FFocusedButton))) {
    FFocusedButton = nbFirst;
    for (int b = 0; b < NavButtonCount; ++b)
      if (Value & (1u << b)) {
        FFocusedButton = b;
        break;
      }
  }
  Layout();
  Invalidate();
}

void TDBNavigator::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TDBNavigator::SetHints(const QStringList &Value) {
  FHints = Value;
}

void TDBNavigator::Layout() {
  int count = 0;
  for (int b = 0; b < NavButtonCount; ++b)
    if (FVisibleButtons & (1u << b)) ++count;
  const TRect client = ClientRect();
  // Integer division leaves a strip at the right that belongs to no button: a client width of 241
  // with ten buttons gives 24 each, the last ending at 240. The test on count avoids dividing by
  // zero when no button is visible.
  const int width = count > 0 ? client.Width() / count : 0;
  int x = 0;
  for (int b = 0; b < NavButtonCount; ++b) {
    if (FVisibleButtons & (1u << b)) {
      FRects[b] = Rect(x, 0, x + width, client.Height());
      x += width;
    } else {
      // Hidden buttons get an empty rectangle instead of keeping their old place, as ButtonRect
      // promises.
      FRects[b] = TRect{};
    }
  }
}

void TDBNavigator::Resize() {
  TCustomControl::Resize();
  Layout();
  Invalidate();
}

void TDBNavigator::UpdateButtons() {
  // Everything starts disabled, so a closed dataset, a missing source or a disabled navigator
  // needs no branch of its own.
  FEnabled.fill(false);
  TDataSet *dataSet = FDataLink->DataSet();
  if (Enabled() && dataSet && dataSet->Active()) {
    const bool editing = dataSet->State() == dsEdit || dataSet->State() == dsInsert;
    const int count = dataSet->RecordCount();
    bool up = false, down = false;
    if (dataSet->State() == dsInsert) {
      // A record being inserted is not judged by its position: both directions are open as soon as
      // the table holds a record to move to.
      up = down = count > 0;
    } else {
      // Record numbers count from 1. At record 1 of 5 just down holds, at 5 of 5 just up; a number
      // below 1 means no current record and disables both directions.
      const int recNo = dataSet->RecNo();
      up = recNo > 1;
      down = recNo >= 1 && recNo < count;
    }
    const bool canModify = dataSet->CanModify();
    FEnabled[nbFirst] = FEnabled[nbPrior] = up;
    FEnabled[nbNext] = FEnabled[nbLast] = down;
    FEnabled[nbInsert] = canModify;
    FEnabled[nbDelete] = canModify && count > 0;
    FEnabled[nbEdit] = canModify && !editing;
    FEnabled[nbPost] = FEnabled[nbCancel] = editing;
    FEnabled[nbRefresh] = true;
  }
  Invalidate();
}

void TDBNavigator::EnabledChanged() {
  TCustomControl::EnabledChanged();
  // Enabled() is part of the calculation in UpdateButtons, so FEnabled would be stale without this
  // call.
  UpdateButtons();
}

// The common end of mouse, keyboard and accessible presses. Callers need not test the button
// first, as a hidden or disabled one is ignored here.
void TDBNavigator::BtnClick(TNavigateBtn Button) {
  if (!ButtonVisible(Button) || !FEnabled[Button]) return;
  // FEnabled dates from the last notice, so the dataset is fetched and tested afresh. The local
  // pointer also serves after the confirmation, to tell whether the link still leads to the same
  // dataset.
  TDataSet *dataSet = FDataLink->DataSet();
  if (!dataSet || !dataSet->Active()) return;
  switch (Button) {
  case nbFirst:
    dataSet->First();
    break;
  case nbPrior:
    dataSet->Prior();
    break;
  case nbNext:
    dataSet->Next();
    break;
  case nbLast:
    dataSet->Last();
    break;
  case nbInsert:
    dataSet->Insert();
    break;
  case nbDelete:
    if (FConfirmDelete) {
      // The box runs the event loop: the navigator or the dataset may die
      // meanwhile, or the navigator be linked elsewhere, or the table close.
      TNestedLoop nested({this, dataSet});
      const bool confirmed = nested.Run([] {
        return MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOKCancel) == mrOk;
      });
      // This test must come before any use of a member or of dataSet, since either object may be
      // gone once the box has closed.
      if (!nested.Survived()) return;
      // Leaving the switch rather than returning means that OnClick still runs after a refused or
      // dropped deletion.
      if (!confirmed || FDataLink->DataSet() != dataSet || !dataSet->Active()) break;
    }
    dataSet->Delete();
    break;
  case nbEdit:
    dataSet->Edit();
    break;
  case nbPost:
    dataSet->Post();
    break;
  case nbCancel:
    dataSet->Cancel();
    break;
  case nbRefresh:
    dataSet->Refresh();
    break;
  }
  Fire(OnClick, this, Button);
}

int TDBNavigator::ButtonAt(int X, int Y) const {
  for (int b = 0; b < NavButtonCount; ++b) {
    const TRect &r = FRects[b];
    // Right and bottom edges are exclusive, so neighbours share no pixel: with buttons 24 wide, X
    // = 23 hits the first and X = 24 the second.
    if ((FVisibleButtons & (1u << b)) && X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
      return b;
  }
  return -1;
}

void TDBNavigator::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int b = ButtonAt(X, Y);
  // The press is just remembered here; the action waits for the release. A disabled button leaves
  // FPressed at -1, and MouseUp then does nothing.
  if (b >= 0 && FEnabled[b]) {
    FPressed = b;
    FFocusedButton = b;
    Invalidate();
  }
}

void TDBNavigator::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || FPressed < 0) return;
  const int pressed = FPressed;
  // Cleared before the action, because a delete may run the event loop and even outlive the
  // navigator. For the same reason BtnClick comes last and no member is touched after it.
  FPressed = -1;
  Invalidate();
  // Releasing over another button, or beside the row, abandons the click.
  if (ButtonAt(X, Y) == pressed) BtnClick(static_cast<TNavigateBtn>(pressed));
}

void TDBNavigator::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const int hot = ButtonAt(X, Y);
  // Repaints just when the pointer crosses into another button, not for each movement within one.
  if (hot != FHot) {
    FHot = hot;
    Invalidate();
  }
}

void TDBNavigator::KeyDown(Word &Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Moves the keyboard's button from From (exclusive) in Direction to the
  // next visible one; stays when there is none.
  auto step = [this](int from, int direction) {
    for (int b = from + direction; b >= 0 && b < NavButtonCount; b += direction)
      if (FVisibleButtons & (1u << b)) {
        FFocusedButton = b;
        Invalidate();
        return;
      }
  };
  switch (Key) {
  case VK_LEFT:
    step(FFocusedButton, -1);
    break;
  case VK_RIGHT:
    step(FFocusedButton, 1);
    break;
  case VK_HOME:
    step(-1, 1);
    break;
  case VK_END:
    step(NavButtonCount, -1);
    break;
  case VK_SPACE:
  case VK_RETURN:
    BtnClick(static_cast<TNavigateBtn>(FFocusedButton));
    break;
  default:
    // Returns before Key is cleared, so keys not used here keep their value.
    return;
  }
  Key = 0;
}

QAccessibleInterface *TDBNavigator::CreateAccessible() {
  // All ten buttons become parts, hidden ones too, so a part's index equals its button value
  // whatever the visible set. The lambdas read the navigator when called, so later changes of
  // hints, state or layout show without rebuilding; they hold a raw this.
  std::vector<TControlPartAccessible::TPart> parts;
  for (int i = 0; i < NavButtonCount; ++i) {
    const auto b = static_cast<TNavigateBtn>(i);
    TControlPartAccessible::TPart part;
    part.Role = QAccessible::Button;
    // The text before the first bar is the name: "First|Go to the start" gives "First". A list of
    // hints shorter than ten yields an empty name.
    part.Name = [this, i] { return i < FHints.size() ? FHints[i].section(u'|', 0, 0) : String(); };
    part.State = [this, b] {
      QAccessible::State s;
      s.invisible = !ButtonVisible(b);
      s.disabled = !ButtonEnabled(b);
      s.focusable = true;
      s.focused = hasFocus() && FFocusedButton == b;
      return s;
    };
    part.Rect = [this, b] {
      const TRect r = ButtonRect(b);
      // FRects is in client coordinates; adding the border inset turns it into widget coordinates,
      // the reverse of the subtraction in DispatchEvent.
      return QRect(r.Left + BorderInset(), r.Top + BorderInset(), r.Width(), r.Height());
    };
    part.Press = [this, b] { BtnClick(b); };
    parts.push_back(std::move(part));
  }
  return new TCompoundAccessible(this, QAccessible::Grouping, std::move(parts));
}

bool TDBNavigator::DispatchEvent(QEvent *Event, QWidget *Target) {
  if (Target == this) {
    if (Event->type() == QEvent::ToolTip) {
      auto *help = static_cast<QHelpEvent *>(Event);
      const int inset = BorderInset();
      const int b = ButtonAt(help->pos().x() - inset, help->pos().y() - inset);
      const String hint = b >= 0 && b < FHints.size() ? FHints[b].section(u'|', 0, 0) : String();
      if (ShowHint() && !hint.isEmpty()) {
        // A hint that is not empty implies b >= 0, so the index is valid here.
        const TRect &r = FRects[b];
        QToolTip::showText(help->globalPos(), hint, this,
                           QRect(r.Left + inset, r.Top + inset, r.Width(), r.Height()));
      } else {
        // Takes away a tip left from another button when the pointer rests where there is nothing
        // to say.
        QToolTip::hideText();
      }
      return true;
    }
    // A right click on the buttons opens no menu of the control beneath
    // them (the panel a navigator sits on often has one): only a menu of the
    // navigator's own shows there. The menu key on the focused navigator
    // asks for the menu of where the user works, as on any control.
    if (Event->type() == QEvent::ContextMenu && !PopupMenu() &&
        static_cast<QContextMenuEvent *>(Event)->reason() != QContextMenuEvent::Keyboard) {
      Event->accept();
      return true;
    }
    // No mouse move follows once the pointer has left, so the hot button is dropped here or its
    // edge would stay drawn.
    if (Event->type() == QEvent::Leave && FHot >= 0) {
      FHot = -1;
      Invalidate();
    }
  }
  return TCustomControl::DispatchEvent(Event, Target);
}

void TDBNavigator::Paint() {
  TCanvas *canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  for (int b = 0; b < NavButtonCount; ++b) {
    if (!(FVisibleButtons & (1u << b))) continue;
    TRect r = FRects[b];
    // A held button looks sunken just while the pointer is over it, which shows that a release
    // elsewhere will not run it.
    const bool pressed = b == FPressed && b == FHot;
    if (pressed) {
      Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
    } else if (!FFlat || (b == FHot && FEnabled[b])) {
      Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
      if (!FFlat) Frame3D(canvas, r, cl3DLight, clBtnShadow, 1);
    }
    // Taken afresh from FRects rather than from r, which was handed to Frame3D; a sunken button
    // moves its glyph one pixel right and down.
    TRect glyph = FRects[b];
    if (pressed) glyph = Rect(glyph.Left + 1, glyph.Top + 1, glyph.Right + 1, glyph.Bottom + 1);
    DrawGlyph(static_cast<TNavigateBtn>(b), glyph, FEnabled[b] && Enabled());
    if (b == FFocusedButton && hasFocus()) {
      canvas->Brush()->SetColor(Color());
      // Three pixels inside the edge: a button of 24 by 25 gets a frame of 18 by 19. On a button
      // too small for that, DrawFocusRect draws nothing.
      canvas->DrawFocusRect(InflateRect(FRects[b], -3, -3));
    }
  }
}

void TDBNavigator::DrawGlyph(TNavigateBtn Button, const TRect &Rect, bool Enabled) {
  QPainter *painter = Canvas()->Painter();
  if (!painter) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  // Glyphs are drawn on a 9 x 9 grid around the button's centre; a disabled
  // glyph is grey with a white shadow, so it keeps its shape on the button
  // face while plainly reading as unavailable.
  const int cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  auto draw = [&](const QColor &colour, int dx) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    const int x = cx + dx, y = cy + dx;
    auto left = [&](int tipX) {
      painter->drawPolygon(
          QPolygon({QPoint(tipX, y), QPoint(tipX + 4, y - 4), QPoint(tipX + 4, y + 4)}));
    };
    auto right = [&](int tipX) {
      painter->drawPolygon(
          QPolygon({QPoint(tipX, y), QPoint(tipX - 4, y - 4), QPoint(tipX - 4, y + 4)}));
    };
    QPen pen(colour, 2);
    switch (Button) {
    case nbFirst:
      // With x = 36 the bar fills columns 32 and 33 and the triangle runs from its tip at 35 to
      // its base at 39. nbLast mirrors this.
      painter->drawRect(x - 4, y - 4, 2, 9);
      left(x - 1);
      break;
    case nbPrior:
      left(x - 2);
      break;
    case nbNext:
      right(x + 2);
      break;
    case nbLast:
      right(x + 1);
      painter->drawRect(x + 3, y - 4, 2, 9);
      break;
    case nbInsert:
      painter->drawRect(x - 4, y - 1, 9, 2);
      painter->drawRect(x - 1, y - 4, 2, 9);
      break;
    case nbDelete:
      painter->drawRect(x - 4, y - 1, 9, 2);
      break;
    case nbEdit:
      painter->drawPolygon(
          QPolygon({QPoint(x, y - 4), QPoint(x - 4, y + 2), QPoint(x + 4, y + 2)}));
      break;
    case nbPost:
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawPolyline(
          QPolygon({QPoint(x - 4, y), QPoint(x - 1, y + 3), QPoint(x + 4, y - 3)}));
      break;
    case nbCancel:
      painter->setPen(pen);
      painter->drawLine(x - 3, y - 3, x + 3, y + 3);
      painter->drawLine(x - 3, y + 3, x + 3, y - 3);
      break;
    case nbRefresh: {
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: this
      // one starts at the top and sweeps 270 degrees, leaving the upper right quarter open for the
      // arrowhead.
      painter->drawArc(QRect(x - 4, y - 4, 9, 9), 90 * 16, 270 * 16);
      painter->setPen(Qt::NoPen);
      painter->setBrush(colour);
      painter->drawPolygon(QPolygon({QPoint(x, y - 7), QPoint(x + 4, y - 4), QPoint(x, y - 1)}));
      break;
    }
    }
  };
  if (Enabled) {
    // The desktop's button text colour, readable on the navigator's own face.
    draw(ReadableTextColor(ColorToQColor(clBtnText), ColorToQColor(BackgroundColor())), 0);
  } else {
    // The highlight copy, shifted one pixel right and down, must come first so that the grey glyph
    // covers it where they overlap.
    draw(ColorToQColor(clBtnHighlight), 1);
    draw(ColorToQColor(clBtnShadow), 0);
  }
  painter->restore();
}

} // namespace lp
