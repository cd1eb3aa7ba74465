#include "UcStartup.h"

#include "UcActnList.h"
#include "UcButtons.h"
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
  InitializeUcExtCtrls();
  InitializeUcButtons();
}

void StopUnicodeLibrary() {
  FinalizeUcMenus();
  FinalizeUcForms();
  FinalizeUcControls();
}
