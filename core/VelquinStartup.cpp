#include "VelquinStartup.h"

#include <ole2.h>

#include "ConfirmForm.h"
#include "EngineBinding.h"
#include "HotKeyManager.h"
#include "Jpeg.h"
#include "LxStartup.h"
#include "MainWindow.h"
#include "RunOnceOnly.h"
#include "SkinClassify.h"
#include "SkinData.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "SkypeControl.h"
#include "Startup.h"
#include "UcStartup.h"

void StartVelquinUnits() {
  StartClassLibrary();  // the application object and its window
  StartApplicationUnits();
}

void StopVelquinUnits() {
  StopApplicationUnits();
  StopClassLibrary();  // the application object last
}

void StartApplicationUnits() {
  OleInitialize(nullptr);  // the automation control lives on the main thread
  OpenInstanceMapping();
  LoadEngineLibrary();
  StartUnicodeLibrary();  // the Unicode application object and its message hook
  StartLanguageManager();
  InitializeSkinDraw();
  InitializeSkinData();
  InitializeSkinManager();
  InitializeSkinControls();  // skinned windows get their controls skinned
  InitializeHotKeyManager();
  InitializeJpeg();  // the banner picture
  RegisterClasses({TfrmSkype_Main::StaticClass(), TfrmConfirm::StaticClass(), TSkype::StaticClass()});
}

void StopApplicationUnits() {
  Application->DestroyComponents();  // the forms, newest first
  FinalizeHotKeyManager();
  FinalizeJpeg();
  FinalizeSkinControls();
  FinalizeSkinManager();
  FinalizeSkinDraw();
  StopUnicodeLibrary();
  StopLanguageManager();
  FreeEngineLibrary();
  CloseInstanceMapping();
  OleUninitialize();
}
