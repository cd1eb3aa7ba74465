/*
 * StartClassLibrary initializes each unit in a fixed order, from the windowing classes and
 * graphics up to the single control units. StopClassLibrary finalizes six of those units in the
 * reverse of their start order.
 */
#include "Startup.h"

#include "ActnList.h"
#include "Buttons.h"
#include "ClassesWin.h"
#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "MPlayer.h"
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
  InitializeComCtrls();
  InitializeMPlayer();
}

void StopClassLibrary() {
  FinalizeComCtrls();
  FinalizeMenus();
  FinalizeForms();
  FinalizeControls();
  FinalizeGraphics();
  FinalizeClassesWin();
}
