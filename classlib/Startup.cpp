#include "Startup.h"

#include "ActnList.h"
#include "ClassesWin.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

void StartClassLibrary() {
  InitializeClassesWin();
  InitializeGraphics();
  InitializeControls();
  InitializeForms();
  InitializeStdCtrls();
  InitializeExtCtrls();
  InitializeActnList();
  InitializeDialogs();
}

void StopClassLibrary() {
  FinalizeForms();
  FinalizeControls();
  FinalizeGraphics();
  FinalizeClassesWin();
}
