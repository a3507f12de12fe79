#include "ViewToolbars.h"

#include "Application.h"
#include "Button.h"
#include "CheckBox.h"
#include "ScrollBox.h"
#include "TFloatPanel.h"

#include <QPointer>
#include <QScopeGuard>

using namespace lp;

TViewToolbarsDlg *ViewToolbarsDlg = nullptr;

namespace {
// One row of the scroll box per toolbar.
constexpr int RowHeight = 21;
const QString BoxPrefix = QStringLiteral("ckb");

// The name of a further instance of a stored form: the stored name while the
// owner has no component of that name, else the first free of Name_1,
// Name_2, ... The button makes a fresh dialog each time, all owned by the
// application, and component names are unique per owner.
String FreeName(const TComponent *Owner, const String &Name) {
  if (!Owner || !Owner->FindComponent(Name)) return Name;
  for (int i = 1;; ++i) {
    const String candidate = Name + QStringLiteral("_%1").arg(i);
    if (!Owner->FindComponent(candidate)) return candidate;
  }
}
} // namespace

// The stored settings: the dialog, the scroll box, the close button.
TViewToolbarsDlg::TViewToolbarsDlg(TComponent *AOwner) : TForm(AOwner) {
  SetName(FreeName(AOwner, QStringLiteral("ViewToolbarsDlg")));
  SetBorderStyle(bsDialog);
  SetCaption("Show/Hide Toolbars");
  SetClientWidth(323);
  SetClientHeight(221);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  SetPosition(poScreenCenter);

  sbxCheckBoxes = CreateControl<TScrollBox>(this, "sbxCheckBoxes", this, 2, 3, 235, 214);
  sbxCheckBoxes->SetColor(clNone);

  cmdClose = CreateControl<TButton>(this, "cmdClose", this, 242, 4, 77, 25);
  cmdClose->SetCaption("&Close");
  cmdClose->SetModalResult(mrOk);
  // Escape closes the dialog as the button does: it has nothing to cancel.
  cmdClose->SetCancel(true);
}

TViewToolbarsDlg::~TViewToolbarsDlg() = default;

void TViewToolbarsDlg::CheckBoxClick(TObject *Sender) {
  auto *box = dynamic_cast<TCheckBox *>(Sender);
  if (!box) return;
  // The whole number after the prefix: ckb100 is the 101st toolbar, not the
  // 11th.
  const int index = StrToInt(box->Name().mid(BoxPrefix.size()));
  const std::vector<TFloatPnl *> *toolbars = ToolbarList();
  if (!toolbars || index < 0 || index >= static_cast<int>(toolbars->size()))
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  (*toolbars)[static_cast<std::size_t>(index)]->SetVisibleDock(box->Checked());
}

void ShowToolbarsDialog() {
  TViewToolbarsDlg *const before = ViewToolbarsDlg;
  Application->CreateForm(ViewToolbarsDlg);
  TViewToolbarsDlg *dialog = ViewToolbarsDlg;
  // Each opening makes a fresh dialog; kept after closing, every one stayed
  // in memory until the program ended. A handler inside may have freed it.
  const auto release = qScopeGuard([alive = QPointer<TViewToolbarsDlg>(dialog), before] {
    delete alive.data();
    ViewToolbarsDlg = before;
  });
  if (const std::vector<TFloatPnl *> *toolbars = ToolbarList()) {
    for (std::size_t i = 0; i < toolbars->size(); ++i) {
      const TFloatPnl *toolbar = (*toolbars)[i];
      const int row = static_cast<int>(i);
      auto *box =
          CreateControl<TCheckBox>(dialog->sbxCheckBoxes, BoxPrefix + QString::number(row),
                                   dialog->sbxCheckBoxes, 4, row * RowHeight + 2, 223, RowHeight);
      box->SetCaption(toolbar->Caption());
      box->SetChecked(toolbar->VisibleDock());
      // Attached after Checked is set, so filling the dialog switches nothing.
      box->OnClick = Bind(dialog, &TViewToolbarsDlg::CheckBoxClick);
    }
  }
  dialog->ShowModal();
}
