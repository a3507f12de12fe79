// calendardemo: the colour calendar's demo program.
#include "Application.h"
#include "Form.h"
#include "TestCal.h"

int main(int argc, char **argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(Form1);
  return Application->Run();
}
