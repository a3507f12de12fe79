// TOpenDialog: the file dialog that asks the user for a file to open.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"

namespace lp {

// The file dialog, modal over the active window.
//
// Filter lists "description|patterns" pairs joined by "|", patterns
// separated by ";" ("Bitmaps|*.bmp;*.dib|All files|*"); FilterIndex (from 1)
// picks the pair shown first. DefaultExt (without a dot) is added to a chosen
// name that has no extension; where a file of that name exists with the
// extension in another letter case ("cover.bmp" for DefaultExt "BMP"), that
// file is the choice. Any name may be chosen, an existing file or not (the
// caller reports a file it cannot open). InitialDir is the folder
// shown first (else the folder of FileName, else the working folder); a
// FileName set before Execute is offered as the choice.
class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent *AOwner);
  ~TOpenDialog() override;

  const String &Title() const { return FTitle; }
  void SetTitle(const String &Value) { FTitle = Value; }
  const String &Filter() const { return FFilter; }
  void SetFilter(const String &Value) { FFilter = Value; }
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int Value) { FFilterIndex = Value; }
  const String &DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const String &Value) { FDefaultExt = Value; }
  const String &InitialDir() const { return FInitialDir; }
  void SetInitialDir(const String &Value) { FInitialDir = Value; }

  // The chosen file's full path after Execute returned true.
  const String &FileName() const { return FFileName; }
  void SetFileName(const String &Value) { FFileName = Value; }

  // Shows the dialog and waits. True when the user chose a file with OK:
  // FileName is then its absolute path and FilterIndex the filter in use.
  // False when cancelled or closed; FileName is then unchanged. Also false
  // when this component (so also its owner) or the window the dialog opened
  // over was deleted while it showed: nothing of it is touched then.
  bool Execute();

  // The Qt name filters for a Filter text: one "description (patterns)" per
  // pair; a pair without patterns stands for every file.
  static QStringList NameFilters(const String &Filter);

private:
  String WithDefaultExt(const String &Path) const;

  String FTitle;
  String FFilter;
  int FFilterIndex = 1;
  String FDefaultExt;
  String FInitialDir;
  String FFileName;
};

} // namespace lp

#include "HeaderEnd.h"
