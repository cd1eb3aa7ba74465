// Controls: the non-windowed and windowed control bases, window creation
// and identity, message dispatch and reflection, painting, mouse and
// keyboard, focus, alignment and hints' data.
#pragma once

#include <windows.h>

#include "ClassesWin.h"
#include "Graphics.h"
#include "Messages.h"

class TWinControl;
class TCustomForm;
class TBasicAction;
class TControlActionLink;
LRESULT __stdcall InitWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);
class TPopupMenu;
class THintWindow;
class TDockManager;

DECLARE_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
DECLARE_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
using TAnchors = TSet<TAnchorKind>;
DECLARE_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
DECLARE_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)
DECLARE_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
DECLARE_ENUM(TBevelEdge, beLeft, beTop, beRight, beBottom)
using TBevelEdges = TSet<TBevelEdge>;
DECLARE_ENUM(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)
DECLARE_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
using TBorderStyle = TFormBorderStyle;
DECLARE_ENUM(TImeMode, imDisable, imClose, imOpen, imDontCare)

enum TShiftStateE : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateE>;

enum TControlStateE : std::uint8_t {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
};
using TControlState = TSet<TControlStateE>;

enum TControlStyleE : std::uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground,
};
using TControlStyle = TSet<TControlStyleE>;

// Cursors, with identifiers for form descriptions (Cursor = crHandPoint).
enum TCursor : std::int16_t {
  crDefault = 0,
  crNone = -1,
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crUpArrow = -10,
  crHourGlass = -11,
  crDrag = -12,
  crNoDrop = -13,
  crHSplit = -14,
  crVSplit = -15,
  crMultiDrag = -16,
  crSQLWait = -17,
  crNo = -18,
  crAppStart = -19,
  crHelp = -20,
  crHandPoint = -21,
  crSizeAll = -22,
};
const TTypeInfo* TypeInfoOf(TCursor*);
HCURSOR CursorHandle(TCursor cursor);

using TKeyEvent = TEvent<TObject*, Word&, TShiftState>;
using TKeyPressEvent = TEvent<TObject*, char&>;
using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;

TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);

// Window creation parameters, as CreateParams fills them.
struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSA WindowClass{};
  char WinClassName[64] = {};
};

// What a control is asked with CM_HINTSHOW before its hint shows.
struct THintInfo {
  class TControl* HintControl = nullptr;
  TClass HintWindowClass = nullptr;
  POINT HintPos{};
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  RECT CursorRect{};
  POINT CursorPos{};
  int ReshowTimeout = 0;
  int HideTimeout = 0;
  AnsiString HintStr;
  void* HintData = nullptr;
};

// What a dock site is given with CM_DOCKCLIENT (wParam): the control
// coming in, where it goes in the site's client area, and beside which
// docked control (on which side) it was dropped.
struct TDragDockObject {
  class TControl* Control = nullptr;
  RECT DockRect{};
  TAlign DropAlign = alNone;
  class TControl* DropOnControl = nullptr;
};

// A message of a docked control that concerns its dock site, passed on
// with CM_DOCKNOTIFICATION (wParam the control, lParam this record).
struct TDockNotifyRec {
  UINT ClientMsg = 0;
  WPARAM MsgWParam = 0;
  LPARAM MsgLParam = 0;
};

// ---- TControl ----

class TControl : public TComponent {
  DECLARE_CLASS(TControl, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // Messages: Perform calls WindowProc directly, never the system.
  LRESULT Perform(UINT msg, WPARAM w = 0, LPARAM l = 0);
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& m);
  void Dispatch(TMessage& m) override;
  void DefaultHandler(TMessage& m) override;

  // Text and hint, 8-bit in the system code page.
  AnsiString GetText();
  void SetText(const AnsiString& value);
  AnsiString Caption() { return GetText(); }
  void SetCaption(const AnsiString& v) { SetText(v); }
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& v) { hint_ = v; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);

  // Geometry.
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  virtual RECT GetClientRect();
  RECT ClientRect() { return GetClientRect(); }
  int ClientWidth() { return ClientRect().right; }
  int ClientHeight() { return ClientRect().bottom; }
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  virtual POINT GetClientOrigin();
  POINT ClientToScreen(POINT p);
  POINT ScreenToClient(POINT p);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors v);
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool v);

  // State.
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  virtual bool GetEnabled() const { return enabled_; }
  bool Enabled() const { return GetEnabled(); }
  virtual void SetEnabled(bool v);
  bool Showing() const;
  TControlState ControlState() const { return controlState_; }
  void SetControlStateFlag(TControlStateE f, bool on);
  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle s) { controlStyle_ = s; }
  virtual bool IsVisibleToParent() const { return visible_; }

  // Looks.
  TFont* Font() const { return font_; }
  void SetFont(TFont* f) { font_->Assign(f); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* m);
  TBiDiMode BiDiMode() const { return bidiMode_; }
  void SetBiDiMode(TBiDiMode m);
  bool UseRightToLeftAlignment() const { return false; }
  bool UseRightToLeftReading() const { return false; }
  bool UseRightToLeftScrollBar() const { return false; }
  UINT DrawTextBiDiModeFlags(UINT flags) const { return flags; }
  UINT DrawTextBiDiModeFlagsReadingOnly() const { return 0; }

  // Actions.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* a);
  TControlActionLink* ActionLink() const { return actionLink_; }
  void InitiateAction();

  void Invalidate();
  virtual void Repaint();
  virtual void Update();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  virtual void Click();
  virtual void DblClick();

  // Parent relations for form reading.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* c) override;
  void Loaded() override;

  // Docking. The site the control is docked into, or null.
  TWinControl* HostDockSite() const { return hostDockSite_; }
  // Leaves the present dock site (which may refuse) and docks into
  // NewDockSite, which must be a dock site; with null the control floats
  // where it is on the screen. False when nothing was done.
  bool ManualDock(TWinControl* newDockSite, TControl* dropControl = nullptr, TAlign controlSide = alNone);
  // Becomes a client of NewDockSite (null: of none) placed at Rect, in
  // the site's client coordinates (on the screen when floating).
  void Dock(TWinControl* newDockSite, const RECT& rect);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  friend class TWinControl;
  friend class TApplication;

  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void Resize();
  virtual void Changed();
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  virtual TClass GetActionLinkClass() const;
  void DoActionChange(TObject* sender);
  // The caption is stored unless an action supplies it.
  bool IsCaptionStored() const;
  // Moves into the new site's area (or out onto the screen).
  virtual void DoDock(TWinControl* newDockSite, RECT& rect);
  // Tells the dock site of a message that concerns it (text, visibility).
  void SendDockNotification(UINT msg, WPARAM w, LPARAM l);
  virtual void AdjustSize() {}
  virtual void RequestAlign();
  virtual void SetZOrder(bool topMost);
  virtual void UpdateBoundsRect(const RECT& r);
  virtual void VisibleChanging() {}
  virtual void FontChanged(TObject* sender);
  bool IsFontStored() const { return !parentFont_; }
  bool IsColorStored() const { return !parentColor_; }
  bool IsShowHintStored() const { return !parentShowHint_; }
  void Notification(TComponent* c, TOperation op) override;
  AnsiString& TextField() { return text_; }

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState controlState_;

 private:
  enum class TMouseStep : std::uint8_t { Down, Up, DoubleClick, Move };
  void MouseMessage(TMessage& m, TMouseButton button, TMouseStep step);
  void WMCancelMode(TMessage& m);
  // Shows the popup menu (AutoPopup) at the point or, from the keyboard,
  // at the top left.
  void WMContextMenu(TMessage& m);
  // A docked control going away leaves its site, which may tidy up.
  void UndockBeforeDestruction();

  AnsiString text_;  // the text while there is no window
  AnsiString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  RECT anchorRules_{};  // distances kept by anchors: right and bottom margins
  bool anchorsValid_ = false;
  bool autoSize_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  TFont* font_ = nullptr;
  bool parentFont_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  TBiDiMode bidiMode_ = bdLeftToRight;
  TControlActionLink* actionLink_ = nullptr;
  TWinControl* hostDockSite_ = nullptr;

 public:
  void UpdateAnchorRules();
  void AnchorToParent(int oldParentWidth, int oldParentHeight);
};

// ---- TWinControl ----

class TWinControl : public TControl {
  DECLARE_CLASS(TWinControl, TControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  HWND Handle();  // made when needed
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  HWND WindowHandle() const { return handle_; }
  void SetWindowHandle(HWND h) { handle_ = h; }  // the Unicode layer hides a window for a moment
  WNDPROC DefWndProc = nullptr;                  // the control's default window procedure
  WNDPROC ObjectInstance() const { return objectInstance_; }
  void MainWndProc(TMessage& m);
  void WndProc(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  void DefaultHandler(TMessage& m) override;

  void CreateHandle();
  void DestroyHandle();
  void RecreateWnd();
  virtual void CreateParams(TCreateParams& params);
  void CreateSubClass(TCreateParams& params, const char* controlClassName);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND h);

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_.at(i); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  bool ContainsControl(const TControl* c) const;
  TControl* ControlAtPos(POINT p, bool allowDisabled, bool allowWinControls = false);
  void Broadcast(TMessage& m);
  void NotifyControls(UINT msg);
  void PaintControls(HDC dc, TControl* first);
  void InvalidateRectOf(TControl* c);
  void PaintTo(HDC dc, int x, int y);

  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  void Realign() { AlignControls(nullptr); }
  // Places the aligned controls; Rect, when given, receives the client
  // area they left over.
  virtual void AlignControls(TControl* control, RECT* rect = nullptr);

  // Focus and tab order.
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  int TabOrder() const;
  void SetTabOrder(int v);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v);
  void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* cur, bool goForward, bool checkTabStop, bool checkParent);
  void SelectFirst();
  void SelectNext(TWinControl* cur, bool goForward, bool checkTabStop);

  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v) { ctl3D_ = v; }
  bool ParentBackground() const { return controlStyle_.Contains(csParentBackground); }
  void SetParentBackground(bool v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TBrush* Brush() const { return brush_; }
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }

  // Docking: a dock site keeps its dock clients, and with UseDockManager
  // its dock manager places them.
  bool DockSite() const { return dockSite_; }
  void SetDockSite(bool v);
  bool UseDockManager() const { return useDockManager_; }
  void SetUseDockManager(bool v);
  TDockManager* DockManager() const { return dockManager_; }
  int DockClientCount() const { return static_cast<int>(dockClients_.size()); }
  TControl* DockClients(int i) const { return dockClients_.at(i); }
  // Takes the control of Source in (CM_DOCKCLIENT).
  virtual void DockDrop(TDragDockObject& source, int x, int y);
  // Lets Client go to NewTarget (null: floating); false when the site
  // keeps it (CM_UNDOCKCLIENT answered non-zero).
  virtual bool DoUnDock(TWinControl* newTarget, TControl* client);

  RECT GetClientRect() override;
  POINT GetClientOrigin() override;
  void SetBounds(int left, int top, int width, int height) override;
  void Repaint() override;
  void Update() override;
  void UpdateShowing();
  void UpdateControlState();

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  friend class TControl;
  friend class TApplication;
  friend class TCustomForm;
  friend LRESULT __stdcall InitWndProc(HWND, UINT, WPARAM, LPARAM);

  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  bool DoKey(TMessage& m, bool down);
  bool DoKeyPress(TMessage& m);
  virtual void PaintWindow(HDC dc);
  void PaintHandler(TMessage& m);
  virtual void AdjustClientRect(RECT& r);
  // The dock manager the site should have: the one it has, else a dock
  // tree when it is a dock site using a dock manager, else null.
  virtual TDockManager* CreateDockManager();
  // Client becomes a child of this site (after it was placed).
  virtual void DoAddDockClient(TControl* client, const RECT& rect);
  // Client has left this site.
  virtual void DoRemoveDockClient(TControl*) {}
  void DoDock(TWinControl* newDockSite, RECT& rect) override;
  virtual void DoEnter();
  virtual void DoExit();
  TClass GetActionLinkClass() const override;
  void UpdateBounds();
  void SetZOrder(bool topMost) override;
  void FontChanged(TObject* sender) override;
  bool DoControlMsg(HWND control, TMessage& m);
  virtual bool IsControlMouseMsg(TMessage& m);
  HWND PrecedingWindow(TWinControl* control);
  void ShowControl(TControl* control);

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  int alignLevel_ = 0;

 private:
  void WMPaint(TMessage& m);
  void WMCommand(TMessage& m);
  void WMNotify(TMessage& m);
  void WMDrawItem(TMessage& m);
  void WMMeasureItem(TMessage& m);
  void WMCtlColor(TMessage& m);
  void WMSetCursor(TMessage& m);
  void WMSize(TMessage& m);
  void WMMove(TMessage& m);
  void WMWindowPosChanged(TMessage& m);
  void WMDestroy(TMessage& m);
  void WMNCDestroy(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMChar(TMessage& m);
  void WMSysChar(TMessage& m);
  void CNKeyDown(TMessage& m);
  void CNChar(TMessage& m);
  void CNCtlColor(TMessage& m);
  void CMShowingChanged(TMessage& m);
  void CMVisibleChanged(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMColorChanged(TMessage& m);
  void CMDialogChar(TMessage& m);
  void CMDialogKey(TMessage& m);
  void CMFocusChanged(TMessage& m);
  void CMDockClient(TMessage& m);
  void AlignControl(TControl* control);
  void SendFontToWindow();

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> winControls_;  // tab order
  std::vector<TControl*> allControls_;     // z order, for painting
  WNDPROC objectInstance_ = nullptr;
  TBrush* brush_ = nullptr;
  bool tabStop_ = false;
  bool ctl3D_ = true;
  bool showing_ = false;
  bool destroyed_ = false;  // WM_DESTROY came: the window is going
  bool doubleBuffered_ = false;
  int borderWidth_ = 0;
  int lastClientWidth_ = -1, lastClientHeight_ = -1;
  bool dockSite_ = false;
  bool useDockManager_ = false;
  TDockManager* dockManager_ = nullptr;  // owned
  std::vector<TControl*> dockClients_;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
  DECLARE_CLASS(TGraphicControl, TControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  TCanvas* Canvas() const { return canvas_; }
  void Dispatch(TMessage& m) override;

 protected:
  virtual void Paint() {}

 private:
  TCanvas* canvas_ = nullptr;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
  DECLARE_CLASS(TCustomControl, TWinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  TCanvas* Canvas() const { return canvas_; }
  void Dispatch(TMessage& m) override;

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

 private:
  TCanvas* canvas_ = nullptr;
};

// A canvas on a control's device context, made on demand.
class TControlCanvas : public TCanvas {
  DECLARE_CLASS(TControlCanvas, TCanvas)
 public:
  void Destroy() override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* c);
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* control_ = nullptr;
  HDC dc_ = nullptr;
  HWND wnd_ = nullptr;
};

// ---- dock managers ----

// Places the dock clients of a dock site.
class TDockManager : public TObject {
  DECLARE_CLASS(TDockManager, TObject)
 public:
  virtual void InsertControl(TControl* control, TAlign insertAt, TControl* dropControl) = 0;
  virtual void RemoveControl(TControl* control) = 0;
  virtual void ResetBounds(bool force) = 0;
};

// The default dock manager: the clients share the site's client area
// side by side, in the order they came; it follows the site's size by
// hooking the site's WindowProc.
class TDockTree : public TDockManager {
  DECLARE_CLASS(TDockTree, TDockManager)
 public:
  virtual void Create(TWinControl* dockSite);
  void Destroy() override;
  TWinControl* DockSite() const { return dockSite_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  void InsertControl(TControl* control, TAlign insertAt, TControl* dropControl) override;
  void RemoveControl(TControl* control) override;
  void ResetBounds(bool force) override;

 private:
  void WindowProcHook(TMessage& m);

  TWinControl* dockSite_ = nullptr;
  TWndMethod oldWndProc_;
  std::vector<TControl*> controls_;
};

// ---- window identity ----

// The two window properties every library window carries, both holding
// its control.
ATOM ControlAtom();
ATOM WindowAtom();
const AnsiString& ControlAtomString();
const AnsiString& WindowAtomString();
TWinControl* FindControl(HWND wnd);
// The control whose window the current thread is creating.
TWinControl*& CreationControl();
LRESULT __stdcall InitWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);
// The library's first window procedure, for the Unicode layer's own.
WNDPROC LibraryInitWndProc();

TControl* FindDragTarget(POINT pos, bool allowDisabled);
TCustomForm* GetParentForm(TControl* control);
TControl* FindVCLWindow(POINT pos);

// The mouse.
POINT MouseCursorPos();

void InitializeControls();
void FinalizeControls();
