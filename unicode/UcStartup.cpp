#include "UcStartup.h"

#include "UcActnList.h"
#include "UcDialogs.h"
#include "UcForms.h"

void StartUnicodeLibrary() {
  InitializeWideSysUtils();
  InitializeUcControls();
  InitializeUcActnList();
  InitializeUcForms();
  InitializeUcDialogs();
}

void StopUnicodeLibrary() {
  FinalizeUcForms();
  FinalizeUcControls();
}
