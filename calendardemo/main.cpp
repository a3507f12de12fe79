// calendardemo: the colour calendar's demo program.
#include "Forms.h"
#include "TestCal.h"

int main(int argc, char **argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(Form1);
  return Application->Run();
}
