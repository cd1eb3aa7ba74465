/*
 * Runs the windowed side of the program on Win32: forms, the hint window, the application object
 * and the screen object. InitializeForms creates the global Application and Screen; each form adds
 * itself to Screen when made and removes itself when destroyed, and may read its description
 * through CreateFromResources. Application::Run pumps messages through HandleMessage and
 * ProcessMessage, which filter hint, key and dialog traffic and fall back to Idle, where mouse
 * enter and leave, actions and thread synchronisation are handled. Hints run on a timer on the
 * application window, and ShowModal runs a nested message loop with the thread's other windows
 * disabled. Forms and the application share Screen's active form and active control and the
 * application's main form, and each side clears the other's pointers when a form or control goes
 * away.
 */
#include "Forms.h"

#include "ActnList.h"
#include "Menus.h"

#include <algorithm>

// Created by InitializeForms and freed by FinalizeForms; most uses here test it for null first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TClass HintWindowClass = nullptr;

namespace {
// Id of the one timer on the application window; WndProc treats WM_TIMER with this id as the hint
// show-or-hide tick.
const UINT kHintTimer = 1;
}

// ---- task windows ----

std::vector<HWND> DisableTaskWindows(HWND activeWindow) {
  // Disables each visible, enabled top-level window of the calling thread except activeWindow, and
  // returns exactly those windows so EnableTaskWindows can undo only what was done here. Windows
  // that were already disabled are not listed, so they stay disabled afterwards.
  std::vector<HWND> list;
  // The callback is a captureless lambda, so it gets the output list and the excluded window
  // through the LPARAM rather than through captures.
  struct Ctx {
    std::vector<HWND>* list;
    HWND active;
  } ctx{&list, activeWindow};
  // The lambda is declared stdcall so that it converts to the function pointer type
  // EnumThreadWindows expects.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
        auto* c = reinterpret_cast<Ctx*>(p);
        if (w != c->active && IsWindowVisible(w) && IsWindowEnabled(w)) {
          c->list->push_back(w);
          EnableWindow(w, FALSE);
        }
        // TRUE keeps the enumeration going over every window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return list;
}

// Windows destroyed in the meantime fail IsWindow and are skipped.
void EnableTaskWindows(const std::vector<HWND>& list) {
  for (HWND w : list)
    if (IsWindow(w)) EnableWindow(w, TRUE);
}

// ---- TCustomForm ----

BEGIN_PUBLISHED(TCustomForm)
  PUBLISH(Caption, &TCustomForm::Caption, &TCustomForm::SetCaption)
  PUBLISH(ClientWidth, &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
  PUBLISH(ClientHeight, &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
  PUBLISH(Visible, &TCustomForm::Visible, &TCustomForm::SetVisible)
  PUBLISH(BorderStyle, &TCustomForm::borderStyle_, &TCustomForm::SetBorderStyle)
  PUBLISH(BorderIcons, &TCustomForm::borderIcons_, &TCustomForm::SetBorderIcons)
  PUBLISH(FormStyle, &TCustomForm::formStyle_, &TCustomForm::SetFormStyle)
  PUBLISH(Position, &TCustomForm::position_, &TCustomForm::SetPosition)
  PUBLISH(WindowState, &TCustomForm::WindowState, &TCustomForm::SetWindowState)
  PUBLISH(KeyPreview, &TCustomForm::keyPreview_, &TCustomForm::SetKeyPreview)
  PUBLISH(OldCreateOrder, &TCustomForm::oldCreateOrder_, &TCustomForm::SetOldCreateOrder)
  PUBLISH(Icon, &TCustomForm::icon_, &TCustomForm::SetIcon)
  PUBLISH(Menu, &TCustomForm::menu_, &TCustomForm::SetMenu)
  PUBLISH(ActiveControl, &TCustomForm::activeControl_, &TCustomForm::SetActiveControl)
  PUBLISH(AlphaBlend, &TCustomForm::alphaBlend_, &TCustomForm::SetAlphaBlend)
  PUBLISH(AlphaBlendValue, &TCustomForm::alphaBlendValue_, &TCustomForm::SetAlphaBlendValue)
  PUBLISH(TransparentColor, &TCustomForm::transparentColor_, &TCustomForm::SetTransparentColor)
  PUBLISH(TransparentColorValue, &TCustomForm::transparentColorValue_, &TCustomForm::SetTransparentColorValue)
  PUBLISH(UseDockManager, &TCustomForm::UseDockManager, &TCustomForm::SetUseDockManager)
  PUBLISH(DockSite, &TCustomForm::DockSite, &TCustomForm::SetDockSite)
  PUBLISH(OnCreate, &TCustomForm::OnCreate, &TCustomForm::OnCreate)
  PUBLISH(OnDestroy, &TCustomForm::OnDestroy, &TCustomForm::OnDestroy)
  PUBLISH(OnShow, &TCustomForm::OnShow, &TCustomForm::OnShow)
  PUBLISH(OnHide, &TCustomForm::OnHide, &TCustomForm::OnHide)
  PUBLISH(OnActivate, &TCustomForm::OnActivate, &TCustomForm::OnActivate)
  PUBLISH(OnDeactivate, &TCustomForm::OnDeactivate, &TCustomForm::OnDeactivate)
  PUBLISH(OnClose, &TCustomForm::OnClose, &TCustomForm::OnClose)
  PUBLISH(OnCloseQuery, &TCustomForm::OnCloseQuery, &TCustomForm::OnCloseQuery)
END_PUBLISHED

void TCustomForm::CreateNew(TComponent* owner) {
  // Builds a form without reading any description: 320 by 240 at 0,0, Tahoma at height -11 and the
  // button-face colour. SetVisible(false) runs before fsCreating can be set, so it goes straight
  // to TWinControl.
  TWinControl::Create(owner);
  SetVisible(false);
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  left_ = 0;
  top_ = 0;
  width_ = 320;
  height_ = 240;
  icon_ = New<TIcon>();
  SetColor(clBtnFace);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  // Listing the form in Screen lets FindGlobalForm, Idle's action updates and RemoveForm reach it.
  if (Screen) Screen->AddForm(this);
}

// Reads the descriptions of every class between the form's own class and TForm.
void TCustomForm::Create(TComponent* owner) { CreateFromResources(owner, TForm::StaticClass()); }

void TCustomForm::CreateFromResources(TComponent* owner, TClass rootAncestor) {
  // The global name-space lock is held for the whole creation and reading, including OnCreate when
  // OldCreateOrder is set.
  std::lock_guard lock(GlobalNameSpace());
  CreateNew(owner);
  // When the form's class is the root ancestor itself there is no description level to read.
  if (ClassType() == rootAncestor) return;
  // While fsCreating is set, SetVisible only records fsVisible, so Visible = True in a description
  // is applied later in AfterConstruction.
  formState_.Include(fsCreating);
  controlState_.Include(csReadingState);
  DisableAlign();
  try {
    if (!InitInheritedComponent(this, rootAncestor))
      throw EResNotFound(Format("Resource %s not found", {ClassName()}));
  } catch (...) {
    formState_.Exclude(fsCreating);
    controlState_.Exclude(csReadingState);
    EnableAlign();
    throw;
  }
  formState_.Exclude(fsCreating);
  controlState_.Exclude(csReadingState);
  EnableAlign();
  // With OldCreateOrder, OnCreate fires here; otherwise AfterConstruction fires it.
  if (oldCreateOrder_) DoCreate();
}

void TCustomForm::AfterConstruction() {
  if (!oldCreateOrder_) DoCreate();
  // A description that says Visible = True shows the form once it is made.
  if (formState_.Contains(fsVisible)) {
    // fsCreating is already off, so SetVisible(true) now reaches TWinControl and really shows the
    // window.
    formState_.Exclude(fsVisible);
    SetVisible(true);
  }
}

void TCustomForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  // Mirrors creation: without OldCreateOrder OnDestroy fires here, before destruction, and
  // otherwise in Destroy.
  if (!oldCreateOrder_) DoDestroy();
}

void TCustomForm::Destroy() {
  if (oldCreateOrder_) DoDestroy();
  // The window goes first: DestroyWindowHandle clears Screen's active form and detaches the menu
  // while the form is still listed.
  if (HandleAllocated()) DestroyWindowHandle();
  if (Screen) Screen->RemoveForm(this);
  // Clearing the main-form pointer keeps Run, Close and Minimize from reaching a freed form.
  if (Application && Application->mainForm_ == this) Application->mainForm_ = nullptr;
  FreeAndNil(icon_);
  TWinControl::Destroy();
}

void TCustomForm::SetFormStateFlag(TFormStateE f, bool on) {
  if (on) formState_.Include(f);
  else formState_.Exclude(f);
}

// An exception from OnCreate is reported through the application when there is one; without an
// application it propagates to the creator.
void TCustomForm::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    if (Application) Application->HandleException(std::current_exception());
    else throw;
  }
}

// An exception from OnDestroy is reported when there is an application and is otherwise not
// rethrown.
void TCustomForm::DoDestroy() {
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    if (Application) Application->HandleException(std::current_exception());
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  // The handler may change action; Close and CloseModal both pass in caHide.
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  // The control named in the description is cleared and then set again through SetActiveControl,
  // which would return early if the value were unchanged; this applies its focus checks and
  // FreeNotification, and drops it when it cannot take focus.
  if (TWinControl* c = activeControl_) {
    activeControl_ = nullptr;
    if (c->CanFocus()) SetActiveControl(c);
  }
}

void TCustomForm::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  // Drops references to a component being freed; the menu is detached through SetMenu so it also
  // loses the window handle.
  if (op == opRemove) {
    if (c == activeControl_) activeControl_ = nullptr;
    if (c == focusedControl_) focusedControl_ = nullptr;
    if (c && c == menu_) SetMenu(nullptr);
  }
}

void TCustomForm::SetMenu(TMainMenu* menu) {
  // The old menu is detached before the new one is attached; without a window CreateWnd attaches
  // it later, and FreeNotification lets Notification clear it if it is freed.
  if (menu == menu_) return;
  if (menu_) menu_->SetWindowHandle(nullptr);
  menu_ = menu;
  if (!menu) return;
  menu->FreeNotification(this);
  if (handle_) menu->SetWindowHandle(handle_);
}

void TCustomForm::SetVisible(bool v) {
  // During creation only the wish is recorded; see CreateFromResources and AfterConstruction.
  if (formState_.Contains(fsCreating)) {
    SetFormStateFlag(fsVisible, v);
    return;
  }
  TWinControl::SetVisible(v);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  // Border style and icons are turned into window styles by CreateParams, so the window has to be
  // made again.
  if (v == borderStyle_) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (v == borderIcons_) return;
  borderIcons_ = v;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  // Example: fsNormal to fsStayOnTop is not MDI, so an existing window only moves to HWND_TOPMOST;
  // the way back uses HWND_NOTOPMOST.
  if (v == formStyle_) return;
  // An MDI frame or child is another kind of window: it is made again.
  const bool mdi = v == fsMDIForm || v == fsMDIChild || formStyle_ == fsMDIForm || formStyle_ == fsMDIChild;
  formStyle_ = v;
  // Without a window, CreateParams applies the new style when one is made.
  if (!HandleAllocated()) return;
  if (mdi) RecreateWnd();
  else
    SetWindowPos(handle_, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// These four setters store their value and reapply the layered attributes only when it changes.
void TCustomForm::SetAlphaBlend(bool v) {
  if (v == alphaBlend_) return;
  alphaBlend_ = v;
  SetLayeredAttribs();
}

void TCustomForm::SetAlphaBlendValue(Byte v) {
  if (v == alphaBlendValue_) return;
  alphaBlendValue_ = v;
  SetLayeredAttribs();
}

void TCustomForm::SetTransparentColor(bool v) {
  if (v == transparentColor_) return;
  transparentColor_ = v;
  SetLayeredAttribs();
}

void TCustomForm::SetTransparentColorValue(TColor v) {
  if (v == transparentColorValue_) return;
  transparentColorValue_ = v;
  SetLayeredAttribs();
}

// Adds WS_EX_LAYERED when either alpha or the colour key is on and passes both values, with flags
// choosing which apply; for example alpha on and colour key off gives only LWA_ALPHA, so the
// colour is ignored. Turning both off removes the style and repaints frame and children. Without a
// window nothing happens here; CreateParams and CreateWindowHandle apply the settings at creation.
void TCustomForm::SetLayeredAttribs() {
  if (!handle_) return;
  const LONG exStyle = GetWindowLongA(handle_, GWL_EXSTYLE);
  if (alphaBlend_ || transparentColor_) {
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongA(handle_, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(handle_, ColorToRGB(transparentColorValue_), alphaBlendValue_,
                               (alphaBlend_ ? LWA_ALPHA : 0) | (transparentColor_ ? LWA_COLORKEY : 0));
  } else if (exStyle & WS_EX_LAYERED) {
    SetWindowLongA(handle_, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
    RedrawWindow(handle_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

TWindowState TCustomForm::WindowState() const {
  // An existing window reports its live state, so a user minimise shows up here even though
  // windowState_ is not updated by it.
  if (handle_) {
    if (IsIconic(handle_)) return wsMinimized;
    if (IsZoomed(handle_)) return wsMaximized;
    return wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState v) {
  windowState_ = v;
  if (handle_ && Showing()) {
    // Indexed by the state value in the order normal, minimized, maximized, the same order
    // CMShowingChanged uses.
    static const int commands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    ShowWindow(handle_, commands[v]);
  }
}

// AdjustWindowRectEx grows an empty rectangle by the frame the current styles give, so right -
// left is the total frame width and bottom - top the total frame height.
RECT TCustomForm::FrameSize() const {
  TCreateParams p;
  // CreateParams is not const, hence the cast; it only fills p.
  const_cast<TCustomForm*>(this)->CreateParams(p);
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
  return r;
}

RECT TCustomForm::GetClientRect() {
  if (handle_) return TWinControl::GetClientRect();
  // Without a window the client area is the bounds less the frame the
  // window will get.
  RECT f = FrameSize();
  // Example: width_ 320 with a frame 16 wide gives a client width of 304; a frame wider than the
  // bounds gives 0, not a negative size.
  return RECT{0, 0, std::max(0L, width_ - (f.right - f.left)), std::max(0L, height_ - (f.bottom - f.top))};
}

void TCustomForm::SetClientWidth(int v) {
  // Without a window the outer size is set from the estimated frame, and the wanted client size is
  // kept so CreateWnd can correct it once the real frame is known.
  if (handle_) return TControl::SetClientWidth(v);
  RECT f = FrameSize();
  SetWidth(v + (f.right - f.left));
  clientWidth_ = v;
}

void TCustomForm::SetClientHeight(int v) {
  if (handle_) return TControl::SetClientHeight(v);
  RECT f = FrameSize();
  SetHeight(v + (f.bottom - f.top));
  clientHeight_ = v;
}

void TCustomForm::CreateParams(TCreateParams& params) {
  // A top-level form loses the child styles and is owned by the application window. With
  // MainFormOnTaskBar the main form, or a form made while there is none, is unowned with its own
  // taskbar button, and other forms are owned by the main form once its window exists.
  TWinControl::CreateParams(params);
  if (!parent_ && !parentWindow_) {
    params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    HWND owner = Application ? Application->Handle() : nullptr;
    if (Application && Application->MainFormOnTaskBar) {
      TCustomForm* main = Application->MainForm();
      if (!main || main == this) {
        owner = nullptr;
        params.ExStyle |= WS_EX_APPWINDOW;
      } else if (main->HandleAllocated()) owner = main->handle_;
    }
    params.WndParent = owner;
  }
  // Styles follow the border style: bsNone drops all icons, and bsDialog keeps only the system
  // menu and help, so {biSystemMenu, biMinimize, biMaximize} becomes {biSystemMenu}.
  params.WindowClass.style = CS_DBLCLKS;
  TBorderIcons icons = borderIcons_;
  switch (borderStyle_) {
    case bsNone:
      if (!parent_ && !parentWindow_) params.Style |= WS_POPUP;
      icons = {};
      break;
    case bsSingle:
    case bsToolWindow: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      params.Style |= WS_POPUP | WS_CAPTION;
      params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      icons = icons * TBorderIcons{biSystemMenu, biHelp};
      params.WindowClass.style |= CS_SAVEBITS | CS_BYTEALIGNWINDOW;
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) params.ExStyle |= WS_EX_TOOLWINDOW;
  // Minimise, maximise and help buttons are added only together with the system menu.
  if (icons.Contains(biSystemMenu)) {
    params.Style |= WS_SYSMENU;
    if (icons.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
    if (icons.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
    if (icons.Contains(biHelp)) params.ExStyle |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop && !parent_) params.ExStyle |= WS_EX_TOPMOST;
  // An MDI child is created by the MDI client and must not carry WS_POPUP.
  if (formStyle_ == fsMDIChild) {
    params.ExStyle |= WS_EX_MDICHILD;
    params.Style &= ~WS_POPUP;
  }
  if (alphaBlend_ || transparentColor_) params.ExStyle |= WS_EX_LAYERED;
  // A window made while minimized or maximized starts in that state.
  if (windowState_ == wsMinimized) params.Style |= WS_MINIMIZE;
  else if (windowState_ == wsMaximized) params.Style |= WS_MAXIMIZE;
  params.WindowClass.hIcon = LoadIconA(MainInstance(), "MAINICON");
}

// Throws unless the main form has an MDI client window, which only CreateWnd of an fsMDIForm form
// makes.
HWND ActiveMDIClient() {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main || !main->ClientHandle()) throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
  return main->ClientHandle();
}

void TCustomForm::CreateWindowHandle(const TCreateParams& p) {
  // An MDI child is made under the main form's client with DefMDIChildProcA as its default
  // procedure; fsCreatedMDIChild records this so DestroyWindowHandle takes it down the same way.
  if (formStyle_ == fsMDIChild) {
    HWND client = ActiveMDIClient();
    DefWndProc = DefMDIChildProcA;
    handle_ = CreateMDIWindowA(p.WinClassName, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height, client,
                               p.WindowClass.hInstance, reinterpret_cast<LPARAM>(p.Param));
    if (!handle_) RaiseLastOSError();
    formState_.Include(fsCreatedMDIChild);
  } else {
    TWinControl::CreateWindowHandle(p);
    formState_.Exclude(fsCreatedMDIChild);
  }
  // Applies alpha and colour key now that the window exists.
  SetLayeredAttribs();
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (formStyle_ == fsMDIForm) {
    // No window menu is given to the client.
    CLIENTCREATESTRUCT client{nullptr, 0xFF00};
    const RECT area = ClientRect();
    // The client first fills the frame's client area; Realign then places it around any aligned
    // controls through AlignControls.
    clientHandle_ = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_CLIPCHILDREN | WS_HSCROLL |
                                        WS_VSCROLL | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES,
                                    0, 0, area.right, area.bottom, handle_, nullptr, MainInstance(), &client);
    if (!clientHandle_) RaiseLastOSError();
    Realign();
  }
  if (clientWidth_ >= 0 || clientHeight_ >= 0) {
    // The frame may differ from the estimate made without a window.
    RECT cr;
    ::GetClientRect(handle_, &cr);
    // Example: a wanted client width of 400 with an estimated frame of 16 set width_ to 416; if
    // the real client is 398 wide, the window becomes 418. Setting both to -1 makes this
    // correction happen once.
    int w = width_ + (clientWidth_ >= 0 ? clientWidth_ - cr.right : 0);
    int h = height_ + (clientHeight_ >= 0 ? clientHeight_ - cr.bottom : 0);
    if (w != width_ || h != height_) SetWindowPos(handle_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    clientWidth_ = clientHeight_ = -1;
  }
  if (icon_ && icon_->Handle()) SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_->Handle()));
  // Attaches the menu now that there is a window to take it.
  if (menu_) menu_->SetWindowHandle(handle_);
}

void TCustomForm::DestroyWindowHandle() {
  if (Screen && Screen->activeForm_ == this) Screen->activeForm_ = nullptr;
  // Taken off first: a window takes its menu with it.
  if (menu_) menu_->SetWindowHandle(nullptr);
  // Only a window made through CreateMDIWindowA takes the MDI path below.
  if (!formState_.Contains(fsCreatedMDIChild)) return TWinControl::DestroyWindowHandle();
  // The MDI client lets its child go itself.
  controlState_.Include(csDestroyingHandle);
  SendMessageA(GetParent(handle_), WM_MDIDESTROY, reinterpret_cast<WPARAM>(handle_), 0);
  controlState_.Exclude(csDestroyingHandle);
  handle_ = nullptr;
  formState_.Exclude(fsCreatedMDIChild);
}

void TCustomForm::DefaultHandler(TMessage& m) {
  // Forms without an MDI client or without a window use the ordinary handler; an MDI frame sends
  // everything except WM_SIZE to DefFrameProcA.
  if (!clientHandle_ || !handle_) return TWinControl::DefaultHandler(m);
  // The frame places its MDI client itself (AlignControls).
  if (m.Msg == WM_SIZE) m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
  else m.Result = DefFrameProcA(handle_, clientHandle_, m.Msg, m.WParam, m.LParam);
}

void TCustomForm::AlignControls(TControl* control, RECT* rect) {
  // Aligned controls are placed first, and the MDI client gets whatever rectangle they leave,
  // which is also handed back through rect.
  if (!clientHandle_) return TWinControl::AlignControls(control, rect);
  RECT remaining = ClientRect();
  TWinControl::AlignControls(control, &remaining);
  if (rect) *rect = remaining;
  SetWindowPos(clientHandle_, nullptr, remaining.left, remaining.top, remaining.right - remaining.left,
               remaining.bottom - remaining.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::Show() {
  // BringToFront follows so that showing an already visible form still raises it.
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::Close() {
  // In a modal loop, closing only sets mrCancel; ShowModal's loop then runs CloseModal, which asks
  // CloseQuery and OnClose.
  if (formState_.Contains(fsModal)) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the application unless the handler chose caNone; other forms hide,
  // minimise or are released, so caFree on a second form leads to Release.
  if (Application && Application->MainForm() == this) Application->Terminate();
  else if (action == caHide) Hide();
  else if (action == caMinimize) SetWindowState(wsMinimized);
  else Release();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// Posting CM_RELEASE frees the form from its own message queue after the current handler returns;
// only a form without a window is freed at once.
void TCustomForm::Release() {
  if (HandleAllocated()) PostMessageA(handle_, CM_RELEASE, 0, 0);
  else Free(this);
}

void TCustomForm::CloseModal() {
  // A refused query or caNone resets modalResult_ to mrNone, which keeps ShowModal's loop running;
  // caHide leaves the result so the loop ends, and caFree also releases the form.
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) modalResult_ = mrNone;
  else if (action == caFree) Release();
}

int TCustomForm::ShowModal() {
  // The form must be hidden, enabled and not already modal; being hidden also keeps it out of the
  // windows DisableTaskWindows turns off.
  if (Visible() || !Enabled() || formState_.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  // Any mouse capture is cancelled so no other window keeps tracking the mouse during the loop.
  if (HWND cap = GetCapture()) SendMessageA(cap, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  Application->ModalStarted();
  formState_.Include(fsModal);
  HWND activeWindow = GetActiveWindow();
  std::vector<HWND> disabled = DisableTaskWindows(nullptr);
  TModalResult result = mrNone;
  try {
    Show();
    // CM_ACTIVATE goes through Dispatch to SetActive(true), so OnActivate fires before the first
    // message is handled.
    SendMessageA(Handle(), CM_ACTIVATE, 0, 0);
    modalResult_ = mrNone;
    do {
      Application->HandleMessage();
      // Termination counts as mrCancel without asking CloseModal, so Terminate always ends the
      // modal loop.
      if (Application->Terminated()) modalResult_ = mrCancel;
      else if (modalResult_ != mrNone) CloseModal();
    } while (modalResult_ == mrNone);
    result = modalResult_;
    if (HandleAllocated()) SendMessageA(handle_, CM_DEACTIVATE, 0, 0);
    // The earlier active window is restored only if the modal form was still active at the end.
    if (GetActiveWindow() != handle_) activeWindow = nullptr;
  } catch (...) {
    // The failure path undoes the same state as the normal path before rethrowing.
    Hide();
    EnableTaskWindows(disabled);
    formState_.Exclude(fsModal);
    Application->ModalFinished();
    throw;
  }
  Hide();
  EnableTaskWindows(disabled);
  if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
  formState_.Exclude(fsModal);
  Application->ModalFinished();
  return result;
}

void TCustomForm::SetActiveControl(TWinControl* c) {
  if (c == activeControl_) return;
  // The control must lie inside this form and be able to take focus; FreeNotification lets
  // Notification clear it when it is freed.
  if (c && (!ContainsControl(c) || !c->CanFocus()))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  activeControl_ = c;
  if (c) c->FreeNotification(this);
  // An inactive form only remembers the control; SetActive focuses it when the form becomes
  // active.
  if (active_) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* c) {
  // If the form was inactive, SetFocus brings the form forward and focuses the active control;
  // otherwise the control's window is focused directly unless it already has focus.
  bool wasActive = active_;
  SetActiveControl(c);
  if (!wasActive) SetFocus();
  else if (c && c->HandleAllocated() && GetFocus() != c->WindowHandle()) ::SetFocus(c->Handle());
}

void TCustomForm::DefocusControl(TWinControl* c, bool removing) {
  // When c is removed and holds the focus, the remembered focus moves to c's parent; the active
  // control is dropped whenever it lies inside c.
  if (removing && c->ContainsControl(focusedControl_)) focusedControl_ = c->Parent();
  if (c->ContainsControl(activeControl_)) activeControl_ = nullptr;
  // The screen must not keep a control that is going away.
  if (removing && Screen && c->ContainsControl(Screen->activeControl_)) Screen->activeControl_ = nullptr;
}

bool TCustomForm::SetFocusedControl(TWinControl* c) {
  // Form and Screen are updated before CM_EXIT and CM_ENTER are sent; if an exit handler moved
  // focus elsewhere, the recheck skips CM_ENTER for c. The form itself never becomes its own
  // active control.
  if (c == focusedControl_) return true;
  TWinControl* old = focusedControl_;
  focusedControl_ = c;
  if (c != this) activeControl_ = c;
  if (Screen) Screen->activeControl_ = c;
  if (old) old->Perform(CM_EXIT);
  if (c && focusedControl_ == c) c->Perform(CM_ENTER);
  return true;
}

void TCustomForm::UpdateActions() {
  // Only components owned by the form are visited; Idle calls this for visible forms once OnIdle
  // reports it is done.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = Cast<TControl>(Components(i)); c && c->Visible() && c->ControlStyle().Contains(csActionClient))
      c->InitiateAction();
}

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

void TCustomForm::SetFocus() {
  // Raises the form to the foreground first, then SetWindowFocus focuses its active control.
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (HWND h = Handle(); GetForegroundWindow() != h) SetForegroundWindow(h);
  SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  // Focus goes to the active control's window when it has one, else to the form, and is skipped
  // while the target is hidden.
  if (!HandleAllocated()) return;
  HWND target = activeControl_ && activeControl_->HandleAllocated() ? activeControl_->WindowHandle() : handle_;
  if (IsWindowVisible(target)) ::SetFocus(target);
}

void TCustomForm::SetActive(bool v) {
  // Reached from WM_ACTIVATE and from CM_ACTIVATE and CM_DEACTIVATE.
  active_ = v;
  if (v) {
    if (Screen) Screen->activeForm_ = this;
    if (activeControl_ && activeControl_->CanFocus()) SetWindowFocus();
    Activate();
  } else Deactivate();
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_SHOWINGCHANGED: return CMShowingChanged(m);
    case CM_DIALOGKEY: return CMDialogKey(m);
    case CM_RELEASE: return CMRelease(m);
    case CM_ACTIVATE: SetActive(true); return;
    case CM_DEACTIVATE: SetActive(false); return;
    case WM_CLOSE: return WMClose(m);
    case WM_ACTIVATE: return WMActivate(m);
    case WM_QUERYENDSESSION: return WMQueryEndSession(m);
    case WM_GETICON: return WMGetIcon(m);
    // The base class handles WM_NCDESTROY first; the MDI client is a child window and is destroyed
    // with the frame, so its handle is stale afterwards.
    case WM_NCDESTROY:
      TWinControl::Dispatch(m);
      clientHandle_ = nullptr;  // went with the frame
      return;
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Menu-related messages are offered to the menu first and go to the base class only when it
      // does not take them.
      if (menu_ && menu_->DispatchWindowMessage(m)) return;
      TWinControl::Dispatch(m);
      return;
    default: TWinControl::Dispatch(m);
  }
}

void TCustomForm::CMShowingChanged(TMessage&) {
  // fsShowing guards against re-entry: setting Visible from OnShow or OnHide comes back here and
  // throws.
  if (formState_.Contains(fsShowing)) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
  formState_.Include(fsShowing);
  try {
    if (Showing()) {
      try {
        // OnShow and OnHide errors are reported, not propagated, so the window is still shown or
        // hidden.
        DoShow();
      } catch (...) {
        Application->HandleException(std::current_exception());
      }
      RECT r;
      GetWindowRect(handle_, &r);
      int w = r.right - r.left, h = r.bottom - r.top, x = r.left, y = r.top;
      bool place = true;
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      // poMainFormCenter on the main form itself, or with no main form, falls back to screen
      // centre. Example: a screen 1920 wide and a window 800 wide give x = 560.
      if (position_ == poScreenCenter || position_ == poDesktopCenter || (position_ == poMainFormCenter && (!main || main == this))) {
        x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
      } else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
        // poOwnerFormCenter uses the owner when it is a form with a window, else the main form.
        TCustomForm* center = position_ == poOwnerFormCenter ? Cast<TCustomForm>(Owner()) : main;
        if (!center || !center->HandleAllocated()) center = main;
        RECT cr;
        GetWindowRect(center->Handle(), &cr);
        x = cr.left + ((cr.right - cr.left) - w) / 2;
        y = cr.top + ((cr.bottom - cr.top) - h) / 2;
      } else place = false;
      if (place && !parent_ && !(GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD)) {
        x = std::max(0, x);
        y = std::max(0, y);
        SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Negative positions are clamped to 0, and position_ becomes poDesigned so later shows
        // keep the place instead of centring again.
        position_ = poDesigned;
      }
      static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
      ShowWindow(handle_, commands[windowState_]);
      if (formStyle_ == fsStayOnTop && !(GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD))
        SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      try {
        DoHide();
      } catch (...) {
        Application->HandleException(std::current_exception());
      }
      // A modal form keeps its place as Screen's active form while hidden.
      if (Screen && Screen->activeForm_ == this && !formState_.Contains(fsModal)) Screen->activeForm_ = nullptr;
      ShowWindow(handle_, SW_HIDE);
    }
  } catch (...) {
    formState_.Exclude(fsShowing);
    throw;
  }
  formState_.Exclude(fsShowing);
}

void TCustomForm::CMDialogKey(TMessage& m) {
  // Only without Alt held: GetKeyState is negative while a key is down.
  if (GetKeyState(VK_MENU) >= 0) {
    WPARAM key = m.WParam & 0xFFFF;
    // Tab without Ctrl moves through the form's tab order, backwards with Shift.
    if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
      SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
      m.Result = 1;
      return;
    }
    // Arrow keys move among the active control's siblings without needing tab stops; with no
    // active control or parent the message is dropped without a result.
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
      if (activeControl_ && activeControl_->Parent()) {
        activeControl_->Parent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN, false);
        m.Result = 1;
      }
      return;
    }
  }
  TWinControl::Dispatch(m);
}

// Reached through the message Release posts, so the form is freed outside its own handlers.
void TCustomForm::CMRelease(TMessage&) { Free(this); }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMActivate(TMessage& m) {
  // The default handler runs first, then the form updates its active state and fires OnActivate or
  // OnDeactivate.
  DefaultHandler(m);
  SetActive(LOWORD(m.WParam) != WA_INACTIVE);
}

// A nonzero result lets the session end, so OnCloseQuery can refuse it.
void TCustomForm::WMQueryEndSession(TMessage& m) { m.Result = CloseQuery() ? 1 : 0; }

void TCustomForm::WMGetIcon(TMessage& m) {
  // Falls back to the form's icon only when the window reports none.
  DefaultHandler(m);
  if (!m.Result && icon_ && icon_->Handle()) m.Result = reinterpret_cast<LRESULT>(icon_->Handle());
}

IMPLEMENT_CLASS(TForm)

// ---- THintWindow ----

IMPLEMENT_CLASS(THintWindow)

void THintWindow::Create(TComponent* owner) {
  // Hint colour and Screen's hint font are set, and the window starts hidden.
  TCustomControl::Create(owner);
  SetColor(clInfoBk);
  if (Screen) Canvas()->Font()->Assign(Screen->HintFont());
  SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& params) {
  // A bordered, topmost tool window owned by the application window, so it has no taskbar button.
  TCustomControl::CreateParams(params);
  params.Style = WS_POPUP | WS_BORDER;
  params.WindowClass.style |= CS_SAVEBITS;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  params.WndParent = Application ? Application->Handle() : nullptr;
}

void THintWindow::Paint() {
  // Text is inset by 2 pixels and drawn word-wrapped on a transparent background over the brush
  // colour; CalcHintRect adds matching room.
  RECT r = ClientRect();
  r.left += 2;
  r.top += 2;
  Canvas()->Font()->SetColor(Screen ? Screen->HintFont()->Color() : clInfoText);
  Canvas()->Brush()->SetColor(Color());
  AnsiString text = Caption();
  SetBkMode(Canvas()->Handle(), TRANSPARENT);
  Canvas()->RequiredState({csHandleValid, csFontValid});
  DrawTextA(Canvas()->Handle(), text.c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::ActivateHint(RECT rect, const AnsiString& hint) {
  // activating_ stops CM_TEXTCHANGED from resizing the window while SetCaption runs, so the
  // computed rectangle stays; SWP_NOACTIVATE keeps focus where it was.
  activating_ = true;
  try {
    SetCaption(hint);
    SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
    InvalidateRect(Handle(), nullptr, TRUE);
  } catch (...) {
    activating_ = false;
    throw;
  }
  activating_ = false;
}

// Extra data is ignored here.
void THintWindow::ActivateHintData(RECT rect, const AnsiString& hint, void*) { ActivateHint(rect, hint); }

RECT THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint, void*) {
  // DT_CALCRECT wraps the text within maxWidth and sets the rectangle to the text's size, then
  // padding is added; text measuring 120 by 13 gives {0, 0, 126, 15}.
  RECT r{0, 0, maxWidth, 0};
  Canvas()->RequiredState({csHandleValid, csFontValid});
  DrawTextA(Canvas()->Handle(), hint.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // HTTRANSPARENT sends mouse input to the window below, so the hint never catches clicks.
    case WM_NCHITTEST: m.Result = HTTRANSPARENT; return;
    case CM_TEXTCHANGED:
      // Outside ActivateHint a caption change resizes the window to the single-line text plus 6
      // pixels each way.
      if (activating_) return;
      SetWidth(Canvas()->TextWidth(Caption()) + 6);
      SetHeight(Canvas()->TextHeight(Caption()) + 6);
      return;
    default: TCustomControl::Dispatch(m);
  }
}

// ---- TApplication ----

IMPLEMENT_CLASS(TApplication)

namespace {
// Installed as ApplicationHandleException so exceptions raised elsewhere reach the application's
// reporting.
void RouteException(const std::exception_ptr& e) {
  if (Application) Application->HandleException(e);
}
void PostWakeUp() {
  // WndProc answers WM_NULL with CheckSynchronize, so calls queued by other threads run on the
  // main thread.
  if (Application && Application->Handle()) PostMessageA(Application->Handle(), WM_NULL, 0, 0);
}
}  // namespace

void TApplication::Create(TComponent* owner) {
  TComponent::Create(owner);
  icon_ = New<TIcon>();
  icon_->SetHandle(LoadIconA(MainInstance(), "MAINICON"));
  // The instance forwards window messages to WndProc for this object.
  objectInstance_ = MakeObjectInstance(MakeEvent<&TApplication::WndProc>(this));
  WNDCLASSA cls{};
  // The class is registered once with DefWindowProcA; the window is subclassed to the object
  // instance right after creation.
  if (!GetClassInfoA(MainInstance(), "TApplication", &cls)) {
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = MainInstance();
    cls.hIcon = icon_->Handle();
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = "TApplication";
    if (!RegisterClassA(&cls)) RaiseLastOSError();
  }
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // The window title is the file name without extension, so Demo.exe gives Demo.
  AnsiString title = ChangeFileExt(ExtractFileName(exe), "");
  handle_ = CreateWindowExA(0, "TApplication", title.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
                            MainInstance(), nullptr);
  if (!handle_) RaiseLastOSError();
  // Messages sent during CreateWindowExA reach DefWindowProcA; from here on they reach WndProc.
  SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(objectInstance_));
  ApplicationHandleException = &RouteException;
  WakeMainThread = &PostWakeUp;
}

void TApplication::Destroy() {
  // Exception routing and thread wake-ups are cut first so none reach a half-destroyed
  // application.
  WakeMainThread = nullptr;
  ApplicationHandleException = nullptr;
  CancelHint();
  FreeAndNil(hintWindow_);
  mainForm_ = nullptr;
  DestroyComponents();  // the forms, newest first, while the window exists
  if (handle_) DestroyWindow(handle_);
  handle_ = nullptr;
  // The object instance is freed only after the window that points to it is gone.
  FreeObjectInstance(objectInstance_);
  FreeAndNil(icon_);
  TComponent::Destroy();
}

void TApplication::FormCreated(TCustomForm* form) {
  // The first form reported becomes the main form, and its window is made at once so later forms
  // can use it as owner under MainFormOnTaskBar.
  if (!mainForm_) {
    form->HandleNeeded();
    mainForm_ = form;
  }
}

void TApplication::WndProc(TMessage& m) {
  try {
    m.Result = 0;
    // Hooks run over a copy, so a hook may hook or unhook while running; the first that sets
    // handled stops all further processing.
    for (const TWindowHook& hook : std::vector<TWindowHook>(hooks_)) {
      bool handled = false;
      hook(m, handled);
      if (handled) return;
    }
    switch (m.Msg) {
      case WM_SYSCOMMAND:
        // The low four bits of WParam are used by the system, hence the mask; minimise and restore
        // act on the main form rather than this window.
        switch (m.WParam & 0xFFF0) {
          case SC_MINIMIZE: Minimize(); return;
          case SC_RESTORE: Restore(); return;
        }
        break;
      // Closing the application window closes the main form, which in turn terminates the
      // application.
      case WM_CLOSE:
        if (mainForm_) mainForm_->Close();
        return;
      case WM_QUERYENDSESSION: m.Result = 1; return;
      case WM_ENDSESSION:
        // A nonzero WParam means the session really ends.
        if (m.WParam) terminated_ = true;
        return;
      case WM_TIMER:
        // The hint timer fires once: it is stopped, then either hides the hint or shows it,
        // depending on StartHintTimer's flag.
        if (m.WParam == kHintTimer) {
          StopHintTimer();
          if (hintTimerHides_) CancelHint();
          else if (hintControl_) ActivateHint(MouseCursorPos());
          return;
        }
        break;
      case WM_NULL: CheckSynchronize(); return;
    }
    // Exceptions never leave the window procedure; they are reported below.
    m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::HookMainWindow(TWindowHook hook) { hooks_.push_back(hook); }

void TApplication::UnhookMainWindow(TWindowHook hook) {
  // Removes only the first equal entry, so a hook added twice needs two unhooks.
  auto it = std::find(hooks_.begin(), hooks_.end(), hook);
  if (it != hooks_.end()) hooks_.erase(it);
}

AnsiString TApplication::Title() const {
  // Before the window exists the pending title is returned; afterwards up to 255 characters of the
  // window text.
  if (!handle_) return pendingTitle_;
  char buf[256];
  int n = GetWindowTextA(handle_, buf, sizeof buf);
  return AnsiString(buf, n > 0 ? n : 0);
}

void TApplication::SetTitle(const AnsiString& title) {
  if (!handle_) {
    pendingTitle_ = title;
    return;
  }
  // The text is also written when a title is still pending, so it replaces any pending value.
  if (Title() != title || !pendingTitle_.empty()) {
    SetWindowTextA(handle_, title.c_str());
    pendingTitle_.clear();
  }
}

void TApplication::SetHint(const AnsiString& hint) {
  // An unchanged hint is ignored; OnHint takes priority, and otherwise a temporary THintAction,
  // freed on return, carries the hint to whoever handles it.
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) {
    OnHint(this);
    return;
  }
  // Nobody listens here: hand the hint to whoever handles hint actions.
  TOwn<THintAction> action = Make<THintAction>(this);
  action->SetHint(hint);
  action->Execute();
}

HWND TApplication::ActiveFormHandle() const {
  // The active window counts only if FindControl knows it; otherwise Screen's active form is used.
  HWND active = GetActiveWindow();
  if (active && FindControl(active)) return active;
  if (Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated()) return Screen->ActiveForm()->WindowHandle();
  return nullptr;
}

void TApplication::Restore() {
  // Restores the main form and, if iconic, the application window too.
  if (mainForm_ && mainForm_->HandleAllocated() && IsIconic(mainForm_->WindowHandle()))
    ShowWindow(mainForm_->WindowHandle(), SW_RESTORE);
  if (IsIconic(handle_)) ShowWindow(handle_, SW_RESTORE);
}

void TApplication::Minimize() {
  if (mainForm_ && mainForm_->HandleAllocated()) ShowWindow(mainForm_->WindowHandle(), SW_MINIMIZE);
}

void TApplication::BringToFront() {
  // GetLastActivePopup brings forward an owned popup, such as a modal dialog, instead of its
  // owner.
  HWND w = ActiveFormHandle();
  if (!w && mainForm_ && mainForm_->HandleAllocated()) w = mainForm_->WindowHandle();
  if (w) SetForegroundWindow(GetLastActivePopup(w));
}

void TApplication::Terminate() {
  // The flag ends Run and modal loops directly, and WM_QUIT sets it again in ProcessMessage.
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::Run() {
  // ShowMainForm decides whether Run shows the main form, minimising it if it was designed
  // minimized.
  if (mainForm_ && ShowMainForm) {
    if (mainForm_->windowState_ == wsMinimized) Minimize();
    else mainForm_->SetVisible(true);
  }
  while (!terminated_) {
    try {
      // Exceptions are reported and the loop carries on until terminated_ is set.
      HandleMessage();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }
}

// Drains the queue without waiting and without idle work.
void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

// Handles one message, or does idle work when the queue is empty; Idle may block until new input.
void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

// Returns false only when the queue is empty; WM_QUIT counts as handled but is not dispatched.
bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  // Filters run in order and stop at the first that takes the message; IsHintMsg never takes one
  // but cancels a visible hint.
  if (!handled && !IsHintMsg(msg) && !IsKeyMsg(msg) && !IsDlgMsg(msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

bool TApplication::IsKeyMsg(MSG& msg) {
  // A keystroke is reflected to the library control holding focus as CN_BASE + message; a nonzero
  // answer means handled, so it is not dispatched.
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND wnd = GetCapture();
  if (!wnd) {
    wnd = msg.hwnd;
    while (wnd && !FindControl(wnd)) wnd = GetParent(wnd);
    // With no known ancestor, the original window gets the notification.
    if (!wnd) wnd = msg.hwnd;
  } else if (!FindControl(wnd)) return false;
  if (!wnd) return false;
  return (IsWindowUnicode(wnd) ? SendMessageW(wnd, CN_BASE + msg.message, msg.wParam, msg.lParam)
                               : SendMessageA(wnd, CN_BASE + msg.message, msg.wParam, msg.lParam)) != 0;
}

bool TApplication::IsHintMsg(MSG& msg) {
  if (hintWindow_ && hintActive_ &&
      ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) || msg.message == WM_LBUTTONDOWN ||
       msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN))
    CancelHint();
  return false;
}

bool TApplication::IsDlgMsg(MSG& msg) {
  // dialogHandle_ gives a modeless dialog Tab and arrow handling through IsDialogMessage.
  if (!dialogHandle_) return false;
  return IsWindowUnicode(dialogHandle_) ? IsDialogMessageW(dialogHandle_, &msg) : IsDialogMessageA(dialogHandle_, &msg);
}

void TApplication::Idle(const MSG&) {
  // Mouse enter and leave come from comparing the control under the cursor on each idle pass.
  TControl* control = FindDragTarget(MouseCursorPos(), true);
  if (control != mouseControl_) {
    if (mouseControl_) mouseControl_->Perform(CM_MOUSELEAVE);
    mouseControl_ = control;
    if (mouseControl_) mouseControl_->Perform(CM_MOUSEENTER);
  }
  // OnIdle may set done false to run again without waiting; form actions are updated only when
  // done.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
    if (done && Screen)
      for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f->Visible()) f->UpdateActions();
      }
  } catch (...) {
    HandleException(std::current_exception());
  }
  // If synchronised calls ran, the loop comes back without blocking in WaitMessage.
  if (CheckSynchronize()) done = false;
  if (done) WaitMessage();
}

void TApplication::ControlDestroyed(TControl* c) {
  // Clears every pointer the application keeps to a control being destroyed.
  if (mouseControl_ == c) mouseControl_ = nullptr;
  if (hintControl_ == c) CancelHint();
  if (mainForm_ == c) mainForm_ = nullptr;
}

void TApplication::HandleException(const std::exception_ptr& e) {
  // Capture is cancelled so a dragging control stops before the report.
  if (HWND cap = GetCapture()) SendMessageA(cap, WM_CANCELMODE, 0, 0);
  try {
    // EAbort is silent; other library exceptions go to OnException or ShowException, and foreign
    // ones are wrapped with their message first.
    std::rethrow_exception(e);
  } catch (const EAbort&) {
  } catch (const Exception& ex) {
    if (OnException) OnException(this, ex);
    else ShowException(ex);
  } catch (...) {
    const Exception wrapped(ExceptionMessage(e));
    if (OnException) OnException(this, wrapped);
    else ShowException(wrapped);
  }
}

void TApplication::ShowException(const Exception& e) {
  WideString msg = e.Message();
  // A period is added when the last character sorts above '.', so "File not found" gets one while
  // "Done." and "Stop!" stay as they are.
  if (!msg.empty() && msg.back() > L'.') msg += L'.';
  WideString title = AnsiStringToWide(Title());
  HWND owner = ActiveFormHandle();
  MessageBoxW(owner ? owner : handle_, msg.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const char* text, const char* caption, UINT flags) {
  // Other thread windows are disabled around the box so it acts modally, and the active window is
  // restored afterwards.
  HWND active = ActiveFormHandle();
  std::vector<HWND> disabled = DisableTaskWindows(nullptr);
  int r = ::MessageBoxA(active ? active : handle_, text, caption, flags);
  EnableTaskWindows(disabled);
  if (active && IsWindow(active)) SetActiveWindow(active);
  return r;
}

// ---- hints ----

void TApplication::SetShowHint(bool v) {
  // Turning hints off also removes any current hint.
  showHint_ = v;
  if (!v) CancelHint();
}

// Walks up the parents to the first control with ShowHint set, or null.
TControl* TApplication::GetHintControl(TControl* c) const {
  while (c && !c->ShowHint()) c = c->Parent();
  return c;
}

// A timer set again with the same id replaces the running one; hide says what the tick does.
void TApplication::StartHintTimer(int ms, bool hide) {
  hintTimerHides_ = hide;
  SetTimer(handle_, kHintTimer, ms, nullptr);
}

void TApplication::StopHintTimer() { KillTimer(handle_, kHintTimer); }

void TApplication::HintMouseMessage(TControl* control, TMessage& m) {
  if (!showHint_) return;
  // The coordinates are signed 16-bit values, so the casts keep negative positions negative.
  POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  TControl* target = nullptr;
  try {
    target = GetHintControl(FindDragTarget(control->ClientToScreen(p), true));
  } catch (const EInvalidOperation&) {
    return;
  }
  if (!target || !target->ShowHint()) {
    CancelHint();
    return;
  }
  // Moving within the same control leaves the timer running; a new control restarts it at
  // HintPause.
  if (target != hintControl_) {
    CancelHint();
    hintControl_ = target;
    StartHintTimer(HintPause, false);
  }
}

void TApplication::CancelHint() {
  // The hint window keeps its object and gives up only its handle, so it can be reused.
  StopHintTimer();
  hintControl_ = nullptr;
  if (hintActive_ && hintWindow_) {
    hintWindow_->ReleaseHandle();
    hintActive_ = false;
  }
}

void TApplication::ActivateHint(POINT cursorPos) {
  if (!hintControl_) return;
  THintInfo info;
  info.HintControl = hintControl_;
  info.HintPos = cursorPos;
  // The hint is placed below the cursor by half the cursor height plus 4 pixels.
  info.HintPos.y += GetSystemMetrics(SM_CYCURSOR) / 2 + 4;
  info.HintMaxWidth = Screen ? Screen->Width() : 640;
  info.HintColor = HintColor;
  info.CursorRect = hintControl_->ClientRect();
  info.CursorPos = hintControl_->ScreenToClient(cursorPos);
  AnsiString hint = hintControl_->Hint();
  // Only the text before the first '|' is shown: "Save|Saves the file" gives "Save".
  info.HintStr = hint.substr(0, hint.find('|'));
  info.HideTimeout = HintHidePause;
  info.HintWindowClass = HintWindowClass;
  // CM_HINTSHOW lets the control edit the info or veto the hint with a nonzero answer.
  bool canShow = hintControl_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  hintActive_ = canShow && !info.HintStr.empty();
  if (!hintActive_) return;
  if (!info.HintWindowClass) info.HintWindowClass = HintWindowClass;
  // The hint window is replaced whenever the wanted class differs from the current one.
  if (!hintWindow_ || hintWindow_->ClassType() != info.HintWindowClass) {
    FreeAndNil(hintWindow_);
    hintWindow_ = static_cast<THintWindow*>(CreateComponent(info.HintWindowClass, nullptr));
  }
  hintWindow_->SetColor(info.HintColor);
  RECT r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  OffsetRect(&r, info.HintPos.x, info.HintPos.y);
  hintWindow_->ActivateHintData(r, info.HintStr, info.HintData);
  // Starts the timer that hides the hint after HideTimeout.
  StartHintTimer(info.HideTimeout, true);
}

// ---- TScreen ----

IMPLEMENT_CLASS(TScreen)

void TScreen::Create(TComponent* owner) {
  // The hint font is the system status font and the menu font the system menu font.
  TComponent::Create(owner);
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  hintFont_ = New<TFont>();
  hintFont_->SetHandle(CreateFontIndirectA(&ncm.lfStatusFont));
  hintFont_->SetColor(clInfoText);
  menuFont_ = New<TFont>();
  menuFont_->SetHandle(CreateFontIndirectA(&ncm.lfMenuFont));
}

void TScreen::Destroy() {
  FreeAndNil(hintFont_);
  FreeAndNil(menuFont_);
  TComponent::Destroy();
}

void TScreen::SetCursor(TCursor c) {
  // crDefault is shown as the arrow cursor.
  cursor_ = c;
  ::SetCursor(CursorHandle(c == crDefault ? crArrow : c));
}

// Reads the vertical screen resolution on each call.
int TScreen::PixelsPerInch() const {
  HDC dc = GetDC(nullptr);
  int v = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return v;
}

void TScreen::AddForm(TCustomForm* f) { forms_.push_back(f); }

// Removes every occurrence and clears the active form and control that belong to it.
void TScreen::RemoveForm(TCustomForm* f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  if (activeForm_ == f) activeForm_ = nullptr;
  if (activeControl_ && f->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

// ---- unit start-up ----

namespace {
// Case-insensitive name lookup over Screen's forms, registered so name lookups elsewhere can find
// forms.
TComponent* FindGlobalForm(const AnsiString& name) {
  if (!Screen) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
  return nullptr;
}
}  // namespace

void InitializeForms() {
  // The default hint window class is set before the application that uses it exists.
  HintWindowClass = THintWindow::StaticClass();
  RegisterClasses({TCustomForm::StaticClass(), TForm::StaticClass(), THintWindow::StaticClass()});
  RegisterFindGlobalComponentProc(&FindGlobalForm);
  Application = New<TApplication>(nullptr);
  Screen = New<TScreen>(nullptr);
}

void FinalizeForms() {
  // The application goes first: freeing its forms calls Screen->RemoveForm, which needs Screen
  // still alive.
  FreeAndNil(Application);
  FreeAndNil(Screen);
  UnregisterFindGlobalComponentProc(&FindGlobalForm);
}
