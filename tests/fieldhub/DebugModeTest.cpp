// Debug mode in a Qt host: the command line that switches it on, the debug
// window, the two message boxes in order before the response (on the GUI
// thread and from a worker thread), and the "Execute" button.
#include "BoxCloser.h"
#include "DebugWindow.h"
#include "ExpectedPage.h"
#include "Identity.h"
#include "Routines.h"
#include "Server.h"
#include "TestText.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string_view>
#include <thread>

using namespace lp;

using namespace fieldhub;
using namespace std::literals;

namespace {

// An empty request decodes to one pair with empty name and empty value, so the only field line is
// ": " followed by " < BR > ", with two blanks after the colon.
const std::u16string kEmptyResponse = ExpectedResponse(u":  < BR > \r\n");

struct TCommandLineRow {
  // The rows use sv literals, which carry their length, so the NULs inside count. A plain C string
  // would end at the first one.
  std::string_view Raw; // NUL-separated, as /proc/self/cmdline
  bool Debug;
};

// The rows accept exactly one argument after the program name, spelled "debug" in lower case.
// "host\0debug\0\0" is refused because the last NUL ends a second, empty argument, and "debug\0"
// alone is the program name, not an argument.
TEST(StartServer, DebugOnlyForTheExactArgumentText) {
  const TCommandLineRow rows[] = {
      {"host\0debug\0"sv, true},     {"/usr/bin/host\0debug\0"sv, true},
      {"host\0Debug\0"sv, false},    {"host\0DEBUG\0"sv, false},
      {"host\0debug \0"sv, false},   {"host\0 debug\0"sv, false},
      {"host\0debug\0x\0"sv, false}, {"host\0debug\0\0"sv, false},
      {"host\0"sv, false},           {"host\0debugx\0"sv, false},
      {"debug\0"sv, false},          {""sv, false},
  };
  for (const TCommandLineRow &row : rows) {
    std::string shown;
    // Writes each NUL as a visible \0, so a failure message shows where the arguments end.
    for (char c : row.Raw) shown += c ? std::string(1, c) : std::string("\\0");
    EXPECT_EQ(IsDebugCommandLine(row.Raw), row.Debug) << shown;
  }
}

// Keeps the order in which the boxes were shown, so comparing the result checks the sequence as
// well as the words.
std::vector<QString> Texts(const std::vector<TShownBox> &boxes) {
  std::vector<QString> texts;
  for (const TShownBox &box : boxes) texts.push_back(box.Text);
  return texts;
}

// Matches both the class and the object name, and does not ask whether the window is visible: a
// window that was merely hidden would still be found. Returns null when there is none, which the
// last test relies on.
Ttest *FindDebugWindow() {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *window = qobject_cast<Ttest *>(widget); window && window->objectName() == "test")
      return window;
  return nullptr;
}

// One long scenario on a single window: a POST on the GUI thread, a GET from a worker, then two
// clicks on "Execute". Each stage clears the recorded boxes first, so its expectations see only
// its own.
TEST(DebugMode, ShowsTheWindowAndBothBoxesBeforeTheResponse) {
  InstallDebugUi();
  // Must exist before the first request: the call returns only after its boxes are closed, and
  // nobody else is there to close them.
  TBoxCloser closer;
  StartServerWithCommandLine("host\0debug\0"sv);
  ASSERT_TRUE(DebugMode);

  Ttest *window = FindDebugWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowTitle(), "Debug Server");
  EXPECT_EQ(window->size(), QSize(436, 311));
  EXPECT_EQ(window->exec->text(), "Execute");
  EXPECT_EQ(window->exec->geometry(), QRect(88, 232, 257, 49));
  EXPECT_EQ(window->windowBox->geometry(), QRect(24, 16, 393, 193));
  EXPECT_TRUE(window->windowBox->toPlainText().isEmpty());

  _routines *object = nullptr;
  // The reference obtained here also serves the worker thread below and is given back only after
  // that thread has ended.
  ASSERT_EQ(CreateRoutines(IID_routinesInterface, reinterpret_cast<void **>(&object)), S_OK);
  TBStr request(u"a=1"), response;
  ASSERT_EQ(object->DoPost(&request.Ref(), &response.Ref()), S_OK);
  std::vector<TShownBox> boxes = closer.Boxes();
  EXPECT_EQ(Texts(boxes),
            (std::vector<QString>{"From Browser (Parameter 1):calling the POST method",
                                  "From Browser (Parameter 2):a=1"}));
  for (const TShownBox &box : boxes) {
    // The title is the base name of the running executable, so it is worked out here instead of
    // being written as a fixed text.
    EXPECT_EQ(box.Title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    EXPECT_EQ(box.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.Buttons, QMessageBox::Ok);
  }
  EXPECT_NE(response.View().find(u"a: 1 < BR > \r\n"), std::u16string::npos);

  // A worker thread of the host waits in its boxes like the GUI thread does.
  closer.Clear();
  // Starts as a failure, so S_OK below can only come from the call itself. The response likewise
  // starts with a text that the call has to replace.
  HRESULT workerResult = E_FAIL;
  TBStr workerRequest(u"w=2"), workerResponse(u"unchanged until the boxes close");
  std::atomic<bool> done{false};
  std::thread worker([&] {
    workerResult = object->DoGet(&workerRequest.Ref(), &workerResponse.Ref());
    done = true;
  });
  // Waiting this way keeps the GUI thread's event loop running, which the worker's boxes need.
  // Joining at once would block that loop while the worker waits for its boxes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(workerResult, S_OK);
  EXPECT_EQ(Texts(closer.Boxes()),
            (std::vector<QString>{"From Browser (Parameter 1):using the GET method",
                                  "From Browser (Parameter 2):w=2"}));
  EXPECT_NE(workerResponse.View().find(u"w: 2 < BR > \r\n"), std::u16string::npos);
  // Released before the clicks, so that the unload check at the end is not held up by this object.
  object->Release();

  // "Execute": a POST with an empty text on a fresh object, twice.
  for (int click = 1; click <= 2; ++click) {
    // The boxes and the text are both emptied, so the second click cannot pass on what the first
    // one left.
    closer.Clear();
    window->windowBox->clear();
    QTest::mouseClick(window->exec, Qt::LeftButton);
    EXPECT_EQ(Texts(closer.Boxes()),
              (std::vector<QString>{"From Browser (Parameter 1):calling the POST method",
                                    "From Browser (Parameter 2):"}))
        << "click " << click;
    // The text box holds lines: it keeps each CR LF of the response as one line break.
    EXPECT_EQ(window->windowBox->toPlainText(),
              QString::fromStdU16String(kEmptyResponse).replace("\r\n", "\n"))
        << "click " << click << ": " << Show(window->windowBox->toPlainText().toStdU16String());
  }
  EXPECT_EQ(ServerModule().CanUnloadNow(), S_OK) << "each click releases its object";
  window->close();
}

// A request is data: markup in it must reach the user as the characters sent.
TEST(DebugMode, BoxesShowMarkupOfTheRequestLiterally) {
  InstallDebugUi();
  TBoxCloser closer;
  StartServerWithCommandLine("host\0debug\0"sv);
  _routines *object = nullptr;
  ASSERT_EQ(CreateRoutines(IID_routinesInterface, reinterpret_cast<void **>(&object)), S_OK);
  TBStr request(u"<b>bold</b><font color=red>red</font><hr>"), response;
  EXPECT_EQ(object->DoPost(&request.Ref(), &response.Ref()), S_OK);
  object->Release();
  const std::vector<TShownBox> boxes = closer.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text, "From Browser (Parameter 2):<b>bold</b><font color=red>red</font><hr>");
  // The text alone proves little, since a box showing rich text would report the same string. The
  // format decides whether the tags appear as characters.
  for (const TShownBox &box : boxes) EXPECT_EQ(box.Format, Qt::PlainText) << box.Text.toStdString();
  // Closes the debug window this test opened; the next test expects to find none.
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "test") widget->close();
}

TEST(DebugMode, OffForOtherCommandLinesAndShowsNothing) {
  InstallDebugUi();
  TBoxCloser closer;
  StartServerWithCommandLine("host\0Debug\0"sv);
  EXPECT_FALSE(DebugMode);
  _routines *object = nullptr;
  ASSERT_EQ(CreateRoutines(IID_routinesInterface, reinterpret_cast<void **>(&object)), S_OK);
  TBStr request(u"a=1"), response;
  EXPECT_EQ(object->DoPost(&request.Ref(), &response.Ref()), S_OK);
  object->Release();
  // Runs the event loop for a moment, so that a box or window opened with a delay would still be
  // noticed.
  QTest::qWait(30);
  EXPECT_TRUE(closer.Boxes().empty());
  EXPECT_EQ(FindDebugWindow(), nullptr);
}

} // namespace
