#include "ToolbarMenu.h"

#include "Form.h"
#include "TFloatPanel.h"

#include <QPointer>

namespace {
const struct {
  TDropPosition Place;
  const char *Caption;
} DockPlaces[] = {{dpTop, "Dock &Top"},
                  {dpBottom, "Dock &Bottom"},
                  {dpLeft, "Dock &Left"},
                  {dpRight, "Dock &Right"},
                  {dpFloat, "&Float"}};

// Rebuilds Toolbar for Place and docks it there with no drag, as a release
// at its own corner does; the focus goes to its first control.
void MoveToolbar(TFloatPnl *Toolbar, TDropPosition Place) {
  Toolbar->SetDropPos(Place);
  Toolbar->BuildControls();
  Toolbar->DockToolbar(0, 0);
  if (!Toolbar->isVisible()) return;
  if (Place == dpFloat && Toolbar->window()) Toolbar->window()->activateWindow();
  Toolbar->SelectNext(true);
}
} // namespace

TToolbarMenu::TToolbarMenu(TComponent *AOwner) : TPopupMenu(AOwner) {}

TToolbarMenu::~TToolbarMenu() = default;

void TToolbarMenu::Popup(int X, int Y) {
  auto *toolbar = dynamic_cast<TFloatPnl *>(PopupComponent());
  if (!toolbar || toolbar->LastOutline() != Rect(0, 0, 0, 0)) return;
  while (Items()->Count() > 0) delete Items()->Items(0);
  auto add = [this](const String &Caption, bool Checked, std::function<void()> Action) {
    auto *item = new TMenuItem(nullptr);
    item->SetCaption(Caption);
    item->SetChecked(Checked);
    if (Action) item->OnClick = [Action](TObject *) { Action(); };
    Items()->Add(item);
  };
  if (const std::vector<TFloatPnl *> *toolbars = ToolbarList()) {
    for (TFloatPnl *each : *toolbars) {
      QPointer<TFloatPnl> target(each);
      add(each->Caption(), each->VisibleDock(), [target] {
        if (target) target->SetVisibleDock(!target->VisibleDock());
      });
    }
  }
  add(QStringLiteral("-"), false, nullptr);
  QPointer<TFloatPnl> target(toolbar);
  for (const auto &place : DockPlaces) {
    const TDropPosition where = place.Place;
    add(QString::fromLatin1(place.Caption), toolbar->DropPos() == where, [target, where] {
      if (!target) return;
      // The menu may have been opened from a control the rebuild deletes:
      // move the toolbar once that control's event is over.
      QMetaObject::invokeMethod(
          target.data(),
          [target, where] {
            if (target) CallGuarded(target.data(), [&] { MoveToolbar(target.data(), where); });
          },
          Qt::QueuedConnection);
    });
  }
  TPopupMenu::Popup(X, Y);
}
