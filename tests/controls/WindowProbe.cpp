// A small program for the real-X test of forms (tests/e2e/window_test.sh).
// It reads one command per line on standard input and answers one line:
//   form NAME LEFT TOP WIDTH HEIGHT RRGGBB STYLE
//        a form titled NAME in one colour, shown with Show; STYLE is "normal"
//        or a comma list of "borderless" and "stayontop". Answers
//        "ok X Y W H": the client area on the screen.
//   blockingform NAME LEFT TOP WIDTH HEIGHT RRGGBB STYLE
//        only as the first command, read before the event loop runs: as
//        form, but the program then answers and waits for the next line
//        without running its event loop (a program still starting up, the
//        case in which Show paints by itself); that line is answered
//        "ok resumed"
//   events NAME   answers "ok ACTIVATIONS DEACTIVATIONS" of that form
//   quit
#include "Application.h"
#include "Form.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <unistd.h>

using namespace lp;

namespace {

void Answer(const QString &text) {
  std::printf("%s\n", qPrintable(text));
  std::fflush(stdout);
}

struct TCounts {
  int Activations = 0;
  int Deactivations = 0;
};

} // namespace

int main(int argc, char **argv) {
  TApplication app(argc, argv);
  std::map<QString, TForm *> forms;
  std::map<QString, TCounts> counts;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QTextStream in(stdin);
  bool starting = true;
  auto handle = [&](const QString &line) {
    const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
    auto n = [&](int i) { return f.value(i).toInt(); };
    const QString command = f.value(0);
    if ((command == "form" || (command == "blockingform" && starting)) && f.size() == 8) {
      const QString name = f[1];
      auto *form = CreateForm<TForm>(nullptr);
      const QStringList style = f[7].split(u',');
      if (style.contains("borderless")) form->SetBorderStyle(bsNone);
      if (style.contains("stayontop")) form->SetFormStyle(fsStayOnTop);
      const QColor c(u'#' + f[6]);
      form->SetColor(static_cast<TColor>(c.red() | c.green() << 8 | c.blue() << 16));
      form->SetCaption(name);
      form->SetBounds(n(2), n(3), n(4), n(5));
      form->OnActivate = [&counts, name](TObject *) { ++counts[name].Activations; };
      form->OnDeactivate = [&counts, name](TObject *) { ++counts[name].Deactivations; };
      forms[name] = form;
      form->Show();
      const TPoint origin = form->ClientOrigin();
      Answer(QStringLiteral("ok %1 %2 %3 %4")
                 .arg(origin.X)
                 .arg(origin.Y)
                 .arg(form->ClientWidth())
                 .arg(form->ClientHeight()));
      if (command == "blockingform") {
        in.readLine();
        Answer("ok resumed");
      }
    } else if (command == "events" && f.size() == 2 && forms.count(f[1])) {
      const TCounts &c = counts[f[1]];
      Answer(QStringLiteral("ok %1 %2").arg(c.Activations).arg(c.Deactivations));
    } else if (command == "quit") {
      QCoreApplication::exit(0); // quit() would ask the forms to close first
    } else {
      Answer("error: " + line);
    }
  };
  // The first command before the event loop runs, the rest from within it.
  const QString first = in.readLine();
  if (first.isNull()) return 0;
  handle(first);
  starting = false;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    const QString line = in.readLine();
    if (line.isNull()) return QCoreApplication::exit(0);
    handle(line);
  });
  QCoreApplication::exec();
  for (auto &[name, form] : forms) delete form;
  return 0;
}
