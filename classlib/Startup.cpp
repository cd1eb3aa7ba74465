#include "Startup.h"

#include "ActnList.h"
#include "Buttons.h"
#include "ClassesWin.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

void StartClassLibrary() {
  InitializeClassesWin();
  InitializeGraphics();
  InitializeControls();
  InitializeForms();
  InitializeStdCtrls();
  InitializeExtCtrls();
  InitializeButtons();
  InitializeActnList();
  InitializeMenus();
  InitializeDialogs();
}

void StopClassLibrary() {
  FinalizeMenus();
  FinalizeForms();
  FinalizeControls();
  FinalizeGraphics();
  FinalizeClassesWin();
}
