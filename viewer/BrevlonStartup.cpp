#include "BrevlonStartup.h"

#include "BrevlonForm.h"
#include "LxStartup.h"
#include "Startup.h"
#include "UcStartup.h"
#include "UcViewerCtrls.h"

void StartBrevlonUnits() {
  StartClassLibrary();  // the application object and its window
  StartUnicodeLibrary();  // the Unicode application object and its message hook
  StartLanguageManager();
  InitializeUcViewerCtrls();
  RegisterClasses({TfrmBrevlon::StaticClass()});
}

void StopBrevlonUnits() {
  Application->DestroyComponents();  // the window
  StopUnicodeLibrary();
  StopLanguageManager();
  StopClassLibrary();  // the application object last
}
