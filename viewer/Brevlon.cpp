// Brevlon's program block.
#include <windows.h>

#include "BrevlonForm.h"
#include "BrevlonStartup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  StartBrevlonUnits();
  int exitCode = 0;
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->SetTitle("Brevlon");
  try {
    TfrmBrevlon* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
  } catch (...) {
    // A window that cannot be made: the reason is shown, not lost.
    Application->HandleException(std::current_exception());
    exitCode = 1;
  }
  StopBrevlonUnits();
  return exitCode;
}
