// Velquin's main window.
#pragma once

#include "UcForms.h"

class TfrmSkype_Main : public TUcForm {
  DECLARE_CLASS(TfrmSkype_Main, TUcForm)
};

extern TfrmSkype_Main* frmSkype_Main;
