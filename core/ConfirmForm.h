// The dialog in which the user confirms or edits a translation before
// it is sent.
#pragma once

#include "LxLangManager.h"
#include "UcButtons.h"
#include "UcComCtrls.h"

class TfrmConfirm : public TUcForm {
  DECLARE_CLASS(TfrmConfirm, TUcForm)
 public:
  TUcBitBtn* btnOk = nullptr;
  TUcRichEdit* edtConfirmContent = nullptr;
  TLxHashLangFileStorage* LxHashLangFileStorage1 = nullptr;
  TLxLangTranslator* LxLangTranslator1 = nullptr;
  TLxLangManager* LxLangManager1 = nullptr;

  void btnOkClick(TObject* sender);
  // Every showing takes the interface language its creator set.
  void UcFormShow(TObject* sender);

  Integer FLangIndex = 0;
};

extern TfrmConfirm* frmConfirm;
