#include "ConfirmForm.h"

TfrmConfirm* frmConfirm = nullptr;

IMPLEMENT_CLASS(TfrmConfirm)
