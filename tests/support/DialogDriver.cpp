/*
 * Drives the GUI thread's modal dialogs from a worker thread. The constructor records the calling
 * thread's id and starts a worker that runs the script, then cancels any dialog still showing.
 * Dialogs are found by enumerating that thread's visible top-level windows of the dialog class,
 * and are steered with posted or sent WM_COMMAND and combo-box messages. The destructor joins the
 * worker, so it blocks until both the script and the clean-up have finished.
 */
#include "DialogDriver.h"

namespace {

// cmb13, edt1 and cmb1 of the dialogs' templates.
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;
constexpr int kFileTypeCombo = 0x470;

}  // namespace

// guiThread_ is declared before thread_, so it already holds the caller's id when the worker
// starts and reads it.
TDialogDriver::TDialogDriver(std::function<void(TDialogDriver&)> script)
    : guiThread_(GetCurrentThreadId()), thread_([this, script] {
        script(*this);
        CancelWhatIsLeft();
      }) {}

TDialogDriver::~TDialogDriver() { thread_.join(); }

// The signed difference against the deadline keeps the timeout right even when GetTickCount wraps
// around.
HWND TDialogDriver::WaitForDialog(bool anyDialog, DWORD ms) const {
  const DWORD end = GetTickCount() + ms;
  do {
    HWND found = FindDialog();
    // Unless anyDialog is set, a dialog counts only once its file name control exists, so a
    // message box or a half-built dialog is passed over.
    if (found && (anyDialog || FileNameControl(found))) {
      Sleep(150);  // let it finish its set-up
      return found;
    }
    Sleep(20);
  } while (static_cast<LONG>(GetTickCount() - end) < 0);
  return nullptr;
}

HWND TDialogDriver::FileNameControl(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kFileNameCombo);
  return combo ? combo : GetDlgItem(dialog, kFileNameEdit);
}

void TDialogDriver::Accept(HWND dialog, const std::wstring& name) {
  SetWindowTextW(FileNameControl(dialog), name.c_str());
  // The OK is posted, not sent, so the worker returns at once while the GUI thread's modal loop
  // handles it.
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

void TDialogDriver::Cancel(HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }

std::wstring TDialogDriver::Text(HWND wnd) {
  wchar_t buf[512] = {};
  GetWindowTextW(wnd, buf, 512);
  return buf;
}

LRESULT TDialogDriver::FileTypeCount(HWND dialog) {
  return SendMessageW(GetDlgItem(dialog, kFileTypeCombo), CB_GETCOUNT, 0, 0);
}

void TDialogDriver::SelectFileType(HWND dialog, int index) {
  HWND combo = GetDlgItem(dialog, kFileTypeCombo);
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  // CB_SETCURSEL sends no notification of its own, so the dialog is told of the change the way the
  // combo box tells it after a mouse choice.
  for (WORD code : {CBN_SELCHANGE, CBN_SELENDOK})
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeCombo, code), reinterpret_cast<LPARAM>(combo));
}

bool TDialogDriver::WaitUntilClosed(HWND dialog, DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  // A dialog that is hidden but not yet destroyed counts as closed.
  while (IsWindow(dialog) && IsWindowVisible(dialog)) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    Sleep(20);
  }
  return true;
}

HWND TDialogDriver::FindDialog() const {
  HWND found = nullptr;
  EnumThreadWindows(
      guiThread_,
      [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
        wchar_t cls[32] = {};
        GetClassNameW(w, cls, 32);
        // #32770 is the class of dialog boxes; the first visible one found stops the enumeration.
        if (std::wstring(cls) != L"#32770" || !IsWindowVisible(w)) return TRUE;
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void TDialogDriver::CancelWhatIsLeft() const {
  // At most 50 rounds 100 ms apart, about five seconds, so a dialog that ignores IDCANCEL cannot
  // hold the worker forever; cancelling one dialog may uncover another beneath it.
  for (int i = 0; i < 50; ++i) {
    HWND left = FindDialog();
    if (!left) return;
    Cancel(left);
    Sleep(100);
  }
}
