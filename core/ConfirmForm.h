// The dialog in which the user confirms or edits a translation before
// it is sent.
#pragma once

#include "UcForms.h"

class TfrmConfirm : public TUcForm {
  DECLARE_CLASS(TfrmConfirm, TUcForm)
};

extern TfrmConfirm* frmConfirm;
