/*
 * Starts the Unicode library's units in a fixed order, menus after the action and form units whose
 * headers UcMenus includes. It stops only four of them, in the reverse of their start order.
 */
#include "UcStartup.h"

#include "UcActnList.h"
#include "UcButtons.h"
#include "UcComCtrls.h"
#include "UcDialogs.h"
#include "UcExtCtrls.h"
#include "UcForms.h"
#include "UcMenus.h"
#include "UcStdCtrls.h"

void StartUnicodeLibrary() {
  InitializeWideSysUtils();
  InitializeUcControls();
  InitializeUcActnList();
  InitializeUcForms();
  InitializeUcMenus();
  InitializeUcDialogs();
  InitializeUcStdCtrls();
  InitializeUcComCtrls();
  InitializeUcExtCtrls();
  InitializeUcButtons();
}

void StopUnicodeLibrary() {
  FinalizeUcComCtrls();
  FinalizeUcMenus();
  FinalizeUcForms();
  FinalizeUcControls();
}
