/*
 * Gives the library's controls Unicode windows and wide captions and hints. CreateUnicodeHandle
 * registers a ".UnicodeClass" copy of the control's class and creates the window while
 * UnicodeCreationControl is set. The window's first message reaches UnicodeInitWndProc, which
 * binds the window to its control and a TWinControlTrap, and SubClassUnicodeControl then puts the
 * trap's procedures into the window's and control's chains. Wide texts of controls without a
 * usable window live in TWideControlHelper objects, kept in a list sorted by component address,
 * and each helper frees itself when its component goes. InitializeUcControls must run before any
 * of this; after FinalizeUcControls the traps pass no further messages on.
 */
#include "UcControls.h"

#include <algorithm>

#include "ActnList.h"
#include "UcMenus.h"
#include "WideCanvas.h"

// Set only around CreateWindowExW in CreateUnicodeHandle, so GetNotifyFormatAnswer can answer for
// the window being created.
TWinControl* UnicodeCreationControl = nullptr;
// Registered in InitializeUcControls; when the trap's WindowProc has handled it, the trap lets go
// of the window.
UINT WM_UC_DESTROYWINDOW = 0;

namespace {

// Owning, sorted by the address of the served component.
std::vector<TWideComponentHelper*>* componentHelperList = nullptr;
// Traps waiting for their control's next window; not owning.
std::vector<TWinControlTrap*>* trapPool = nullptr;
// Property keys that UnicodeInitWndProc sets on each new window, both pointing to its control.
ATOM ucControlAtom = 0;
ATOM ucWindowAtom = 0;
// Set by FinalizeUcControls; from then on Win32Proc only clears the control's handle on destroy
// messages.
bool libraryFinalized = false;

// Binary search that returns the insertion point when the component has no helper, so CreateHelper
// can insert there and keep the order. Example: helpers for addresses A < C, searching B gives
// index 1 and found false. std::less<> gives a total order over pointers.
std::size_t FindWideComponentHelperIndex(TComponent* component, bool& found) {
  auto& list = *componentHelperList;
  auto it = std::lower_bound(list.begin(), list.end(), component,
                             [](TWideComponentHelper* h, TComponent* c) { return std::less<>()(h->Component(), c); });
  found = it != list.end() && (*it)->Component() == component;
  return static_cast<std::size_t>(it - list.begin());
}

AnsiString ToAnsi(const WideString& s) { return WideStringToAnsi(s); }
WideString ToWide(const AnsiString& s) { return AnsiStringToWide(s); }

}  // namespace

ATOM UcControlAtom() { return ucControlAtom; }
ATOM UcWindowAtom() { return ucWindowAtom; }

// ---- helpers ----

IMPLEMENT_CLASS(TWideComponentHelper)

void TWideComponentHelper::Create(TComponent*) {
  // Helpers must be built through CreateHelper, which also enters them in the sorted list.
  throw EUcInternalError("UC Internal Error: TWideComponentHelper.Create should never be encountered.");
}

// The index must come from FindWideComponentHelperIndex for this same component, or the list loses
// its order. FreeNotification makes Notification run when the component goes.
void TWideComponentHelper::CreateHelper(TComponent* component, int index) {
  TComponent::Create(nullptr);
  component_ = component;
  component->FreeNotification(this);
  componentHelperList->insert(componentHelperList->begin() + index, this);
}

// Removes by value, not by index, since later inserts may have moved this helper's position.
void TWideComponentHelper::Destroy() {
  if (componentHelperList) {
    auto& list = *componentHelperList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  TComponent::Destroy();
}

// Clearing component_ before Free keeps the helper from touching the dying component.
void TWideComponentHelper::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c == component_) {
    component_ = nullptr;
    Free(this);
  }
}

IMPLEMENT_CLASS(TWideControlHelper)

TWideControlHelper* FindWideControlHelper(TControl* control, bool create) {
  // Returns null before InitializeUcControls and after FinalizeUcControls.
  if (!componentHelperList) return nullptr;
  bool found;
  std::size_t index = FindWideComponentHelperIndex(control, found);
  if (found) {
    auto* h = Cast<TWideControlHelper>((*componentHelperList)[index]);
    // Every helper found for a control is expected to be a TWideControlHelper.
    Assert(h != nullptr, "UC Internal Error: FindWideComponentHelperIndex failed.");
    return h;
  }
  if (!create) return nullptr;
  auto* h = new TWideControlHelper();
  try {
    h->CreateHelper(control, static_cast<int>(index));
  } catch (...) {
    // Destroy also takes the helper out of the list if CreateHelper got that far; the exception is
    // then raised again.
    h->Destroy();
    delete h;
    throw;
  }
  h->AfterConstruction();
  return h;
}

// ---- wide text with an 8-bit twin ----

WideString GetWideTextWithAnsiTwin(WideString& wideCopy, const AnsiString& ansiValue) {
  // The wide copy is trusted only while its 8-bit form still equals the 8-bit property. If the
  // property was set directly, say to "xyz" while the copy held "abc", the copy becomes the
  // widened "xyz".
  if (ToAnsi(wideCopy) != ansiValue) wideCopy = ToWide(ansiValue);
  return wideCopy;
}

void SetWideTextWithAnsiTwin(const WideString& value, WideString& wideCopy, const AnsiString& ansiValue,
                             const TAnsiSetter& ansiSetter) {
  if (value == GetWideTextWithAnsiTwin(wideCopy, ansiValue)) return;
  const AnsiString ansi = ToAnsi(value);
  // A text without an exact 8-bit form may share its 8-bit form with the
  // old one: the 8-bit property must still see a change.
  if (ToWide(ansi) != value && ansi == ansiValue) ansiSetter(AnsiString());
  // The copy is updated before the 8-bit setter runs, so readers inside the setter's change events
  // find ToAnsi(wideCopy) equal to the new 8-bit value and get the full wide text.
  wideCopy = value;
  ansiSetter(ansi);
}

// ---- wide text and hint of any control ----

namespace {
// A windowed control whose window exists but is not Unicode can carry its text only through the
// 8-bit property.
bool HasAnsiWindow(TControl* control) {
  auto* w = Cast<TWinControl>(control);
  return w && w->HandleAllocated() && !IsWindowUnicode(w->WindowHandle());
}
}  // namespace

// Source by case: on an 8-bit platform or window, the widened 8-bit text; a windowless control,
// its helper's copy checked against the 8-bit text; a live Unicode window, the window text; a
// windowed control without a handle, the stored text.
WideString GetControlWideText(TControl* control) {
  if (!IsUnicodePlatform || HasAnsiWindow(control)) return ToWide(control->GetText());
  auto* w = Cast<TWinControl>(control);
  if (!w) {
    if (TWideControlHelper* h = FindWideControlHelper(control, false)) return GetWideTextWithAnsiTwin(h->Caption, control->GetText());
    return ToWide(control->GetText());
  }
  if (w->HandleAllocated()) {
    int n = GetWindowTextLengthW(w->WindowHandle());
    // One extra slot for the terminating null; the string is then cut to the count actually
    // copied, and never below zero.
    WideString s(n + 1, L'\0');
    n = GetWindowTextW(w->WindowHandle(), s.data(), n + 1);
    s.resize(std::max(n, 0));
    return s;
  }
  return GetStoredWideText(control, ToWide(control->GetText()));
}

void SetControlWideText(TControl* control, const WideString& value) {
  if (!IsUnicodePlatform || HasAnsiWindow(control)) return control->SetText(ToAnsi(value));
  auto* w = Cast<TWinControl>(control);
  if (!w) {
    TWideControlHelper* h = FindWideControlHelper(control, true);
    SetWideTextWithAnsiTwin(value, h->Caption, control->GetText(), [control](const AnsiString& s) { control->SetText(s); });
    return;
  }
  if (w->HandleAllocated()) {
    // Unchanged text sends nothing. CM_TEXTCHANGED is performed by hand because setting the window
    // text directly passes by the library's text setter.
    if (GetControlWideText(control) != value) {
      SetWindowTextWideOrAnsi(w->WindowHandle(), value.c_str());
      control->Perform(CM_TEXTCHANGED);
    }
    return;
  }
  SetStoredWideText(control, value);
}

WideString GetControlWideHint(TControl* control) {
  if (IsUnicodePlatform)
    if (TWideControlHelper* h = FindWideControlHelper(control, false)) return GetWideTextWithAnsiTwin(h->Hint, control->Hint());
  return ToWide(control->Hint());
}

void SetControlWideHint(TControl* control, const WideString& value) {
  if (!IsUnicodePlatform) return control->SetHint(ToAnsi(value));
  // On a Unicode platform, setting a hint always makes a helper to keep its wide copy.
  TWideControlHelper* h = FindWideControlHelper(control, true);
  SetWideTextWithAnsiTwin(value, h->Hint, control->Hint(), [control](const AnsiString& s) { control->SetHint(s); });
}

bool IsControlWideCaptionStored(TControl* control) {
  // When an action link supplies the caption it is not stored with the control; the same holds for
  // the hint below.
  return !(control->ActionLink() && control->ActionLink()->IsCaptionLinked());
}

bool IsControlWideHintStored(TControl* control) {
  return !(control->ActionLink() && control->ActionLink()->IsHintLinked());
}

WideString GetEffectiveWideHint(TControl* control) {
  // The first non-empty wide hint found walking up through the parents.
  for (TControl* c = control; c; c = c->Parent()) {
    WideString h = GetControlWideHint(c);
    if (!h.empty()) return h;
  }
  return {};
}

WideString GetWideShortHint(const WideString& hint) {
  // Example: "Save|Saves the file" gives the short hint "Save" and the long hint "Saves the file";
  // without a bar both are the whole hint.
  std::size_t bar = hint.find(L'|');
  return bar == WideString::npos ? hint : hint.substr(0, bar);
}

WideString GetWideLongHint(const WideString& hint) {
  std::size_t bar = hint.find(L'|');
  return bar == WideString::npos ? hint : hint.substr(bar + 1);
}

WideString GetStoredWideText(TControl* control, const WideString& defaultText) {
  // Returns the helper's copy without comparing it to the 8-bit text.
  if (TWideControlHelper* h = FindWideControlHelper(control, false)) return h->Caption;
  return defaultText;
}

void SetStoredWideText(TControl* control, const WideString& value) {
  // The wide copy is written before the 8-bit text, so readers during SetText's events already get
  // the new wide text.
  FindWideControlHelper(control, true)->Caption = value;
  control->SetText(ToAnsi(value));
}

void AddWideListItem(TControl* listControl, const WideString& text, TObject* object) {
  // Without the wide interface, a published Items property holding TStrings gets the 8-bit form;
  // with neither, nothing is added.
  if (auto* wide = dynamic_cast<IWideCustomListControl*>(listControl)) return wide->AddItem(text, object);
  const TPropInfo* items = GetPropInfo(listControl, "Items");
  if (auto* strings = items ? Cast<TStrings>(GetObjectProp(listControl, items)) : nullptr)
    strings->AddObject(ToAnsi(text), object);
}

// ---- window classes and creation ----

void RegisterUnicodeWindowClass(const TCreateParams& params, WideString& wideClassName, bool ideWindow) {
  // WinClassName is a fixed array that may be full without a null; strnlen keeps the read inside
  // it. Example: "TButton" becomes "TButton.UnicodeClass".
  AnsiString base(params.WinClassName, strnlen(params.WinClassName, sizeof params.WinClassName));
  wideClassName = ToWide(base + ".UnicodeClass");
  WNDPROC proc = ideWindow ? LibraryInitWndProc() : &UnicodeInitWndProc;
  HINSTANCE inst = MainInstance();
  WNDCLASSW existing;
  // A class already registered with the same procedure is reused; one with another procedure is
  // unregistered and registered anew, and a failed unregister raises.
  if (GetClassInfoW(inst, wideClassName.c_str(), &existing)) {
    if (existing.lpfnWndProc == proc) return;
    if (!UnregisterClassW(wideClassName.c_str(), inst)) RaiseLastOSError();
  }
  WNDCLASSW cls{};
  cls.style = params.WindowClass.style;
  cls.cbClsExtra = params.WindowClass.cbClsExtra;
  cls.cbWndExtra = params.WindowClass.cbWndExtra;
  cls.hIcon = params.WindowClass.hIcon;
  cls.hCursor = params.WindowClass.hCursor;
  cls.hbrBackground = params.WindowClass.hbrBackground;
  cls.hInstance = inst;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = wideClassName.c_str();
  // Declared outside the branch so its buffer lives until RegisterClassW has run.
  WideString menuName;
  if (IS_INTRESOURCE(params.WindowClass.lpszMenuName)) {
    cls.lpszMenuName = reinterpret_cast<LPCWSTR>(params.WindowClass.lpszMenuName);
  } else {
    menuName = ToWide(params.WindowClass.lpszMenuName);
    cls.lpszMenuName = menuName.c_str();
  }
  if (!RegisterClassW(&cls)) RaiseLastOSError();
}

void CreateUnicodeHandle(TWinControl* control, const TCreateParams& params, const WideString& subClass, bool ideWindow) {
  // On an 8-bit platform the control gets an ordinary 8-bit window of its own class.
  if (!IsUnicodePlatform) {
    control->SetWindowHandle(CreateWindowExA(params.ExStyle, params.WinClassName, params.Caption.c_str(), params.Style,
                                             params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr,
                                             params.WindowClass.hInstance, params.Param));
    return;
  }
  WNDCLASSW sub;
  // Messages the control leaves to its default procedure go to the named system class's procedure
  // when that class exists, else to DefWindowProcW.
  if (!subClass.empty() && GetClassInfoW(params.WindowClass.hInstance, subClass.c_str(), &sub))
    control->DefWndProc = sub.lpfnWndProc;
  else control->DefWndProc = DefWindowProcW;
  WideString className;
  RegisterUnicodeWindowClass(params, className, ideWindow);
  UnicodeCreationControl = control;
  // The window is created without a caption; SubClassUnicodeControl gives it the wide caption
  // afterwards.
  HWND h = CreateWindowExW(params.ExStyle, className.c_str(), nullptr, params.Style, params.X, params.Y, params.Width,
                           params.Height, params.WndParent, nullptr, MainInstance(), params.Param);
  // Read straight after the call, before anything else can change the thread's last error.
  DWORD error = GetLastError();
  UnicodeCreationControl = nullptr;
  if (!h) RaiseLastOSError(error);
  control->SetWindowHandle(h);
  if (ideWindow) SetWindowLongPtrW(h, GWLP_WNDPROC, GetWindowLongPtrA(h, GWLP_WNDPROC));
  SubClassUnicodeControl(control, params.Caption, ideWindow);
}

namespace {
// Looks only in the pool; a control whose trap is not waiting there gets a new one, cleaned up and
// the exception passed on if its creation fails.
TWinControlTrap* FindOrMakeTrap(TWinControl* control) {
  for (TWinControlTrap* t : *trapPool)
    if (t->Control() == control) return t;
  auto* t = new TWinControlTrap();
  try {
    t->CreateTrap(control);
  } catch (...) {
    t->Destroy();
    delete t;
    throw;
  }
  t->AfterConstruction();
  return t;
}
}  // namespace

// Handles the window's first message, while the library's creation control still names the
// control; with none set the message goes to DefWindowProcW.
LRESULT __stdcall UnicodeInitWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  TWinControl* control = CreationControl();
  if (!control) return DefWindowProcW(wnd, msg, w, l);
  try {
    control->SetWindowHandle(wnd);
    TWinControlTrap* trap = FindOrMakeTrap(control);
    // Pooled so that SubClassUnicodeControl, right after creation, finds this same trap.
    if (std::find(trapPool->begin(), trapPool->end(), trap) == trapPool->end()) trapPool->push_back(trap);
    SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(trap->ControlMainProc()));
    // Child windows created with ID 0 get their own handle as ID.
    if ((GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD) && GetWindowLongW(wnd, GWL_ID) == 0)
      SetWindowLongPtrW(wnd, GWLP_ID, reinterpret_cast<LONG_PTR>(wnd));
    SetPropA(wnd, MAKEINTATOM(ucControlAtom), control);
    SetPropA(wnd, MAKEINTATOM(ucWindowAtom), control);
    // Cleared so later windows of the class are not bound to this control.
    CreationControl() = nullptr;
    return CallWindowProcW(trap->ControlMainProc(), wnd, msg, w, l);
  } catch (...) {
    CreationControl() = nullptr;
    // Exceptions cannot cross the system callback, so they are handled here and the message
    // answered with 0.
    HandleCallbackException();
    return 0;
  }
}

void SubClassUnicodeControl(TWinControl* control, const AnsiString& caption, bool ideWindow) {
  HWND wnd = control->WindowHandle();
  if (!IsWindowUnicode(wnd)) throw EUcInternalError("Internal Error: SubClassUnicodeControl.Control is not Unicode.");
  TWinControlTrap* trap = FindOrMakeTrap(control);
  // The pool holds only traps waiting for a window; once subclassing, the trap leaves it.
  trapPool->erase(std::remove(trapPool->begin(), trapPool->end(), trap), trapPool->end());
  trap->Subclass(wnd, caption);
  trap->IDEWindow = ideWindow;
}

LRESULT GetNotifyFormatAnswer(HWND asking) {
  // The window being created may ask before IsWindowUnicode can be relied on, so it is matched by
  // handle.
  if (IsUnicodePlatform &&
      (IsWindowUnicode(asking) || (UnicodeCreationControl && asking == UnicodeCreationControl->WindowHandle())))
    return NFR_UNICODE;
  return NFR_ANSI;
}

bool TakesWideMessages(HWND window) { return IsUnicodePlatform && IsWindowUnicode(window); }

LRESULT SendWindowMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return TakesWideMessages(window) ? SendMessageW(window, msg, wParam, lParam)
                                   : SendMessageA(window, msg, wParam, lParam);
}

LRESULT SendWindowTextMessage(HWND window, UINT msg, WPARAM wParam, const WideString& text) {
  if (TakesWideMessages(window)) return SendMessageW(window, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
  // The 8-bit temporary lives until the end of the full expression, so the pointer stays valid
  // during SendMessageA.
  return SendMessageA(window, msg, wParam, reinterpret_cast<LPARAM>(ToAnsi(text).c_str()));
}

// ---- the trap ----

IMPLEMENT_CLASS(TWinControlTrap)

void TWinControlTrap::CreateTrap(TWinControl* control) {
  TComponent::Create(nullptr);
  control_ = control;
  control->FreeNotification(this);
  // Three thunks: the control's MainWndProc, the trap's Win32Proc and its DefWin32Proc; Destroy
  // frees all three.
  controlMainProc_ = MakeObjectInstance(MakeEvent<&TWinControl::MainWndProc>(control));
  win32Proc_ = MakeObjectInstance(MakeEvent<&TWinControlTrap::Win32Proc>(this));
  defWin32Proc_ = MakeObjectInstance(MakeEvent<&TWinControlTrap::DefWin32Proc>(this));
}

void TWinControlTrap::Destroy() {
  if (trapPool) trapPool->erase(std::remove(trapPool->begin(), trapPool->end(), this), trapPool->end());
  FreeObjectInstance(controlMainProc_);
  FreeObjectInstance(win32Proc_);
  FreeObjectInstance(defWin32Proc_);
  TComponent::Destroy();
}

void TWinControlTrap::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op != opRemove || c != control_) return;
  control_ = nullptr;
  if (trapPool) trapPool->erase(std::remove(trapPool->begin(), trapPool->end(), this), trapPool->end());
  // While a Win32Proc call is still on the stack the trap only marks itself, and the outermost
  // call frees it when it returns.
  if (win32ProcLevel_ > 0) destroyPending_ = true;
  else Free(this);
}

void TWinControlTrap::Subclass(HWND window, const AnsiString& caption) {
  handle_ = window;
  prevWindowProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  prevDefWindowProc_ = control_->DefWndProc;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(win32Proc_));
  control_->DefWndProc = defWin32Proc_;
  // The control's WindowProc is replaced only when not already hooked, so prevWindowProcMethod_
  // never points back at the trap.
  if (!IsWindowProcHooked()) {
    prevWindowProcMethod_ = control_->WindowProc;
    control_->WindowProc = MakeEvent<&TWinControlTrap::WindowProc>(this);
  }
  // A caption given before the window existed reaches the window.
  WideString text = GetStoredWideText(control_, ToWide(caption));
  SetWindowTextWideOrAnsi(window, text.c_str());
}

bool TWinControlTrap::IsWindowProcHooked() {
  if (control_->WindowProc == MakeEvent<&TControl::WndProc>(static_cast<TControl*>(control_))) return false;
  if (control_->WindowProc == MakeEvent<&TWinControlTrap::WindowProc>(this)) return true;
  // Sends a test message through the control's current WindowProc; if some chain of hooks reaches
  // the trap's WindowProc, that sets foundNull_.
  testingForNull_ = true;
  foundNull_ = false;
  TMessage m;
  try {
    control_->WindowProc(m);
  } catch (...) {
    testingForNull_ = false;
    throw;
  }
  testingForNull_ = false;
  return foundNull_;
}

void TWinControlTrap::UnSubclass() {
  TWinControl* c = control_;
  if (!c) return;
  // Saves the window text as the stored wide text so the caption survives until the control's next
  // window; skipped while the control itself is being destroyed.
  if (!c->IsDestroying()) {
    int n = GetWindowTextLengthW(handle_);
    WideString text(n + 1, L'\0');
    n = GetWindowTextW(handle_, text.data(), n + 1);
    text.resize(std::max(n, 0));
    SetStoredWideText(c, text);
  }
  // Only put back while the trap's method is still installed; a later hook is left in place.
  if (c->WindowProc == MakeEvent<&TWinControlTrap::WindowProc>(this)) c->WindowProc = prevWindowProcMethod_;
  c->DefWndProc = prevDefWindowProc_;
  // Only while this trap's procedure is the window's: one that subclassed
  // the window later (a skinner) must still see it go, and the trap stays
  // in the chain, forwarding.
  RestoreWindowProc(handle_, win32Proc_, prevWindowProc_, true);
  // IDE windows' traps are freed once the running Win32Proc returns; others go back to the pool
  // for the control's next window.
  if (IDEWindow) destroyPending_ = true;
  else if (!c->IsDestroying() && std::find(trapPool->begin(), trapPool->end(), this) == trapPool->end())
    trapPool->push_back(this);
}

void TWinControlTrap::Win32Proc(TMessage& m) {
  if (libraryFinalized) {
    // Clearing the handle keeps the control from holding a window that is going away.
    if (control_ && (m.Msg == WM_DESTROY || m.Msg == WM_UC_DESTROYWINDOW)) control_->SetWindowHandle(nullptr);
    return;
  }
  ++win32ProcLevel_;
  // Recorded so WindowProc can tell messages from the system from those the library sends itself
  // through Perform.
  lastSystemMessage_ = m.Msg;
  try {
    m.Result = CallWindowProcW(prevWindowProc_, handle_, m.Msg, m.WParam, m.LParam);
  } catch (...) {
    --win32ProcLevel_;
    throw;
  }
  // A free deferred by Notification or UnSubclass happens only when the outermost call returns.
  if (--win32ProcLevel_ == 0 && destroyPending_) Free(this);
}

void TWinControlTrap::WindowProc(TMessage& m) {
  if (testingForNull_ && m.Msg == 0) foundNull_ = true;
  if (!control_->HandleAllocated()) return control_->WndProc(m);
  UINT fromSystem = lastSystemMessage_;
  // Consumed and reset, so messages the library sends while handling this one count as its own.
  lastSystemMessage_ = 0;
  if (m.Msg == CM_HINTSHOW) HandleWideHintShow(*reinterpret_cast<THintInfo*>(m.LParam));
  if (fromSystem == 0 && IsTextMessage(m.Msg)) {
    // The library itself asks for or sets the 8-bit text: the system
    // converts between it and the wide window text.
    m.Result = SendMessageA(handle_, m.Msg, m.WParam, m.LParam);
  } else {
    // Characters above 255 are packed before the library sees them; DefWin32Proc unpacks them
    // again.
    if (m.Msg == WM_CHAR) MakeWMCharMsgSafeForAnsi(m);
    prevWindowProcMethod_(m);
  }
  // Unsubclassing comes after the library has handled the message.
  if (m.Msg == WM_UC_DESTROYWINDOW) UnSubclass();
}

void TWinControlTrap::DefWin32Proc(TMessage& m) {
  switch (m.Msg) {
    // Answered here, without the default procedure, so common controls notify in UTF-16 when the
    // asking window is Unicode.
    case WM_NOTIFYFORMAT: m.Result = GetNotifyFormatAnswer(reinterpret_cast<HWND>(m.WParam)); return;
    case WM_CHAR: RestoreWMCharMsg(m); break;
    // Sent on as a wide WM_CHAR and not passed to the default procedure, so the character arrives
    // once through the usual path.
    case WM_IME_CHAR: m.Result = SendMessageW(handle_, WM_CHAR, m.WParam, m.LParam); return;
    case WM_DESTROY: UnSubclass(); break;
    // Only when WM_DESTROY did not come (a foreign parent that went with
    // its process): the trap lets go at the last message instead.
    case WM_NCDESTROY: UnSubclass(); break;
  }
  m.Result = CallWindowProcW(prevDefWindowProc_, handle_, m.Msg, m.WParam, m.LParam);
}

// ---- WM_CHAR ----

bool IsTextMessage(UINT msg) { return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH; }

void MakeWMCharMsgSafeForAnsi(TMessage& m) {
  // The upper half must be empty on entry, since it is used to hide the character.
  Assert(m.Msg == WM_CHAR && (m.WParam >> 16) == 0, "Assertion failed: WM_CHAR with an upper half");
  WPARAM c = m.WParam & 0xFFFF;
  // Example: 0x0416 becomes 0x041600FF; characters below 256 stay as they are.
  if (c >= 256) m.WParam = (c << 16) | 255;
}

WideChar RestoreWMCharMsg(TMessage& m) {
  Assert(m.Msg == WM_CHAR, "Assertion failed: not WM_CHAR");
  WideChar hidden = static_cast<WideChar>(m.WParam >> 16);
  // Example: 0x041600FF gives back 0x0416; with any other low word the upper half is dropped and
  // the hidden value still returned.
  if (hidden != 0 && (m.WParam & 0xFFFF) == 255) m.WParam = hidden;
  else m.WParam &= 0xFFFF;
  return hidden;
}

WideChar GetWideCharFromWMCharMsg(const TMessage& m) {
  WideChar upper = static_cast<WideChar>(m.WParam >> 16);
  WideChar c = static_cast<WideChar>(m.WParam & 0xFFFF);
  // Reads the character without changing the message, by the same packing rule.
  return c == 255 && upper != 0 ? upper : c;
}

void SetWMCharMsgChar(TMessage& m, WideChar c) {
  m.WParam = c;
  MakeWMCharMsgSafeForAnsi(m);
}

// ---- hints ----

void HandleWideHintShow(THintInfo& info) {
  if (!IsUnicodePlatform) return;
  // A plain hint window class is swapped for the wide one; other classes derived from it are kept.
  if (info.HintWindowClass == THintWindow::StaticClass()) info.HintWindowClass = TUcCustomHintWindow::StaticClass();
  if (info.HintWindowClass && info.HintWindowClass->InheritsFrom(TUcCustomHintWindow::StaticClass())) {
    // The hint data pointing at its own THintInfo is the mark IsWideHintInfo looks for.
    info.HintData = &info;
    info.HintStr = ToAnsi(GetWideShortHint(GetEffectiveWideHint(info.HintControl)));
  }
}

bool IsWideHintInfo(const void* data) {
  return data && static_cast<const THintInfo*>(data)->HintData == data;
}

WideString GetWideHintFromHintInfo(const THintInfo& info) {
  WideString hint = ToWide(info.HintStr);
  // An empty hint or one without a control is returned widened.
  if (hint.empty() || !info.HintControl) return hint;
  WideString shortHint = GetWideShortHint(GetEffectiveWideHint(info.HintControl));
  // While the 8-bit hint is still the 8-bit form of the control's short hint, the wide short hint
  // is shown; a hint changed elsewhere is shown widened.
  if (ToAnsi(shortHint) == info.HintStr) return shortHint;
  // The action's shortcut behind the hint, as the library put it.
  auto* action = Cast<TCustomAction>(info.HintControl->Action());
  if (Application->HintShortCuts && action && action->ShortCut() != scNone &&
      info.HintStr == Format("%s (%s)", {ToAnsi(shortHint), ShortCutToText(action->ShortCut())}))
    return WideFormat(L"%s (%s)", {shortHint, ShortCutToWideText(action->ShortCut())});
  return hint;
}

IMPLEMENT_CLASS(TUcCustomHintWindow)

void TUcCustomHintWindow::CreateWindowHandle(const TCreateParams& params) {
  if (!IsUnicodePlatform) return THintWindow::CreateWindowHandle(params);
  CreateUnicodeHandle(this, params, WideString(), false);
}

void TUcCustomHintWindow::ActivateHint(RECT rect, const AnsiString& hint) {
  // Keeps CM_TEXTCHANGED from resizing during activation; the earlier value is restored so nested
  // calls work.
  bool was = activating_;
  activating_ = true;
  try {
    THintWindow::ActivateHint(rect, hint);
  } catch (...) {
    activating_ = was;
    throw;
  }
  activating_ = was;
}

void TUcCustomHintWindow::ActivateHintData(RECT rect, const AnsiString& hint, void* data) {
  if (!IsUnicodePlatform || !IsWideHintInfo(data)) return THintWindow::ActivateHintData(rect, hint, data);
  bool wasBlocked = blockPaint_, wasActivating = activating_;
  // Painting waits while the library sets its 8-bit caption; the wide caption follows and a full
  // repaint is asked for.
  blockPaint_ = true;
  activating_ = true;
  try {
    THintWindow::ActivateHintData(rect, hint, data);
    SetCaption(GetWideHintFromHintInfo(*static_cast<THintInfo*>(data)));
  } catch (...) {
    blockPaint_ = wasBlocked;
    activating_ = wasActivating;
    throw;
  }
  blockPaint_ = wasBlocked;
  activating_ = wasActivating;
  if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, TRUE);
}

RECT TUcCustomHintWindow::CalcHintRect(int maxWidth, const AnsiString& hint, void* data) {
  if (!IsUnicodePlatform || !IsWideHintInfo(data)) return THintWindow::CalcHintRect(maxWidth, hint, data);
  // Measures the wrapped wide text within maxWidth, then adds 6 pixels of width and 2 of height.
  // Example: text measuring 120 by 15 gives {0, 0, 126, 17}.
  RECT r{0, 0, maxWidth, 0};
  WideString text = GetWideHintFromHintInfo(*static_cast<THintInfo*>(data));
  Canvas()->RequiredState({csHandleValid, csFontValid});
  DrawTextWideOrAnsi(Canvas()->Handle(), text.c_str(), -1, &r,
                     DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlagsReadingOnly());
  r.right += 6;
  r.bottom += 2;
  return r;
}

void TUcCustomHintWindow::Paint() {
  if (!IsUnicodePlatform) return THintWindow::Paint();
  if (blockPaint_) return;
  RECT r = ClientRect();
  r.left += 2;
  r.top += 2;
  // Uses the screen's hint font colour, or clInfoText when there is no Screen.
  Canvas()->Font()->SetColor(Screen ? Screen->HintFont()->Color() : clInfoText);
  Canvas()->RequiredState({csHandleValid, csFontValid});
  SetBkMode(Canvas()->Handle(), TRANSPARENT);
  WideString text = Caption();
  DrawTextWideOrAnsi(Canvas()->Handle(), text.c_str(), -1, &r,
                     DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlagsReadingOnly());
}

void TUcCustomHintWindow::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED && IsUnicodePlatform) {
    // Outside activation the window is sized to the wide caption plus 6 pixels each way.
    if (activating_) return;
    WideString text = Caption();
    SetWidth(WideCanvasTextWidth(*Canvas(), text) + 6);
    SetHeight(WideCanvasTextHeight(*Canvas(), text) + 6);
    return;
  }
  THintWindow::Dispatch(m);
}

// ---- start-up and shut-down ----

void InitializeUcControls() {
  // Order matters: the message, the lists and the atoms must exist before any control makes a
  // Unicode window; a failed atom raises.
  WM_UC_DESTROYWINDOW = RegisterWindowMessageA("UcControls.DestroyWindow");
  componentHelperList = new std::vector<TWideComponentHelper*>();
  trapPool = new std::vector<TWinControlTrap*>();
  ucWindowAtom = GlobalAddAtomA(WindowAtomString().c_str());
  ucControlAtom = GlobalAddAtomA(ControlAtomString().c_str());
  if (!ucWindowAtom || !ucControlAtom) RaiseLastOSError();
  // Reset so the library can be initialized again after finalization.
  libraryFinalized = false;
  RegisterClasses({TUcCustomHintWindow::StaticClass()});
}

void FinalizeUcControls() {
  if (ucWindowAtom) GlobalDeleteAtom(ucWindowAtom);
  if (ucControlAtom) GlobalDeleteAtom(ucControlAtom);
  ucWindowAtom = ucControlAtom = 0;
  if (componentHelperList) {
    while (!componentHelperList->empty()) Free(componentHelperList->back());
    delete componentHelperList;
    componentHelperList = nullptr;
  }
  // The pool does not own its traps, so only the vector is deleted.
  delete trapPool;
  trapPool = nullptr;
  libraryFinalized = true;
}
