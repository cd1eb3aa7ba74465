#include "VelquinStartup.h"

#include "ConfirmForm.h"
#include "Jpeg.h"
#include "MainWindow.h"
#include "RunOnceOnly.h"
#include "Startup.h"
#include "UcStartup.h"

void StartVelquinUnits() {
  StartClassLibrary();  // the application object and its window
  OpenInstanceMapping();
  StartUnicodeLibrary();  // the Unicode application object and its message hook
  InitializeJpeg();       // the banner picture
  RegisterClasses({TfrmSkype_Main::StaticClass(), TfrmConfirm::StaticClass()});
}

void StopVelquinUnits() {
  Application->DestroyComponents();
  FinalizeJpeg();
  StopUnicodeLibrary();
  CloseInstanceMapping();
  StopClassLibrary();  // the application object last
}
