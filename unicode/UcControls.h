// Wide (UTF-16) captions, texts and hints for the class library's
// controls, and Unicode windows for its windowed controls: a trap object
// subclasses each such window so that the 8-bit library keeps working.
#pragma once

#include <functional>

#include "Forms.h"
#include "WideSysUtils.h"

// ---- helpers that keep wide text beside a control ----

class TWideComponentHelper : public TComponent {
  DECLARE_CLASS(TWideComponentHelper, TComponent)
 public:
  // Helpers are made only for a component, never plainly.
  void Create(TComponent* owner) override;
  virtual void CreateHelper(TComponent* component, int index);
  void Destroy() override;
  TComponent* Component() const { return component_; }

 protected:
  void Notification(TComponent* c, TOperation op) override;

 private:
  TComponent* component_ = nullptr;
};

class TWideControlHelper : public TWideComponentHelper {
  DECLARE_CLASS(TWideControlHelper, TWideComponentHelper)
 public:
  WideString Caption;
  WideString Hint;
};

// The helper of a control; made when missing and asked to.
TWideControlHelper* FindWideControlHelper(TControl* control, bool create);

// ---- wide text kept beside an 8-bit twin ----

using TAnsiSetter = std::function<void(const AnsiString&)>;
// The wide copy, or the 8-bit value widened when code that knows only
// the 8-bit form changed it.
WideString GetWideTextWithAnsiTwin(WideString& wideCopy, const AnsiString& ansiValue);
void SetWideTextWithAnsiTwin(const WideString& value, WideString& wideCopy, const AnsiString& ansiValue,
                             const TAnsiSetter& ansiSetter);

// ---- wide text and hint of any control ----

WideString GetControlWideText(TControl* control);
void SetControlWideText(TControl* control, const WideString& value);
WideString GetControlWideHint(TControl* control);
void SetControlWideHint(TControl* control, const WideString& value);
bool IsControlWideCaptionStored(TControl* control);
bool IsControlWideHintStored(TControl* control);
WideString GetEffectiveWideHint(TControl* control);
WideString GetWideShortHint(const WideString& hint);
WideString GetWideLongHint(const WideString& hint);
WideString GetStoredWideText(TControl* control, const WideString& defaultText);
void SetStoredWideText(TControl* control, const WideString& value);

// A list control that takes wide items itself.
class IWideCustomListControl {
 public:
  virtual ~IWideCustomListControl() = default;
  virtual void AddItem(const WideString& item, TObject* object) = 0;
};
void AddWideListItem(TControl* listControl, const WideString& text, TObject* object);

// ---- Unicode windows ----

// Makes the control's window as a Unicode window of the class
// "<library class name>.UnicodeClass" and subclasses it.
void CreateUnicodeHandle(TWinControl* control, const TCreateParams& params, const WideString& subClass,
                         bool ideWindow = false);
void RegisterUnicodeWindowClass(const TCreateParams& params, WideString& wideClassName, bool ideWindow);
void SubClassUnicodeControl(TWinControl* control, const AnsiString& caption, bool ideWindow);
LRESULT __stdcall UnicodeInitWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);

// The control whose Unicode window is being made.
extern TWinControl* UnicodeCreationControl;
// "UcControls.DestroyWindow": detaches a window's trap.
extern UINT WM_UC_DESTROYWINDOW;
ATOM UcControlAtom();
ATOM UcWindowAtom();

// One per Unicode window: sits between the system and the control.
class TWinControlTrap : public TComponent {
  DECLARE_CLASS(TWinControlTrap, TComponent)
 public:
  virtual void CreateTrap(TWinControl* control);
  void Destroy() override;
  void Subclass(HWND window, const AnsiString& caption);
  void UnSubclass();
  TWinControl* Control() const { return control_; }
  WNDPROC ControlMainProc() const { return controlMainProc_; }
  bool IDEWindow = false;

 protected:
  void Notification(TComponent* c, TOperation op) override;

 private:
  void Win32Proc(TMessage& m);
  void DefWin32Proc(TMessage& m);
  void WindowProc(TMessage& m);
  bool IsWindowProcHooked();

  WNDPROC controlMainProc_ = nullptr;  // thunk of the control's main window procedure
  WNDPROC win32Proc_ = nullptr;        // thunk of Win32Proc
  WNDPROC defWin32Proc_ = nullptr;     // thunk of DefWin32Proc
  TWinControl* control_ = nullptr;
  HWND handle_ = nullptr;
  WNDPROC prevWindowProc_ = nullptr;
  WNDPROC prevDefWindowProc_ = nullptr;
  TWndMethod prevWindowProcMethod_;
  UINT lastSystemMessage_ = 0;
  int win32ProcLevel_ = 0;
  bool destroyPending_ = false;
  bool testingForNull_ = false;
  bool foundNull_ = false;
};

// NFR_UNICODE for Unicode windows (and the one being made), else NFR_ANSI.
LRESULT GetNotifyFormatAnswer(HWND asking);

// Messages in the window's character set: wide to a Unicode window on the
// Unicode platform, else 8-bit (off that platform the wide calls do
// nothing).
bool TakesWideMessages(HWND window);
LRESULT SendWindowMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// A message whose lParam is a text: the wide text, or its 8-bit form in
// the system code page.
LRESULT SendWindowTextMessage(HWND window, UINT msg, WPARAM wParam, const WideString& text);

// ---- WM_CHAR for 8-bit handlers ----

bool IsTextMessage(UINT msg);
// A character of 256 or more moves into the upper half of wParam and
// the character becomes 255.
void MakeWMCharMsgSafeForAnsi(TMessage& m);
WideChar RestoreWMCharMsg(TMessage& m);
WideChar GetWideCharFromWMCharMsg(const TMessage& m);
void SetWMCharMsgChar(TMessage& m, WideChar c);

// ---- hints ----

void HandleWideHintShow(THintInfo& info);
bool IsWideHintInfo(const void* data);
WideString GetWideHintFromHintInfo(const THintInfo& info);

class TUcCustomHintWindow : public THintWindow {
  DECLARE_CLASS(TUcCustomHintWindow, THintWindow)
 public:
  void CreateWindowHandle(const TCreateParams& params) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  void ActivateHint(RECT rect, const AnsiString& hint) override;
  void ActivateHintData(RECT rect, const AnsiString& hint, void* data) override;
  RECT CalcHintRect(int maxWidth, const AnsiString& hint, void* data) override;
  void Dispatch(TMessage& m) override;

 protected:
  void Paint() override;

 private:
  bool blockPaint_ = false;
};

void InitializeUcControls();
void FinalizeUcControls();
