// calendarviewer: a window showing a colour calendar of May 2024, every day
// yellow and day 8 red. Given a file name, it saves the window's picture
// there once shown and ends; otherwise it runs until closed. On an X display
// it first checks that the layer's screen is as wide as the X server says
// (exit status 2 when not).
#include "ScreenWidths.h"

#include <lp/Application.h>
#include <lp/ColorCalendar.h>
#include <lp/Form.h>

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <cstdio>

using namespace lp;

int main(int argc, char **argv) {
  TApplication application(argc, argv);
  application.Initialize();
  TForm *form = nullptr;
  application.CreateForm(form);
  form->SetCaption(QStringLiteral("Installed calendar"));
  form->SetClientWidth(320);
  form->SetClientHeight(200);

  auto *calendar = new TColorCalendar(form);
  calendar->SetParent(form);
  calendar->SetAlign(alClient);
  calendar->SetYear(2024);
  calendar->SetMonth(5);
  calendar->SetBaseColor(clYellow);
  calendar->SetDayColor(8, clRed);

  if (QGuiApplication::platformName() == QLatin1String("xcb") &&
      XServerScreenWidth() != LayerScreenWidth()) {
    std::fprintf(stderr, "the X server's screen is %d pixels wide, the layer's %d\n",
                 XServerScreenWidth(), LayerScreenWidth());
    return 2;
  }
  if (argc < 2) return application.Run();
  form->Show();
  application.ProcessMessages();
  return form->grab().toImage().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
