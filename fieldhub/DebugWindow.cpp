/*
 * Supplies the debug user interface: InstallDebugUi registers two functions, one showing a message
 * box and one opening a test window, and both hand their work to the GUI thread. The window's
 * button creates a routines object, posts an empty request to it and shows the response.
 */
#include "DebugWindow.h"

#include "Identity.h"
#include "Routines.h"
#include "detail/GuiThread.h"

#include <Dialogs.h>

#include <QPlainTextEdit>
#include <QPushButton>

using namespace lp;

namespace fieldhub {

namespace {

QString ToQString(std::u16string_view text) {
  // The length is passed explicitly because a view need not end in a null.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The layer's information box (one OK button, no icon, the application's
// title, the text literally as given), shown on the GUI thread.
void ShowDebugBox(std::u16string_view text) {
  const String message = ToQString(text);
  // The lambda refers to a local string, so it must have finished before this function returns.
  detail::RunOnGuiThread([&message] { ::ShowMessage(message); });
}

void ShowDebugWindow() {
  detail::RunOnGuiThread([] {
    // No pointer is kept: the window deletes itself on closing, so it has to come from new.
    auto *window = new Ttest();
    window->show();
  });
}

} // namespace

void InstallDebugUi() {
  TDebugUi ui;
  ui.ShowMessage = &ShowDebugBox;
  ui.ShowDebugWindow = &ShowDebugWindow;
  SetDebugUi(ui);
}

Ttest::Ttest() {
  setObjectName("test");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Debug Server");
  move(TwipsToPixels(825), TwipsToPixels(1515));
  resize(TwipsToPixels(6540), TwipsToPixels(4665));

  exec = new QPushButton("Execute", this);
  exec->setObjectName("exec");
  exec->setGeometry(TwipsToPixels(1320), TwipsToPixels(3480), TwipsToPixels(3855),
                    TwipsToPixels(735));
  connect(exec, &QPushButton::clicked, this, [this] { execClick(); });

  windowBox = new QPlainTextEdit(this);
  windowBox->setObjectName("window");
  windowBox->setGeometry(TwipsToPixels(360), TwipsToPixels(240), TwipsToPixels(5895),
                         TwipsToPixels(2895));
}

void Ttest::execClick() {
  _routines *object = nullptr;
  if (Failed(CreateRoutines(IID_routinesInterface, reinterpret_cast<void **>(&object)))) return;
  TBStr request(u""), response(u"");
  // On failure the box keeps the text of the previous run; the object is released either way.
  if (Succeeded(object->DoPost(&request.Ref(), &response.Ref())))
    windowBox->setPlainText(ToQString(response.View()));
  object->Release();
}

} // namespace fieldhub
