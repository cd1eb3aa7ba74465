// Forms, the application object, the screen and hint windows.
#pragma once

#include "Controls.h"

// Declares the form, the application object, the hint window and the screen that make up the
// windowing layer above TWinControl. TApplication::CreateForm makes a form owned by the
// application and hands it to FormCreated. NewForm makes a form without a description, in two
// steps: CreateNew, then AfterConstruction. TScreen keeps the list of forms, and only TCustomForm,
// as its friend, adds or removes entries. TCustomForm and TApplication are friends of each other,
// so each reaches the other's private state. The global Application and Screen pointers and
// HintWindowClass are shared by every form.
class TMainMenu;

// TBorderIcons is a set over these values; a new form starts with every icon but biHelp (see
// borderIcons_).
DECLARE_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
using TBorderIcons = TSet<TBorderIcon>;
DECLARE_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
DECLARE_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
             poMainFormCenter, poOwnerFormCenter)
DECLARE_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
DECLARE_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)

enum TFormStateE : std::uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateE>;

using TModalResult = int;
// The modal results reuse the Windows dialog command IDs, so mrOk equals IDOK and a MessageBox
// return value compares with them directly; mrNone, 0, is the starting value of modalResult_.
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

using TCloseEvent = TEvent<TObject*, TCloseAction&>;

// ---- forms ----

class TCustomForm : public TWinControl {
  DECLARE_CLASS(TCustomForm, TWinControl)
 public:
  // Reads the form's description from the program's resources.
  void Create(TComponent* owner) override;
  // A form without a description.
  virtual void CreateNew(TComponent* owner);
  // NewForm calls this only after CreateNew returned without throwing, so it can rely on a fully
  // created form.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Destroy() override;

  TFormState FormState() const { return formState_; }
  void SetFormStateFlag(TFormStateE f, bool on);
  bool OldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool v) { oldCreateOrder_ = v; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons v);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState v);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  TIcon* Icon() const { return icon_; }
  // Copies the given icon into the form's own TIcon through Assign, and a TIcon source gets its
  // own CopyIcon duplicate, so the caller keeps its icon; icon_ starts null, so it must have been
  // made before this is called.
  void SetIcon(TIcon* i) { icon_->Assign(i); }
  // The menu bar; its menu messages go to it.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // The MDI client window of an fsMDIForm form (its MDI children live in
  // it); null for other forms.
  HWND ClientHandle() const { return clientHandle_; }

  // A layered window: translucent by AlphaBlendValue, and/or with the
  // pixels of TransparentColorValue see-through. Applied to the window at
  // once and whenever it is made.
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool v);
  Byte AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(Byte v);
  bool TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(bool v);
  TColor TransparentColorValue() const { return transparentColorValue_; }
  void SetTransparentColorValue(TColor v);

  RECT GetClientRect() override;
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  void SetVisible(bool v) override;

  void Show();
  void Hide();
  void Close();
  virtual bool CloseQuery();
  void Release();
  int ShowModal();
  // modalResult_ starts at mrNone; SetModalResult only stores the value.
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  bool Active() const { return active_; }

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);
  void FocusControl(TWinControl* c);
  void DefocusControl(TWinControl* c, bool removing);
  bool SetFocusedControl(TWinControl* c);
  void SetFocus() override;
  bool CanFocus() const override;

  // Run in idle time for visible forms: the controls update their actions.
  virtual void UpdateActions();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void Dispatch(TMessage& m) override;
  void DefaultHandler(TMessage& m) override;
  void CreateParams(TCreateParams& params) override;
  // The MDI client takes the client area the aligned controls leave.
  void AlignControls(TControl* control, RECT* rect = nullptr) override;

 protected:
  // Makes the form and reads the descriptions of its class and its
  // ancestors below RootAncestor; "Resource %s not found" when none.
  void CreateFromResources(TComponent* owner, TClass rootAncestor);
  void CreateWnd() override;
  // An MDI child's window is made by the MDI client of the main form.
  void CreateWindowHandle(const TCreateParams& params) override;
  void DestroyWindowHandle() override;
  void Loaded() override;
  void Notification(TComponent* c, TOperation op) override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void Activate();
  virtual void Deactivate();
  void CloseModal();

 private:
  void CMShowingChanged(TMessage& m);
  void CMDialogKey(TMessage& m);
  void CMRelease(TMessage& m);
  void WMClose(TMessage& m);
  void WMActivate(TMessage& m);
  void WMQueryEndSession(TMessage& m);
  void WMGetIcon(TMessage& m);
  void SetActive(bool v);
  void SetWindowFocus();
  RECT FrameSize() const;
  void SetLayeredAttribs();
  // TApplication reads and writes the private state below; in turn TCustomForm is a friend of
  // TApplication and TScreen.
  friend class TApplication;

  TFormState formState_;
  bool oldCreateOrder_ = false;
  TFormBorderStyle borderStyle_ = bsSizeable;
  // Every border icon but biHelp is on by default.
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  TIcon* icon_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool active_ = false;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  // -1 means no width or height is pending.
  int clientWidth_ = -1, clientHeight_ = -1;  // set before the window exists
  HWND clientHandle_ = nullptr;
  bool alphaBlend_ = false;
  // 255 is fully opaque and 0 fully transparent, once AlphaBlend is on.
  Byte alphaBlendValue_ = 255;
  bool transparentColor_ = false;
  TColor transparentColorValue_ = clBlack;
};

// The MDI client of the application's main form, where MDI children are
// made; EInvalidOperation when the main form is no MDI form.
HWND ActiveMDIClient();

// TForm adds no members of its own.
class TForm : public TCustomForm {
  DECLARE_CLASS(TForm, TCustomForm)
};

// Makes a form without a description (CreateNew), then AfterConstruction.
template <class T> T* NewForm(TComponent* owner) {
  // Allocated with plain new; the caller owns the form on return.
  T* f = new T();
  try {
    // If CreateNew throws, Destroy undoes what it did, the object is deleted and the exception is
    // rethrown, so no half-made form is left and AfterConstruction never runs.
    f->CreateNew(owner);
  } catch (...) {
    f->Destroy();
    delete f;
    throw;
  }
  f->AfterConstruction();
  return f;
}

// ---- hint window ----

class THintWindow : public TCustomControl {
  DECLARE_CLASS(THintWindow, TCustomControl)
 public:
  void Create(TComponent* owner) override;
  void CreateParams(TCreateParams& params) override;
  virtual void ActivateHint(RECT rect, const AnsiString& hint);
  virtual void ActivateHintData(RECT rect, const AnsiString& hint, void* data);
  virtual RECT CalcHintRect(int maxWidth, const AnsiString& hint, void* data);
  // Only the window handle goes; the hint window object stays.
  void ReleaseHandle() { DestroyHandle(); }
  void Dispatch(TMessage& m) override;

 protected:
  void Paint() override;
  bool activating_ = false;
};

// The hint-window class the application makes (a metaclass).
extern TClass HintWindowClass;

// ---- application ----

using TWindowHook = TEvent<TMessage&, bool&>;
using TMessageEvent = TEvent<MSG&, bool&>;
using TExceptionEvent = TEvent<TObject*, const Exception&>;
using TIdleEvent = TEvent<TObject*, bool&>;

class TApplication : public TComponent {
  DECLARE_CLASS(TApplication, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  HWND Handle() const { return handle_; }
  void Initialize() {}
  // Makes a form owned by the application; the first becomes the main form.
  template <class T> void CreateForm(T*& reference) {
    // reference is set before FormCreated runs, so the caller's variable already points at the
    // form while FormCreated works with it.
    reference = New<T>(this);
    FormCreated(reference);
  }
  void Run();
  void ProcessMessages();
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }

  void HandleException(const std::exception_ptr& e);
  void ShowException(const Exception& e);
  int MessageBox(const char* text, const char* caption, UINT flags);

  void HookMainWindow(TWindowHook hook);
  void UnhookMainWindow(TWindowHook hook);

  AnsiString Title() const;
  void SetTitle(const AnsiString& title);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& hint);
  TIcon* Icon() const { return icon_; }
  TCustomForm* MainForm() const { return mainForm_; }
  HWND DialogHandle() const { return dialogHandle_; }
  void SetDialogHandle(HWND h) { dialogHandle_ = h; }
  HWND ActiveFormHandle() const;
  void Restore();
  void Minimize();
  void BringToFront();
  bool ShowMainForm = true;
  bool MainFormOnTaskBar = true;
  // modalLevel_ counts nested modal loops; each ModalStarted needs one ModalFinished to bring the
  // count back, and nothing clamps it.
  int ModalLevel() const { return modalLevel_; }
  void ModalStarted() { ++modalLevel_; }
  void ModalFinished() { --modalLevel_; }

  // Hints.
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  int HintPause = 500;
  int HintHidePause = 2500;
  int HintShortPause = 50;
  TColor HintColor = clInfoBk;
  bool HintShortCuts = true;
  void CancelHint();
  void ActivateHint(POINT cursorPos);
  void HintMouseMessage(TControl* control, TMessage& m);
  TControl* HintControl() const { return hintControl_; }
  THintWindow* HintWindow() const { return hintWindow_; }
  void ControlDestroyed(TControl* c);

  TMessageEvent OnMessage;
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;

 private:
  void WndProc(TMessage& m);
  bool ProcessMessage(MSG& msg);
  bool IsKeyMsg(MSG& msg);
  bool IsHintMsg(MSG& msg);
  bool IsDlgMsg(MSG& msg);
  void Idle(const MSG& msg);
  void FormCreated(TCustomForm* form);
  // hintTimerHides_ records whether the running timer hides the hint rather than showing it.
  void StartHintTimer(int ms, bool hide);
  void StopHintTimer();
  TControl* GetHintControl(TControl* c) const;
  friend class TCustomForm;

  HWND handle_ = nullptr;
  WNDPROC objectInstance_ = nullptr;
  std::vector<TWindowHook> hooks_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  AnsiString pendingTitle_;
  AnsiString hint_;
  TIcon* icon_ = nullptr;
  HWND dialogHandle_ = nullptr;
  int modalLevel_ = 0;
  TControl* mouseControl_ = nullptr;
  TControl* hintControl_ = nullptr;
  THintWindow* hintWindow_ = nullptr;
  bool showHint_ = true;
  bool hintActive_ = false;
  bool hintTimerHides_ = false;
  RECT hintCursorRect_{};
};

extern TApplication* Application;

// ---- screen ----

class TScreen : public TComponent {
  DECLARE_CLASS(TScreen, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  // CustomFormCount and CustomForms mirror FormCount and Forms, and DataModuleCount is always 0:
  // only forms are tracked.
  int FormCount() const { return static_cast<int>(forms_.size()); }
  // at() throws std::out_of_range for any index outside 0..FormCount()-1.
  TCustomForm* Forms(int i) const { return forms_.at(i); }
  int CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(int i) const { return Forms(i); }
  int DataModuleCount() const { return 0; }
  TCustomForm* ActiveForm() const { return activeForm_; }
  TCustomForm* ActiveCustomForm() const { return activeForm_; }
  TWinControl* ActiveControl() const { return activeControl_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);
  // Width and Height are those of the primary display, read from GetSystemMetrics on each call.
  int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
  int PixelsPerInch() const;
  TFont* HintFont() const { return hintFont_; }
  TFont* MenuFont() const { return menuFont_; }

 private:
  friend class TCustomForm;
  // Only TCustomForm, a friend, adds and removes entries of forms_.
  void AddForm(TCustomForm* f);
  void RemoveForm(TCustomForm* f);
  std::vector<TCustomForm*> forms_;
  TCustomForm* activeForm_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TCursor cursor_ = crDefault;
  TFont* hintFont_ = nullptr;
  TFont* menuFont_ = nullptr;
};

extern TScreen* Screen;

// Disables the thread's other visible top-level windows for a modal
// loop; the list enables them again.
std::vector<HWND> DisableTaskWindows(HWND activeWindow);
void EnableTaskWindows(const std::vector<HWND>& list);

void InitializeForms();
void FinalizeForms();
