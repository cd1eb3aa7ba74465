// The system's open, save and message dialogs driven as a user would,
// from a thread of their own.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

// Drives the system dialogs of the calling (GUI) thread from a thread of
// its own. Whatever the script leaves open is cancelled at its end, so
// a failed step cannot leave the test waiting in a modal loop.
class TDialogDriver {
 public:
  explicit TDialogDriver(std::function<void(TDialogDriver&)> script);
  ~TDialogDriver();
  TDialogDriver(const TDialogDriver&) = delete;
  TDialogDriver& operator=(const TDialogDriver&) = delete;

  // The visible top-level dialog of the GUI thread, once it has a file
  // name control (any dialog when AnyDialog).
  HWND WaitForDialog(bool anyDialog = false, DWORD ms = 10000) const;
  // The file name: a combo box in the common dialog, an edit in Wine's
  // shell dialog.
  static HWND FileNameControl(HWND dialog);
  static void Accept(HWND dialog, const std::wstring& name);
  static void Cancel(HWND dialog);
  static std::wstring Text(HWND wnd);
  static LRESULT FileTypeCount(HWND dialog);
  // Chooses a file type as a choice with the mouse does.
  static void SelectFileType(HWND dialog, int index);
  // Waits until the dialog is gone; false when it is still there.
  static bool WaitUntilClosed(HWND dialog, DWORD ms = 5000);
  // Waits until Done holds or the dialog is gone.
  template <class P> static void WaitFor(HWND dialog, P done, DWORD ms = 5000) {
    const DWORD end = GetTickCount() + ms;
    while (!done() && IsWindow(dialog) && static_cast<LONG>(GetTickCount() - end) < 0) Sleep(20);
  }

 private:
  HWND FindDialog() const;
  void CancelWhatIsLeft() const;

  DWORD guiThread_;
  std::thread thread_;
};
