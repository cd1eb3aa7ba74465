/*
 * Gives forms Unicode window handles with UTF-16 captions and hints, and keeps a global
 * application object holding a wide title and hint beside the library's 8-bit ones.
 * InitializeUcForms creates that object and, on the Unicode platform, a per-thread message hook.
 * The hook sends wide characters to Unicode windows itself and hands the 8-bit loop a WM_NULL in
 * their place. The application object hooks the main window so that a title set before the window
 * existed is applied, and so that a hint action carrying its hint is run with the wide text. Its
 * hint is kept in step by TUcForm::UpdateActions or, for other main forms, by a zero-size idle
 * control.
 */
#include "UcForms.h"

#include "UcMenus.h"

#include "UcPropertyFilers.h"

// Created by InitializeUcForms and set to null by FinalizeUcForms; the message hook does nothing
// while it is null.
TUcApplication* UnicodeApplication = nullptr;

namespace {
// The thread's WH_GETMESSAGE hook; stays null off the Unicode platform, so FinalizeUcForms then
// has nothing to remove.
HHOOK messageHook = nullptr;

// The 8-bit form that a wide text is compared against, to tell whether the library's 8-bit hint
// still stems from the wide one.
AnsiString ToAnsi(const WideString& s) { return WideStringToAnsi(s); }
}  // namespace

// ---- TUcForm ----

BEGIN_PUBLISHED(TUcForm)
  PUBLISH_STORED(Caption, &TUcForm::Caption, &TUcForm::SetCaption, &TUcForm::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcForm::Hint, &TUcForm::SetHint, &TUcForm::IsHintStored)
END_PUBLISHED

void TUcForm::Create(TComponent* owner) { CreateFromResources(owner, TUcForm::StaticClass()); }

void TUcForm::DefineProperties(TFiler& filer) {
  TForm::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcForm::CreateWindowHandle(const TCreateParams& params) {
  // Off the Unicode platform the window is the library's 8-bit one. On it, MDI children go through
  // CreateMDIChildHandle and every other form through CreateUnicodeHandle.
  if (!IsUnicodePlatform) {
    TForm::CreateWindowHandle(params);
  } else if (FormStyle() == fsMDIChild) {
    CreateMDIChildHandle(params);
  } else {
    // Layered without its attributes, a window would not show.
    TCreateParams copy = params;
    copy.ExStyle &= ~WS_EX_LAYERED;
    CreateUnicodeHandle(this, copy, WideString(), false);
    // The flag records which path made the current handle, so a form re-created outside the MDI
    // path no longer counts as an MDI child.
    SetFormStateFlag(fsCreatedMDIChild, false);
  }
  // The attributes go onto the new window.
  if (AlphaBlend()) {
    // Switching off and on again reapplies the setting to the handle just made, whose layered bit
    // was stripped above.
    SetAlphaBlend(false);
    SetAlphaBlend(true);
  } else if (TransparentColor()) {
    SetTransparentColor(false);
    SetTransparentColor(true);
  }
}

// Registers a Unicode class and makes the child in the active MDI client with CreateMDIWindowW;
// the caption goes to the subclassing step, not to creation. Default handling of the form is
// routed to DefMDIChildProcW, and a refused creation raises the last OS error.
void TUcForm::CreateMDIChildHandle(const TCreateParams& params) {
  HWND client = ActiveMDIClient();
  WideString className;
  RegisterUnicodeWindowClass(params, className, false);
  DefWndProc = DefMDIChildProcW;
  HWND h = CreateMDIWindowW(className.c_str(), nullptr, params.Style, params.X, params.Y, params.Width, params.Height,
                            client, MainInstance(), reinterpret_cast<LPARAM>(params.Param));
  if (!h) RaiseLastOSError();
  SetWindowHandle(h);
  SubClassUnicodeControl(this, params.Caption, false);
  SetFormStateFlag(fsCreatedMDIChild, true);
}

void TUcForm::DefaultHandler(TMessage& m) {
  // Only an MDI frame (one with a client window) that already has a handle takes the wide path;
  // everything else keeps the library's default handling.
  if (!IsUnicodePlatform || !ClientHandle() || !HandleAllocated()) return TForm::DefaultHandler(m);
  if (m.Msg == WM_SIZE) m.Result = DefWindowProcW(WindowHandle(), m.Msg, m.WParam, m.LParam);
  else m.Result = DefFrameProcW(WindowHandle(), ClientHandle(), m.Msg, m.WParam, m.LParam);
  // The frame's default handling passes by the trap's, which would have
  // let the window go.
  if (m.Msg == WM_DESTROY) Perform(WM_UC_DESTROYWINDOW);
}

TDockManager* TUcForm::CreateDockManager() {
  // The handle is forced only when a dock manager is about to be made: none exists yet, the form
  // is a dock site and uses one.
  if (!DockManager() && DockSite() && UseDockManager()) HandleNeeded();
  return TForm::CreateDockManager();
}

void TUcForm::DestroyWindowHandle() {
  if (IsUnicodePlatform && HandleAllocated()) {
    // Bound late: the import library does not carry the flat scroll bars.
    using Uninitialize = HRESULT(WINAPI*)(HWND);
    // Looked up once, on the first destruction, and reused; when the export is not found nothing
    // is called.
    static const auto uninitialize = reinterpret_cast<Uninitialize>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("comctl32.dll"), "UninitializeFlatSB")));
    if (uninitialize) uninitialize(WindowHandle());
  }
  TForm::DestroyWindowHandle();
}

void TUcForm::UpdateActions() {
  TForm::UpdateActions();
  // The check matters after FinalizeUcForms has freed and cleared the application object.
  if (UnicodeApplication) UnicodeApplication->SyncHint();
}

void TUcForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Replaced outright, so the inherited menu-select handling never runs; the other two cases run
    // it first and then update the menus.
    case WM_MENUSELECT: return WMMenuSelect(m);  // the library's would set the 8-bit hint
    case CM_BIDIMODECHANGED:
      TForm::Dispatch(m);
      for (int i = 0; i < ComponentCount(); ++i)
        if (auto* menu = Cast<TMenu>(Components(i))) UpdateMiddleEastMainMenu(menu);
      return;
    case WM_WINDOWPOSCHANGING:
      TForm::Dispatch(m);
      UpdateMiddleEastMainMenu(Menu());
      return;
    default: TForm::Dispatch(m);
  }
}

void TUcForm::WMMenuSelect(TMessage& m) {
  if (!Menu()) return;
  TMenuItem* item = Menu()->ItemOfMenuSelect(m);
  // A selection that matches no item clears the wide hint.
  UnicodeApplication->SetHint(item ? GetWideLongHint(GetMenuItemWideHint(item)) : WideString());
}

void TUcForm::ActionChange(TObject* sender, bool checkDefaults) {
  // The wide caption and hint follow the action before the inherited 8-bit update runs.
  ApplyWideActionChange(this, sender, checkDefaults);
  TForm::ActionChange(sender, checkDefaults);
}

TClass TUcForm::GetActionLinkClass() const {
  return GetWideActionLinkClass(const_cast<TUcForm*>(this), TForm::GetActionLinkClass());
}

bool IsWideCharAccel(Word charCode, const WideString& caption) {
  return WideSameText(WideString(1, KeyboardCharToWide(charCode)), WideHotKey(caption));
}

// ---- the idle-event control ----

IMPLEMENT_CLASS(TUcAppIdleEventControl)

void TUcAppIdleEventControl::Create(TComponent* owner) {
  TControl::Create(owner);
  SetParentFont(false);
  SetParent(Application->MainForm());
  SetBounds(0, 0, 0, 0);
  // Visible but of zero size: it takes no room on the form while its action's OnUpdate, like
  // OnExecute, calls Sync.
  SetVisible(true);
  TUcAction* action = New<TUcAction>(this);
  action->SetOnExecute(MakeEvent<&TUcAppIdleEventControl::Sync>(this));
  action->OnUpdate = MakeEvent<&TUcAppIdleEventControl::Sync>(this);
  SetAction(action);
  // Registered so that TUcApplication::Destroy frees it.
  if (UnicodeApplication) UnicodeApplication->idleEventControl_ = this;
}

void TUcAppIdleEventControl::Destroy() {
  // Cleared only when it still points here, so the application never frees a control that is
  // already gone.
  if (UnicodeApplication && UnicodeApplication->idleEventControl_ == this) UnicodeApplication->idleEventControl_ = nullptr;
  TControl::Destroy();
}

void TUcAppIdleEventControl::Sync(TObject*) {
  if (UnicodeApplication) UnicodeApplication->SyncHint();
}

// ---- TUcApplication ----

IMPLEMENT_CLASS(TUcApplication)

void TUcApplication::Create(TComponent* owner) {
  TComponent::Create(owner);
  Application->HookMainWindow(MakeEvent<&TUcApplication::MainWindowHook>(this));
}

void TUcApplication::Destroy() {
  FreeAndNil(idleEventControl_);
  // Unhooked with an event built the same way as in Create; skipped when the library's application
  // is already gone.
  if (Application) Application->UnhookMainWindow(MakeEvent<&TUcApplication::MainWindowHook>(this));
  TComponent::Destroy();
}

WideString TUcApplication::Title() {
  HWND h = Application->Handle();
  if (h && IsUnicodePlatform) {
    // Reads straight from the default procedure. Example: a 5-character title gets a 6-character
    // buffer, WM_GETTEXT copies 5, and the string is cut to 5; a negative result is clamped to
    // empty.
    auto n = static_cast<int>(DefWindowProcW(h, WM_GETTEXTLENGTH, 0, 0));
    WideString s(n + 1, L'\0');
    n = static_cast<int>(DefWindowProcW(h, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(s.data())));
    s.resize(std::max(n, 0));
    return s;
  }
  return GetWideTextWithAnsiTwin(pendingTitle_, Application->Title());
}

void TUcApplication::SetTitle(const WideString& value) {
  HWND h = Application->Handle();
  if (h && IsUnicodePlatform) {
    // Writes when the text differs or a pending title still waits, and drops the pending one so
    // MainWindowHook won't apply it again.
    if (value != Title() || !pendingTitle_.empty()) {
      DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
      pendingTitle_.clear();
    }
    return;
  }
  SetWideTextWithAnsiTwin(value, pendingTitle_, Application->Title(),
                          [](const AnsiString& s) { Application->SetTitle(s); });
}

void TUcApplication::SyncHint() {
  TControl* under = FindDragTarget(MouseCursorPos(), true);
  WideString longHint = under ? GetWideLongHint(GetEffectiveWideHint(under)) : WideString();
  // Takes the wide long hint only when the 8-bit hint equals its 8-bit form, that is when the
  // 8-bit hint came from that control; otherwise hint_ keeps its value.
  if (Application->Hint() == ToAnsi(longHint)) hint_ = longHint;
}

WideString TUcApplication::Hint() {
  SyncHint();
  return GetWideTextWithAnsiTwin(hint_, Application->Hint());
}

void TUcApplication::SetHint(const WideString& value) {
  SetWideTextWithAnsiTwin(value, hint_, Application->Hint(), [](const AnsiString& s) { Application->SetHint(s); });
}

void TUcApplication::MainWindowHook(TMessage& m, bool& handled) {
  if (m.Msg == WM_CREATE && !pendingTitle_.empty()) {
    // Copied, since SetTitle writes pendingTitle_ while it reads its argument.
    WideString title = pendingTitle_;
    SetTitle(title);
    pendingTitle_.clear();
    return;
  }
  if (m.Msg != CM_ACTIONEXECUTE) return;
  auto* action = reinterpret_cast<TBasicAction*>(m.LParam);
  // Only the exact THintAction class, not a descendant, and only while its 8-bit hint equals the
  // 8-bit form of hint_.
  if (!action || action->ClassType() != THintAction::StaticClass()) return;
  if (static_cast<THintAction*>(action)->Hint() != ToAnsi(hint_)) return;
  // Result is set before the wide action runs; handled is set only after it has run without
  // raising.
  m.Result = 1;
  TUcHintAction* wide = New<TUcHintAction>(this);
  try {
    wide->SetWideHint(hint_);
    wide->Execute();
  } catch (...) {
    Free(wide);
    throw;
  }
  Free(wide);
  handled = true;
}

// ---- the message hook ----

bool ProcessMessageHook(MSG& msg) {
  if (!Application) return false;
  // Runs once, on the first message after a main form exists; a TUcForm main form syncs the hint
  // itself in UpdateActions.
  if (!UnicodeApplication->mainFormSeen_ && Application->MainForm()) {
    UnicodeApplication->mainFormSeen_ = true;
    if (!Is<TUcForm>(Application->MainForm())) New<TUcAppIdleEventControl>(Application->MainForm());
  }
  HWND dialog = Application->DialogHandle();
  // Only characters with codes of 256 and above aimed at a Unicode window, and never while an
  // 8-bit dialog is active. For example 0x41 stays with the 8-bit loop and 0x3B1 is taken over.
  if (msg.message != WM_CHAR || msg.wParam < 256 || !IsWindowUnicode(msg.hwnd) || (dialog && !IsWindowUnicode(dialog)))
    return false;
  bool handled = false;
  if (Application->OnMessage) Application->OnMessage(msg, handled);
  // Mirrors the library's own loop: OnMessage first, the hint cancelled, then dialog handling
  // before the wide dispatch.
  Application->CancelHint();
  if (!handled && !(dialog && (IsWindowUnicode(dialog) ? IsDialogMessageW(dialog, &msg) : IsDialogMessageA(dialog, &msg))))
    DispatchMessageW(&msg);
  return true;
}

namespace {
LRESULT __stdcall GetMessageHook(int code, WPARAM w, LPARAM l) {
  // Only messages being removed, so a message that is merely peeked at is not handled twice; the
  // hook chain is always called.
  if (code >= 0 && w == PM_REMOVE && UnicodeApplication) {
    auto* msg = reinterpret_cast<MSG*>(l);
    // Taken over: the 8-bit loop receives a message that does nothing.
    if (GuardCallback([&] { return ProcessMessageHook(*msg); }, false)) msg->message = WM_NULL;
  }
  return CallNextHookEx(messageHook, code, w, l);
}
}  // namespace

void InitializeUcForms() {
  RegisterClasses({TUcForm::StaticClass(), TUcAppIdleEventControl::StaticClass()});
  // Created before the hook is set, so the hook finds the object from its first message.
  UnicodeApplication = New<TUcApplication>(nullptr);
  if (IsUnicodePlatform) {
    messageHook = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId());
    if (!messageHook) RaiseLastOSError();
  }
}

void FinalizeUcForms() {
  // The hook goes first; FreeAndNil then leaves the pointer null, which the hook also checks.
  if (messageHook) UnhookWindowsHookEx(messageHook);
  messageHook = nullptr;
  FreeAndNil(UnicodeApplication);
}
