// The floor of Velquin's start: an empty form of the class library, shown.
#include <windows.h>

#include "Forms.h"
#include "Startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  StartClassLibrary();
  Application->Initialize();
  TForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Empty form");
  Application->Run();
  StopClassLibrary();
  return 0;
}
