#include "OpenDialog.h"

#include "NestedLoop.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace lp {

TOpenDialog::TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}
TOpenDialog::~TOpenDialog() = default;

QStringList TOpenDialog::NameFilters(const String &Filter) {
  QStringList filters;
  if (Filter.isEmpty()) return filters;
  const QStringList parts = Filter.split(u'|');
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    if (patterns.isEmpty()) patterns = QStringLiteral("*");
    patterns.replace(u';', u' ');
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
  }
  return filters;
}

String TOpenDialog::WithDefaultExt(const String &Path) const {
  const QFileInfo info(Path);
  if (FDefaultExt.isEmpty() || !info.suffix().isEmpty()) return Path;
  const String name = info.fileName() + u'.' + FDefaultExt;
  // Extensions are usually written in lower case here; a name that exists
  // in another letter case is the file the user meant.
  const QDir dir = info.absoluteDir();
  if (!dir.exists(name)) {
    for (const String &entry : dir.entryList(QDir::Files))
      if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.absoluteFilePath(entry);
  }
  return dir.absoluteFilePath(name);
}

bool TOpenDialog::Execute() {
  // Qt's own dialog rather than the desktop's: the same on every desktop and
  // reachable by tests through the widget tree. It is a child of the active
  // window, which may be deleted while the dialog runs (and the dialog with
  // it), so it lives on the heap and is watched.
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), FTitle);
  const auto cleanUp = qScopeGuard([&dialog] { delete dialog.data(); });
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);
  const QStringList filters = NameFilters(FFilter);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    const int index = FFilterIndex >= 1 && FFilterIndex <= filters.size() ? FFilterIndex : 1;
    dialog->selectNameFilter(filters[index - 1]);
  }
  if (!FInitialDir.isEmpty())
    dialog->setDirectory(FInitialDir);
  else if (!FFileName.isEmpty())
    dialog->setDirectory(QFileInfo(FFileName).absolutePath());
  if (!FFileName.isEmpty()) dialog->selectFile(QFileInfo(FFileName).fileName());

  TNestedLoop nested({this});
  const int answer = nested.Run([&dialog] { return dialog->exec(); });
  if (!nested.Survived() || !dialog || answer != QDialog::Accepted) return false;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty()) return false;
  FFileName = WithDefaultExt(QFileInfo(chosen.first()).absoluteFilePath());
  const qsizetype used = filters.indexOf(dialog->selectedNameFilter());
  if (used >= 0) FFilterIndex = static_cast<int>(used) + 1;
  return true;
}

} // namespace lp
