#include "UcStartup.h"

#include "UcActnList.h"
#include "UcDialogs.h"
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
}

void StopUnicodeLibrary() {
  FinalizeUcMenus();
  FinalizeUcForms();
  FinalizeUcControls();
}
