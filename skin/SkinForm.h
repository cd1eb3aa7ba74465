// The window skinner: one per skinned top-level window. It subclasses
// the window, sizes and paints the frame, caption, caption buttons and
// menu bar from the skin, cuts the window region from the transparent
// pixels of the borders, draws the menu items of the window's menus and
// its own system menu, and keeps the control skinners attached to the
// window's controls.
#pragma once

#include <memory>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "SkinData.h"

class TSkinForm;
class TSkinMenu;
class TMenuBtn;

// ---- the control layer ----

// A control skinner as the window skinner keeps it; the control
// skinners implement it.
class ISkinControl {
 public:
  // The object freed when the window is unskinned.
  virtual TComponent* SkinnerObject() = 0;
  virtual HWND SkinnedWindow() const = 0;
  // kControlWindowGone once its window was destroyed.
  virtual int StateCode() const = 0;
  // The screen rectangle of the window at its last paint.
  virtual TRect SkinnedWindowRect() const = 0;
  virtual void Detach() = 0;
  virtual void SkinChanged() = 0;

 protected:
  ~ISkinControl() = default;
};
constexpr int kControlWindowGone = 6;

// The control classification: which control skinner each control and
// child window of a skinned window gets. Installed by the control
// skinners' unit; without it windows are skinned without their controls.
class TSkinControlLayer {
 public:
  virtual ~TSkinControlLayer() = default;
  // The controls of a form: every control it owns, then its tab order.
  virtual void ClassifyControls(TSkinForm& skinner, TWinControl* form) = 0;
  // One child window, by its window class (also a size grip as it is made).
  virtual void ClassifyChildWindow(TSkinForm& skinner, HWND child) = 0;
  // The scroll-bar skinner of the control is replaced by a new one.
  virtual void ReplaceScrollSkinner(TSkinForm& skinner, HWND control) = 0;
};

// ---- objects of the non-client area ----

constexpr int kNCNormal = 1;
constexpr int kNCPressed = 2;
constexpr int kNCHot = 3;

class TNCObject {
 public:
  explicit TNCObject(TSkinForm& owner) : Owner(owner) {}
  virtual ~TNCObject();
  TNCObject(const TNCObject&) = delete;
  TNCObject& operator=(const TNCObject&) = delete;

  virtual void Press();
  virtual void Release();
  virtual void Hover();
  virtual void Leave();
  virtual void Paint() {}

  TSkinForm& Owner;
  TRect Bounds{};  // window coordinates
  bool Visible = false;
  int State = kNCNormal;
  bool Enabled = true;
};

// A caption button.
class TWinSysButton : public TNCObject {
 public:
  TWinSysButton(TSkinForm& owner, TDataSkinSysButton& element) : TNCObject(owner), Element(element) {}
  void Paint() override;
  TDataSkinSysButton& Element;
};

// The signed screen coordinates of a mouse message's point.
inline int PointX(LPARAM l) { return static_cast<short>(LOWORD(l)); }
inline int PointY(LPARAM l) { return static_cast<short>(HIWORD(l)); }

// Window kinds, border kinds, caption flags, window states and stages.
constexpr int kMdiNone = 0, kMdiFrame = 1, kMdiChild = 2;
constexpr int kBorderSizeable = 0, kBorderSingle = 1, kBorderNone = 2, kBorderDialog = 3;
constexpr unsigned kCaptionMaximize = 1, kCaptionMinimize = 2, kCaptionHelpBox = 4, kCaptionSysMenu = 8,
                   kCaptionRemoved = 16;
constexpr int kStateNormal = 0, kStateMaximized = 1, kStateMinimized = 2;
constexpr int kStageAttached = 0, kStageRunning = 1, kStageSkinChange = 3, kStageDestroying = 4,
              kStageResizing = 5, kStageReleased = 6;

// A stretch of a window skinner's own code in which messages run: the
// application's message processing, or a menu loop. Handlers and timers
// that run there may unskin the window and free the skinner: the code
// after it asks Alive first.
class TSkinFormLoop {
 public:
  explicit TSkinFormLoop(TSkinForm& skinner) : TSkinFormLoop(skinner, false, nullptr) {}
  ~TSkinFormLoop();
  TSkinFormLoop(const TSkinFormLoop&) = delete;
  TSkinFormLoop& operator=(const TSkinFormLoop&) = delete;
  bool Alive() const { return skinner_ != nullptr; }

 protected:
  TSkinFormLoop(TSkinForm& skinner, bool menu, TPopupMenu* popup);

 private:
  friend class TSkinForm;
  TSkinForm* skinner_;
  bool menu_;
  TPopupMenu* popup_;
  TOwn<TPopupMenu> released_;
  TSkinFormLoop* outer_;
};

// A menu loop that a window skinner runs (a popup of its menu bar, the
// skin's system menu); it ends when the skinner lets go of the window. A
// system popup that the skinner lets go of while the loop shows it is
// freed once the loop has returned.
class TSkinMenuLoop : public TSkinFormLoop {
 public:
  explicit TSkinMenuLoop(TSkinForm& skinner, TPopupMenu* popup = nullptr) : TSkinFormLoop(skinner, true, popup) {}
};

class TSkinForm : public TComponent {
  DECLARE_CLASS(TSkinForm, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // The classification installed by the control skinners' unit.
  static TSkinControlLayer* ControlLayer;

  // ---- attaching and detaching ----
  void SetWindow(HWND window, const AnsiString& windowName);
  void AttachForm(TSkinData* skinData, TWinControl* form);
  void Install(TSkinData* skinData);
  void Unskin();
  // The window is going away: procedures restored, nothing else.
  void ReleaseWindow();
  void ApplySkinChange();
  void RepaintWindow();
  void SetCaptionStyle(bool shown);
  void FrameChanged();

  // ---- control skinners ----
  // True when the skinner was in the list already.
  bool RegisterControlSkinner(ISkinControl* skinner);
  void UnregisterControlSkinner(ISkinControl* skinner);
  const std::vector<ISkinControl*>& ControlSkinners() const { return controls_; }
  void FreeControlSkinners();
  void PurgeDestroyedControlSkinners();
  void SkinAllControls(TWinControl* form);
  void SkinChildWindows(HWND window);
  void ClassifyChildWindow(HWND child);
  // For a raw window: the control skinner under the mouse, told by the
  // skinner itself; the hover timer tells it when the mouse has left.
  void SetHoveredControl(ISkinControl* skinner);
  ISkinControl* HoveredControl() const { return hoveredControl_; }
  TCanvas* ControlCanvas() const { return controlCanvas_.get(); }

  // ---- the frame ----
  void LoadFrameMetrics();
  void FreeCaptionButtons();
  void ApplyFrameSize(bool reread);
  void PaintFrame(HDC dc);
  void UpdateRegion();
  void RemoveRegion();
  TPoint ScreenToWindowPoint(int x, int y) const;
  TWinSysButton* CaptionButtonAt(TPoint p) const;
  void UpdateButtonVisibility(TWinSysButton& button);
  void LayoutCaptionButtons();
  void DoButtonAction(TWinSysButton& button);
  void DrawWindowIcon();
  // Draws the window icon (or the icon bitmap) at the point.
  void DrawIconAt(HDC dc, int x, int y);

  // ---- the menu bar and menus ----
  // Both answer false when the skinner was freed while the menu was open.
  bool TrackMenuButton(TMenuBtn* button);
  TMenuBtn* ButtonByAccelerator(WideChar key) const;
  void ClickMenuButton(TMenuBtn* button);
  void SetItemSkinned(TMenuItem* item, bool on);
  void SetPopupsOwnerDraw(TComponent* component, bool on);
  void SetMainMenusOwnerDraw(TComponent* component, bool on);
  void MeasureMenuItem(TObject* sender, TCanvas* canvas, int& width, int& height);
  void MeasurePopupItem(TObject* sender, TCanvas* canvas, int& width, int& height);
  void DrawMenuItem(TObject* sender, TCanvas* canvas, TRect rect, bool selected);
  void DrawItemContent(TMenuItem* item, TCanvas* canvas, bool selected, const TRect& rect);
  void BuildSystemMenu();
  bool ShowSystemMenu(TPoint screenPoint);

  // ---- what the window is ----
  HWND Window() const { return window_; }
  TWinControl* FormObject() const { return form_; }
  TSkinData* SkinData() const { return skinData_; }
  const AnsiString& WindowName() const { return windowName_; }
  bool FrameSkinning() const { return frameSkinning_; }
  int Stage() const { return stage_; }
  int MdiKind() const { return mdiKind_; }
  int BorderKind() const { return borderKind_; }
  unsigned CaptionFlags() const { return captionFlags_; }
  int WindowState() const { return windowState_; }
  void SetWindowState(int state) { windowState_ = state; }
  bool IsActive() const { return active_; }
  bool IsDialogClass() const { return dialogClass_; }
  bool Tracking() const { return tracking_; }
  void SetTracking(bool on) { tracking_ = on; }
  HMENU TrackedPopup() const { return trackedPopup_; }
  TPopupMenu* SystemPopup() const { return systemPopup_; }
  TSkinMenu* MenuBar() const { return menuBar_; }
  TNCObject* HotObject() const { return hotObject_; }
  void SetHotObject(TNCObject* object) { hotObject_ = object; }
  const std::vector<std::unique_ptr<TWinSysButton>>& CaptionButtons() const { return captionButtons_; }
  bool RegionOwned() const { return regionOwned_; }
  // The skinned frame widths.
  int LeftBorder() const { return leftBorder_; }
  int CaptionHeight() const { return captionHeight_; }
  int RightBorder() const { return rightBorder_; }
  int BottomBorder() const { return bottomBorder_; }
  int MenuBandHeight() const { return menuBand_; }
  const TRect& CaptionTextRect() const { return captionTextRect_; }
  // The active MDI child of a frame is maximized.
  bool ActiveMdiChildMaximized() const;

 protected:
  void Notification(TComponent* c, TOperation op) override;

 private:
  friend class TSkinMenu;
  friend class TSkinFormLoop;

  void WndProc(TMessage& m);
  void StageTwo(TMessage& m);
  void StageThree(TMessage& m);
  void FormWndProc(TMessage& m);
  void MdiClientWndProc(TMessage& m);
  LRESULT PassOn(const TMessage& m) const;
  void PassOnTo(TMessage& m) const { m.Result = PassOn(m); }
  void Start();
  // Gives a window hidden until the start its visibility back.
  void ShowAgain();
  void HandleSize(TMessage& m);
  void HandleSysCommand(TMessage& m);
  bool HandleMenuKeys(TMessage& m);
  void HandleDialogChar(TMessage& m);
  void HandleMenuChanged(TMessage& m);
  void HoverTimerTick(TObject* sender);
  void SetHoverTimer(bool on);
  void ReadStyle();
  void ReadPlacementState();
  void RestoreProcedures();
  void ReducedDetach();
  void SysMenuStyle(bool set);
  // An open menu of this window ends, and the menu bar's tracking forgets
  // this skinner.
  void EndMenuLoops();
  void ForgetMenuTracking();
  void ReleaseSystemPopup();

  // Non-client messages.
  void NCCalcSize(TMessage& m);
  void NCHitTest(TMessage& m);
  void NCPaint(TMessage& m);
  void NCActivate(TMessage& m);
  void NCMouseMove(TMessage& m);
  void NCLButtonDown(TMessage& m);
  void NCLButtonUp(TMessage& m);
  void NCLButtonDblClk(TMessage& m);
  void NCRButtonDown(TMessage& m);
  void OpenMenuAt(TMessage& m);
  TNCObject* ObjectAt(TPoint p) const;
  void PaintBorder(HDC dc, int side, const TRect& rect);
  void PaintCaption(HDC dc);
  void PaintCaptionText(TCanvas* canvas, const TRect& area);
  void PaintCaptionButtons(HDC dc);
  void Maximize();
  void Minimize();
  WideString CaptionText() const;

  // Menus.
  void MeasureItem(TMessage& m);
  void DrawItem(TMessage& m);
  void DrawSkinnedItem(TMenuItem* item, TCanvas* canvas, const TRect& rect, bool selected, HMENU menu);
  void DrawItemText(TCanvas* canvas, TMenuItem* item, const WideString& text, TRect& rect, UINT flags,
                    bool selected, bool measuring);
  // Handlers given to a menu item are recorded, and taken back from every
  // recorded item when the skinner lets go of its window.
  void ItemBound(TMenuItem* item);
  void UnbindMenuItems();
  void SystemMenuClick(TObject* sender);
  void Nt4MenuClick(TObject* sender);

  // Procedures.
  TWndMethod savedFormProc_;
  TWindowSubclass subclass_;
  TWindowSubclass mdiClientSubclass_;
  bool unicode_ = false;

  TOwn<TFont> captionFont_;
  TOwn<TTimer> hoverTimer_;
  WideString captionPrefix_ = L"  ";
  WideString captionSuffix_ = L" ";
  AnsiString className_;
  bool savedMenuUpdate_ = true;
  bool frameSkinning_ = false;
  bool framePainting_ = true;  // off while a menu change is passed on
  DWORD lastSysMenuClick_ = 0;
  DWORD doubleClickTime_ = 0;
  HWND ownerWindow_ = nullptr;
  HICON windowIcon_ = nullptr;
  int smallIconSize_ = 0;
  int leftBorder_ = 0, captionHeight_ = 0, rightBorder_ = 0, bottomBorder_ = 0;
  TRect windowRect_{};
  TRect captionTextRect_{};
  int systemFrameWidth_ = 0, systemFrameHeight_ = 0;
  int menuBand_ = 0;
  bool tracking_ = false;
  bool rightToLeft_ = false;
  bool dialogClass_ = false;
  bool child_ = false;
  TPopupMenu* systemPopup_ = nullptr;  // owned
  HWND mdiClient_ = nullptr;
  HMENU windowMenu_ = nullptr;
  HMENU systemMenu_ = nullptr;
  HMENU trackedPopup_ = nullptr;
  TColor savedColor_ = clBtnFace;
  DWORD style_ = 0;
  int rightAlignedEdge_ = 0;
  TNCObject* hotObject_ = nullptr;
  bool regionOwned_ = false;
  TWinControl* form_ = nullptr;
  HWND window_ = nullptr;
  TOwn<TCanvas> controlCanvas_;
  TSkinData* skinData_ = nullptr;
  TSkinMenu* menuBar_ = nullptr;  // owned
  std::vector<std::unique_ptr<TWinSysButton>> captionButtons_;
  TOwn<TBitmap> iconBitmap_;
  TOwn<TBitmap> captionBitmap_;
  std::vector<ISkinControl*> controls_;
  int windowWidth_ = 0, windowHeight_ = 0;
  int regionWidth_ = 0, regionHeight_ = 0;
  bool active_ = true;
  int mdiKind_ = kMdiNone;
  int borderKind_ = kBorderSingle;
  unsigned captionFlags_ = 0;
  int windowState_ = kStateNormal;
  int stage_ = kStageAttached;
  ISkinControl* hoveredControl_ = nullptr;
  bool hiddenUntilStart_ = false;
  AnsiString windowName_;
  TSkinFormLoop* loop_ = nullptr;  // the innermost running
  std::vector<TMenuItem*> boundItems_;
};
