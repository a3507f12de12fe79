// bookreviews: the book review database. The first argument, when it equals
// the editor-mode code of the build, allows editing; any other start browses.
#include "Application.h"
#include "Books.h"

int main(int argc, char **argv) {
  TApplication application(argc, argv);
  application.Initialize();
  TBookForm *bookForm = nullptr;
  application.CreateForm(bookForm);
  return application.Run();
}
