// The debug window `test` and the debug message boxes: the only part of
// fieldhub that uses Qt. Linked into the shared library beside the core.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace fieldhub {

// Installs the message box and the debug window as the core's debug user
// interface (SetDebugUi). The library does this when it is loaded.
void InstallDebugUi();

// 15 twips (1/1440 inch) make one pixel at 96 dots per inch.
constexpr int TwipsToPixels(int twips) {
  return twips / 15;
}

// The debug window: caption "Debug Server", the multi-line text box `window`
// and the push button `exec` ("Execute"), whose click runs one POST request
// with an empty text on a fresh `routines` object and shows the response in
// `window`. Deletes itself when closed. Lives on the GUI thread.
class Ttest : public QWidget {
  Q_OBJECT
public:
  Ttest();

  QPushButton *exec;
  // The text box `window` (its object name): a member of that name would hide
  // QWidget::window(), which every widget's code may call.
  QPlainTextEdit *windowBox;

  // The Click event of `exec`.
  void execClick();
};

} // namespace fieldhub
