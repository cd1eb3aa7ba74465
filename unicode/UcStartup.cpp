#include "UcStartup.h"

#include "UcActnList.h"
#include "UcForms.h"

void StartUnicodeLibrary() {
  InitializeWideSysUtils();
  InitializeUcControls();
  InitializeUcActnList();
  InitializeUcForms();
}

void StopUnicodeLibrary() {
  FinalizeUcForms();
  FinalizeUcControls();
}
