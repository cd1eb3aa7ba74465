#include "MainWindow.h"

TfrmSkype_Main* frmSkype_Main = nullptr;

IMPLEMENT_CLASS(TfrmSkype_Main)
