/*
 * Registers the confirmation form's component fields and two handlers for lookup by name; the OK
 * button closes the dialog with mrOk, and each showing applies FLangIndex to the language manager.
 */
#include "ConfirmForm.h"

TfrmConfirm* frmConfirm = nullptr;

BEGIN_PUBLISHED(TfrmConfirm)
  PUBLISH_FIELD(TfrmConfirm, btnOk)
  PUBLISH_FIELD(TfrmConfirm, edtConfirmContent)
  PUBLISH_FIELD(TfrmConfirm, LxHashLangFileStorage1)
  PUBLISH_FIELD(TfrmConfirm, LxLangTranslator1)
  PUBLISH_FIELD(TfrmConfirm, LxLangManager1)
  PUBLISH_METHOD(TfrmConfirm, btnOkClick)
  PUBLISH_METHOD(TfrmConfirm, UcFormShow)
END_PUBLISHED

void TfrmConfirm::btnOkClick(TObject*) { SetModalResult(mrOk); }

void TfrmConfirm::UcFormShow(TObject*) { LxLangManager1->SetCurrentLanguageIndex(FLangIndex); }
