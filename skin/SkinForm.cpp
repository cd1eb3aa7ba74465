/*
 * Skins the frame of a top-level, MDI or dialog window. Install subclasses the window (and an MDI
 * client it finds), turns its styles into border and caption flags, and may hide it; Start,
 * reached through SKM_START, skins the child controls, resizes the frame and shows the window
 * again. Messages go through WndProc, then StageTwo for frame-skinned windows, then StageThree
 * once the window is past the attached stage; each level passes on what it does not handle.
 * FormWndProc wraps the form object's own procedure and MdiClientWndProc wraps the MDI client's.
 * Unskin, ReleaseWindow and ReducedDetach undo the setup, and TSkinFormLoop tells nested loops
 * when the skinner is freed inside them.
 */
#include "SkinForm.h"

#include <algorithm>
#include <utility>

#include "SkinManager.h"
#include "SkinMenu.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TSkinForm)

TSkinControlLayer* TSkinForm::ControlLayer = nullptr;

namespace {

// The themed platform's undocumented caption-drawing message.
constexpr UINT WM_NCUAHDRAWCAPTION = 0xAE;

// GetClassNameA copies at most 100 characters plus the terminator; the zeroed buffer gives an
// empty name if the call fails.
AnsiString ClassNameOf(HWND window) {
  char name[101] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A published property set from text, when the object has it.
void SetPublished(TObject* obj, const char* name, const char* value) {
  // Without such a property, or without a setter, nothing is written.
  if (const TPropInfo* prop = GetPropInfo(obj, name); prop && prop->Set) SetPropValueText(obj, prop, value);
}

// Writes an empty method, which detaches any handler; properties of other kinds or without a
// setter are left alone.
void ClearPublishedEvent(TObject* obj, const char* name) {
  if (const TPropInfo* prop = GetPropInfo(obj, name); prop && prop->Set && prop->Kind() == TTypeKind::tkMethod)
    SetMethodProp(obj, prop, TMethod{});
}

}  // namespace

void TSkinForm::Create(TComponent* owner) {
  TComponent::Create(owner);
  doubleClickTime_ = GetDoubleClickTime();
  smallIconSize_ = GetSystemMetrics(SM_CXSMICON);
  captionFont_ = Make<TFont>();
  // If the non-client metrics query fails, the caption font keeps its defaults.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    captionFont_->AssignLogFont(metrics.lfCaptionFont);
  controlCanvas_ = Make<TCanvas>();
  iconBitmap_ = Make<TBitmap>();
  captionBitmap_ = Make<TBitmap>();
}

void TSkinForm::Destroy() {
  // Freed while its window lives: the window gets its procedures back.
  if (subclass_.Active()) ReleaseWindow();
  // Menu loops are ended and the system popup released while loop_ still lists the loops, because
  // ReleaseSystemPopup searches that chain for the loop tracking the popup.
  EndMenuLoops();
  ReleaseSystemPopup();
  // Loops still running learn that this skinner is gone.
  for (TSkinFormLoop* loop = loop_; loop; loop = loop->outer_) loop->skinner_ = nullptr;
  loop_ = nullptr;
  FreeControlSkinners();
  FreeCaptionButtons();
  hoverTimer_.reset();
  FreeAndNil(menuBar_);
  if (SkinManager) {
    // The manager's MDI fields are cleared only if they still name this frame's client, so a frame
    // registered since is kept.
    if (mdiKind_ == kMdiFrame && SkinManager->MdiClient == mdiClient_) {
      SkinManager->MdiClient = nullptr;
      SkinManager->MdiFrameForm = nullptr;
    }
    SkinManager->ForgetWindow(this);
  }
  TComponent::Destroy();
}

// Must run before AttachForm or Install, which read window_.
void TSkinForm::SetWindow(HWND window, const AnsiString& windowName) {
  window_ = window;
  windowName_ = windowName;
}

// ---- attaching ----

void TSkinForm::AttachForm(TSkinData* skinData, TWinControl* form) {
  form_ = form;
  // The before-event sees the form and window before anything has changed.
  if (skinData->OnBeforeSkinForm) skinData->OnBeforeSkinForm(form, window_, windowName_);
  if (skinData->SkinControls.Contains(xcMenuItem)) SetPublished(form, "AutoScroll", "False");
  Install(skinData);
  if (frameSkinning_) {
    // The old procedure is kept for FormWndProc to call on and for RestoreProcedures to put back;
    // without frame skinning the form's procedure is never replaced.
    savedFormProc_ = form->WindowProc;
    form->WindowProc = MakeEvent<&TSkinForm::FormWndProc>(this);
  }
  // Restored on unskinning unless the window is being destroyed.
  savedColor_ = form->Color();
  form->SetColor(skinData->ColorButtonFace);
  if (skinData->SkinControls.Contains(xcMenuItem)) SetMainMenusOwnerDraw(form, true);
}

void TSkinForm::Install(TSkinData* skinData) {
  // A second call while the window is subclassed returns at once, so the timer and flags are not
  // set up twice.
  if (subclass_.Active()) return;
  if (SkinManager) SkinManager->Running = kManagerRunning;
  skinData_ = skinData;
  // Created disabled; Start enables it once the window is skinned.
  hoverTimer_ = Make<TTimer>(nullptr);
  hoverTimer_->SetEnabled(false);
  hoverTimer_->SetInterval(250);
  hoverTimer_->SetOnTimer(MakeEvent<&TSkinForm::HoverTimerTick>(this));
  frameSkinning_ = skinData->SkinControls.Contains(xcMainMenu);

  style_ = GetWindowLongA(window_, GWL_STYLE);
  const DWORD exStyle = GetWindowLongA(window_, GWL_EXSTYLE);
  rightToLeft_ = (exStyle & WS_EX_LEFTSCROLLBAR) != 0;
  child_ = (style_ & WS_CHILD) != 0;
  className_ = ClassNameOf(window_);
  ownerWindow_ = GetWindow(window_, GW_OWNER);

  captionFlags_ = 0;
  if ((style_ & WS_SYSMENU) || systemMenu_) captionFlags_ |= kCaptionSysMenu;
  if (style_ & WS_MINIMIZEBOX) captionFlags_ |= kCaptionMinimize;
  // The context-help extended style also sets the maximize flag.
  if ((style_ & WS_MAXIMIZEBOX) || (exStyle & WS_EX_CONTEXTHELP)) captionFlags_ |= kCaptionMaximize;
  ReadPlacementState();

  // Only the first child whose class is "mdiclient", in any case, makes this an MDI frame.
  for (HWND c = GetTopWindow(window_); c; c = GetWindow(c, GW_HWNDNEXT))
    if (LowerCase(ClassNameOf(c)) == "mdiclient") {
      mdiKind_ = kMdiFrame;
      mdiClient_ = c;
      if (SkinManager) {
        SkinManager->MdiClient = c;
        SkinManager->MdiFrameForm = form_;
      }
      break;
    }
  // A window counts as an MDI child only if it is not a frame; with xoMDIChildBorder the system
  // keeps drawing the child's frame.
  if (mdiKind_ != kMdiFrame && (exStyle & WS_EX_MDICHILD)) {
    mdiKind_ = kMdiChild;
    if (skinData->Options.Contains(xoMDIChildBorder)) frameSkinning_ = false;
  }

  // Both caption bits are needed: WS_BORDER alone gives kBorderNone. The dialog-frame extended
  // style then overrides any of the four results.
  if ((style_ & WS_CAPTION) != WS_CAPTION) borderKind_ = kBorderNone;
  else if (style_ & WS_THICKFRAME) borderKind_ = kBorderSizeable;
  else if (style_ & DS_MODALFRAME) borderKind_ = kBorderDialog;
  else borderKind_ = kBorderSingle;
  if (exStyle & WS_EX_DLGMODALFRAME) borderKind_ = kBorderDialog;

  // On Windows 2000 the window goes without WS_CAPTION while it is skinned.
  const DWORD version = SkinManager ? SkinManager->SystemVersion : GetVersion();
  // GetVersion sets the high bit on non-NT systems; the low byte is the major version and the next
  // byte the minor, so the test takes major version 5 or more with minor 0. The caption is then
  // removed for app windows on NT, or for windows with no owner that are not MDI children.
  const bool nt = (version & 0x80000000u) == 0;
  if (LOBYTE(LOWORD(version)) >= 5 && HIBYTE(LOWORD(version)) == 0 &&
      (((exStyle & WS_EX_APPWINDOW) && nt) || (!ownerWindow_ && mdiKind_ != kMdiChild)))
    captionFlags_ |= kCaptionRemoved;

  // Picks the subclassing flavour and the WM_SETTEXT path in FormWndProc.
  unicode_ = IsWindowUnicode(window_) != FALSE;
  // The standard dialog class and TMessageForm are always treated as dialog frames.
  if (className_ == "#32770" || className_ == "TMessageForm") {
    borderKind_ = kBorderDialog;
    dialogClass_ = true;
  }
  // Out of sight until the start, which skins the controls and sizes
  // the frame: the window then appears once, skinned.
  if (SkinManager && SkinManager->HideUntilStart && !child_ && frameSkinning_ && borderKind_ != kBorderNone &&
      (style_ & WS_VISIBLE)) {
    // Only the style bit is cleared, so nothing is hidden through the window manager; ShowAgain
    // sets it back and redraws.
    hiddenUntilStart_ = true;
    style_ &= ~WS_VISIBLE;
    SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(style_));
  }
  // The bit-button exclusion changes the shared skin data, so every window using it is affected.
  if (SkinIsWin9x()) skinData->SkinControls.Exclude(xcBitBtn);

  if (mdiKind_ == kMdiFrame) {
    // WM_MDICREATE clears MenuUpdate and WM_MDIDESTROY puts this value back once no child is
    // active.
    savedMenuUpdate_ = skinData->MenuUpdate;
    mdiClientSubclass_.Subclass(mdiClient_, MakeEvent<&TSkinForm::MdiClientWndProc>(this), false);
  }

  // The window itself is subclassed after the MDI client.
  subclass_.Subclass(window_, MakeEvent<&TSkinForm::WndProc>(this), unicode_);

  if (frameSkinning_) {
    windowMenu_ = GetMenu(window_);
    // A menu bar is built only when the window has a menu and is not an MDI child; menuBand_
    // reserves a menu's height for it.
    if (windowMenu_ && mdiKind_ != kMdiChild) {
      menuBar_ = New<TSkinMenu>(this);
      menuBar_->Setup(this, skinData);
      menuBand_ = GetSystemMetrics(SM_CYMENU);
      if (auto* form = Cast<TCustomForm>(form_)) menuBar_->SetMenu(form->Menu());
      menuBar_->Build();
    }
    // The caption is kept on a minimized window and on an MDI child that would open into a
    // maximized MDI area.
    if (!(mdiKind_ == kMdiChild && SkinManager && SkinManager->MdiMaximized()) && windowState_ != kStateMinimized)
      SetCaptionStyle(false);
    LoadFrameMetrics();
  } else {
    // Without frame skinning the stage goes straight to running, so Start skips the frame resize.
    stage_ = kStageRunning;
  }
  if (mdiKind_ == kMdiChild) {
    // An MDI child's caption plus menu band is padded to at least the system caption height plus
    // frame width: with a least of 23 and a caption of 18, menuBand_ becomes 5.
    const int least = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
    if (captionHeight_ < least) menuBand_ = least - captionHeight_;
    if (windowState_ == kStateMaximized && SkinManager) SkinManager->SetMdiMaximized(true);
  }
}

void TSkinForm::Start() {
  // Frame sizes are measured as window minus client: a window 800 wide with a client 784 wide
  // gives systemFrameWidth_ 16. Unskin adds these back when it restores the system frame.
  systemMenu_ = GetSystemMenu(window_, FALSE);
  DrawWindowIcon();
  RECT w{}, c{};
  GetWindowRect(window_, &w);
  GetClientRect(window_, &c);
  systemFrameWidth_ = (w.right - w.left) - c.right;
  systemFrameHeight_ = (w.bottom - w.top) - c.bottom;
  if (hiddenUntilStart_) {
    // Shown before the controls are skinned, and the manager stops hiding later windows.
    ShowAgain();
    if (SkinManager) SkinManager->HideUntilStart = false;
  }

  if (form_) SkinAllControls(form_);
  else SkinChildWindows(window_);

  // Only a window still at the attached stage gets its frame resized; the frame-less path has
  // already set running.
  if (stage_ == kStageAttached) {
    auto resize = [this] {
      // While resizing, HandleSize leaves the region alone, since it updates regions only when
      // running or changing skin.
      stage_ = kStageResizing;
      ApplyFrameSize(false);
      stage_ = kStageRunning;
    };
    if (mdiKind_ == kMdiChild) {
      // A maximized MDI child asks its parent, the MDI client, for a full redraw; a minimized one
      // gets its caption back.
      if (windowState_ == kStateMaximized)
        PostMessageA(GetParent(window_), SKM_MDIREDRAW, reinterpret_cast<WPARAM>(window_), 0);
      else if (windowState_ == kStateMinimized) SetCaptionStyle(true);
      else {
        resize();
        UpdateRegion();
      }
    } else if (!child_ && borderKind_ != kBorderNone && windowState_ != kStateMinimized) {
      resize();
      if (windowState_ == kStateNormal) UpdateRegion();
      else if (windowState_ == kStateMaximized) FrameChanged();
    }
  }
  // Announces the skinning, then runs the after-event; the stage becomes running and hover
  // tracking starts only after that.
  SendMessageA(window_, SKM_SKINNED, 0, SKIN_MARKER);
  if (skinData_->OnAfterSkinForm) skinData_->OnAfterSkinForm(form_, window_, windowName_);
  stage_ = kStageRunning;
  hoverTimer_->SetEnabled(true);
}

void TSkinForm::ShowAgain() {
  if (!hiddenUntilStart_) return;
  hiddenUntilStart_ = false;
  // Reads the current style, not style_, so changes made while hidden are kept.
  style_ = GetWindowLongA(window_, GWL_STYLE) | WS_VISIBLE;
  SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(style_));
  // What was drawn while it was hidden went nowhere.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// ---- detaching ----

// The window, its form object, its MDI client and the menu items given
// handlers get back what they had before.
void TSkinForm::RestoreProcedures() {
  // Menu items are unbound first; the form's procedure is put back only if one was saved.
  UnbindMenuItems();
  if (form_ && savedFormProc_) {
    form_->WindowProc = savedFormProc_;
    savedFormProc_.Clear();
  }
  // A procedure put in front of one since keeps its place: ours stays
  // in the chain behind it, passing messages on.
  subclass_.Release();
  mdiClientSubclass_.Release();
}

void TSkinForm::Unskin() {
  // Menu loops end and a hidden window is shown before any restoring; windows without frame
  // skinning take the reduced path.
  EndMenuLoops();
  ShowAgain();
  if (!frameSkinning_) {
    ReducedDetach();
    return;
  }
  ReleaseSystemPopup();
  if (hoverTimer_) hoverTimer_->SetEnabled(false);
  // Returns if the window is no longer subclassed, so a second call stops here.
  if (!subclass_.Active()) return;
  RestoreProcedures();
  FreeControlSkinners();
  if (form_) {
    SetPopupsOwnerDraw(form_, false);
    if (skinData_->SkinControls.Contains(xcMenuItem)) SetMainMenusOwnerDraw(form_, false);
    if (stage_ != kStageDestroying) form_->SetColor(savedColor_);
  }
  // The system menu style and caption come back before the resize, so the system frame exists when
  // the size is set.
  SysMenuStyle(true);
  SetCaptionStyle(true);
  if (menuBar_) {
    // The menu handle goes back to the window before the menu bar is freed.
    SetMenu(window_, menuBar_->MenuHandle());
    FreeAndNil(menuBar_);
  }
  // A window not started yet never had the skinned frame: it keeps its size.
  if (stage_ != kStageDestroying && stage_ != kStageAttached && (mdiKind_ == kMdiChild || !child_)) {
    // The client keeps its size; the system's frame comes back around it.
    RECT r{};
    GetWindowRect(window_, &r);
    POINT origin{r.left, r.top};
    // For an MDI child the position is converted to the parent's client coordinates, which
    // SetWindowPos expects for child windows.
    if (mdiKind_ == kMdiChild) ScreenToClient(GetParent(window_), &origin);
    // Width gains the system frame less the skinned side borders: a 400-wide window with borders 4
    // and 4 and a system frame width of 16 becomes 408. Height works the same way with the caption
    // and bottom border.
    SetWindowPos(window_, nullptr, origin.x, origin.y,
                 r.right - r.left + systemFrameWidth_ - leftBorder_ - rightBorder_,
                 r.bottom - r.top + systemFrameHeight_ - captionHeight_ - bottomBorder_,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // The system owns and deletes the region it was given.
  SetWindowRgn(window_, nullptr, TRUE);
  // The region is cleared, so no width or height is remembered for it.
  regionOwned_ = false;
  regionWidth_ = regionHeight_ = 0;
}

void TSkinForm::ReleaseWindow() {
  // Releases procedures, control skinners and the menu bar, but leaves style, colour, size and
  // region as they are; WM_NCDESTROY and Destroy use it.
  EndMenuLoops();
  if (!frameSkinning_) {
    ReducedDetach();
    return;
  }
  ReleaseSystemPopup();
  if (hoverTimer_) hoverTimer_->SetEnabled(false);
  if (!subclass_.Active()) return;
  RestoreProcedures();
  FreeControlSkinners();
  FreeAndNil(menuBar_);
}

// For windows without frame skinning, where only controls and menus were skinned.
void TSkinForm::ReducedDetach() {
  if (hoverTimer_) hoverTimer_->SetEnabled(false);
  FreeControlSkinners();
  if (form_) {
    SetPopupsOwnerDraw(form_, false);
    if (skinData_->SkinControls.Contains(xcMenuItem)) SetMainMenusOwnerDraw(form_, false);
    if (stage_ != kStageDestroying) form_->SetColor(savedColor_);
  }
  RestoreProcedures();
  // Each control among the form's components is invalidated so it repaints without the skin,
  // unless the window is being destroyed.
  if (form_ && stage_ != kStageDestroying)
    for (int i = 0; i < form_->ComponentCount(); ++i)
      if (auto* control = Cast<TControl>(form_->Components(i))) control->Invalidate();
}

// ---- loops that run inside the skinner ----

TSkinFormLoop::TSkinFormLoop(TSkinForm& skinner, bool menu, TPopupMenu* popup)
    : skinner_(&skinner), menu_(menu), popup_(popup), outer_(skinner.loop_) {
  // Pushes this loop on the skinner's chain; the destructor pops it only if the skinner still
  // lives, since Destroy nulls skinner_.
  skinner.loop_ = this;
}

TSkinFormLoop::~TSkinFormLoop() {
  if (skinner_) skinner_->loop_ = outer_;
}

void TSkinForm::EndMenuLoops() {
  // One EndMenu is enough: the search stops at the first menu loop in the chain.
  for (const TSkinFormLoop* loop = loop_; loop; loop = loop->outer_)
    if (loop->menu_) {
      EndMenu();
      ForgetMenuTracking();
      return;
    }
}

void TSkinForm::ReleaseSystemPopup() {
  // Without a system popup there is nothing to release.
  if (!systemPopup_) return;
  for (TSkinFormLoop* loop = loop_; loop; loop = loop->outer_) {
    // The loop still tracking the popup receives it, so the popup is not freed under that loop.
    if (loop->popup_ != systemPopup_) continue;
    // Still tracked: drawn without this skinner until the loop returns
    // and frees it.
    TPopupMenu* popup = std::exchange(systemPopup_, nullptr);
    RemoveComponent(popup);
    for (int i = 0; i < popup->Items()->Count(); ++i) {
      // Draw and measure handlers are cleared so the popup no longer calls into this skinner.
      popup->Items()->Items(i)->OnDrawItem.Clear();
      popup->Items()->Items(i)->OnMeasureItem.Clear();
    }
    loop->released_.reset(popup);
    return;
  }
  // No loop holds it: it is freed now and the pointer nulled.
  FreeAndNil(systemPopup_);
}

void TSkinForm::ApplySkinChange() {
  if (form_) {
    // The form and each form it owns get the new button-face colour.
    form_->SetColor(skinData_->ColorButtonFace);
    for (int i = 0; i < form_->ComponentCount(); ++i)
      if (auto* owned = Cast<TCustomForm>(form_->Components(i))) owned->SetColor(skinData_->ColorButtonFace);
  }
  // Iterates a copy, since SkinChanged may register or unregister skinners.
  const std::vector<ISkinControl*> skinners = controls_;
  for (ISkinControl* s : skinners) s->SkinChanged();
  // Marks the skin change, during which HandleSize keeps updating the region as ApplyFrameSize
  // resizes.
  stage_ = kStageSkinChange;
  if (frameSkinning_ && form_) {
    SetPopupsOwnerDraw(form_, true);
    ApplyFrameSize(true);
    // A full relayout of the form.
    form_->SetHeight(form_->Height() + 1);
    form_->SetHeight(form_->Height() - 1);
  }
  SendMessageA(window_, SKM_SKINNED, 0, SKIN_MARKER);
  if (skinData_->OnAfterSkinForm) skinData_->OnAfterSkinForm(form_, window_, windowName_);
  stage_ = kStageRunning;
}

void TSkinForm::RepaintWindow() {
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
}

void TSkinForm::SetCaptionStyle(bool shown) {
  // Acts only on windows whose caption is removed while skinned; the style is read afresh and
  // written only if it changes.
  if (!(captionFlags_ & kCaptionRemoved)) return;
  style_ = GetWindowLongA(window_, GWL_STYLE);
  const DWORD style = shown ? style_ | WS_CAPTION : style_ & ~WS_CAPTION;
  if (style != style_) SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(style));
  style_ = style;
}

void TSkinForm::FrameChanged() {
  // Makes the system recalculate and repaint the non-client area without moving or sizing the
  // window.
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TSkinForm::ReadPlacementState() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window_, &placement);
  switch (placement.showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: windowState_ = kStateMinimized; break;
    case SW_SHOWMAXIMIZED: windowState_ = kStateMaximized; break;
    // Any other show command, such as SW_SHOWNORMAL, counts as normal.
    default: windowState_ = kStateNormal;
  }
}

// ---- control skinners ----

bool TSkinForm::RegisterControlSkinner(ISkinControl* skinner) {
  // Returns true when the skinner was already registered, adding no duplicate, and false when it
  // is newly added.
  if (std::find(controls_.begin(), controls_.end(), skinner) != controls_.end()) return true;
  controls_.push_back(skinner);
  return false;
}

void TSkinForm::UnregisterControlSkinner(ISkinControl* skinner) {
  // The hovered pointer is dropped so the timer cannot use a skinner that is going away.
  if (hoveredControl_ == skinner) hoveredControl_ = nullptr;
  auto it = std::find(controls_.rbegin(), controls_.rend(), skinner);
  // Removes the last matching entry; next(it).base() turns the reverse iterator into the forward
  // one at the same element.
  if (it != controls_.rend()) controls_.erase(std::next(it).base());
}

void TSkinForm::FreeControlSkinners() {
  hoveredControl_ = nullptr;
  // Frees front to back; each entry is erased before its object is freed, so a skinner that
  // unregisters itself while freed finds nothing to remove.
  while (!controls_.empty()) {
    ISkinControl* skinner = controls_.front();
    TComponent* object = skinner->SkinnerObject();
    // A tool bar must not call handlers of a skinner that is gone.
    if (TComponent* owner = object->Owner(); owner && owner->ClassType()->ClassNameInAncestry("TToolBar")) {
      ClearPublishedEvent(owner, "OnCustomDraw");
      ClearPublishedEvent(owner, "OnCustomDrawButton");
    }
    // A skinner whose window is already gone is not detached, only freed.
    if (skinner->StateCode() != kControlWindowGone) skinner->Detach();
    controls_.erase(controls_.begin());
    Free(object);
  }
}

void TSkinForm::PurgeDestroyedControlSkinners() {
  // Walks backwards and rechecks the bound on each step, since freeing one skinner may remove
  // others from the list.
  for (std::size_t i = controls_.size(); i-- > 0;) {
    if (i >= controls_.size() || controls_[i]->StateCode() != kControlWindowGone) continue;
    TComponent* object = controls_[i]->SkinnerObject();
    controls_.erase(controls_.begin() + static_cast<std::ptrdiff_t>(i));
    Free(object);
  }
}

void TSkinForm::SkinAllControls(TWinControl* form) {
  // Skinners of destroyed windows are dropped before the form's controls are classified again;
  // without a control layer only the popups are handled.
  PurgeDestroyedControlSkinners();
  if (ControlLayer) ControlLayer->ClassifyControls(*this, form);
  if (skinData_->SkinControls.Contains(xcPopupMenu)) SetPopupsOwnerDraw(form, true);
}

void TSkinForm::SkinChildWindows(HWND window) {
  // Only direct children that carry WS_CHILD are classified.
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongA(c, GWL_STYLE) & WS_CHILD) ClassifyChildWindow(c);
}

void TSkinForm::ClassifyChildWindow(HWND child) {
  if (ControlLayer) ControlLayer->ClassifyChildWindow(*this, child);
}

// ---- the subclassed window procedure ----

LRESULT TSkinForm::PassOn(const TMessage& m) const {
  return subclass_.CallPrevious(m);
}

// This first level runs with or without frame skinning.
void TSkinForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_NCPAINT:
      // Non-client painting is swallowed until Start has resized the frame.
      if (stage_ == kStageAttached) {
        m.Result = 0;
        return;
      }
      break;
    case WM_ERASEBKGND:
      PassOnTo(m);
      // Windows with no form object get the button-face fill after the previous procedure.
      if (!form_) {
        RECT r{};
        GetClientRect(window_, &r);
        FillRect(reinterpret_cast<HDC>(m.WParam), &r, skinData_->ButtonFaceBrush.get());
        m.Result = 1;
      }
      return;
    case WM_NCDESTROY:
      // Destroying stage first, so the release keeps the colour and size; the message is passed on
      // after the release and the stage ends as released.
      stage_ = kStageDestroying;
      ReleaseWindow();
      PassOnTo(m);
      stage_ = kStageReleased;
      return;
    case WM_NCACTIVATE:
      if (stage_ == kStageAttached && mdiKind_ != kMdiChild) {
        m.Result = 0;
        return;
      }
      break;
    // Always swallowed, so the system draws no caption over the skinned one.
    case WM_NCUAHDRAWCAPTION:
      m.Result = 0;
      return;
    case WM_INITMENUPOPUP:
      // Records whether the popup now opening is the system menu or one from the menu bar.
      if (SkinManager)
        SkinManager->PopupKind =
            reinterpret_cast<HMENU>(m.WParam) == systemMenu_ ? kPopupSystemMenu : kPopupFromMenuBar;
      PassOnTo(m);
      return;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      PassOnTo(m);
      // Raw windows draw button and static text transparently; statics also get the button-face
      // brush.
      if (!form_) {
        SetBkMode(reinterpret_cast<HDC>(m.WParam), TRANSPARENT);
        if (m.Msg == WM_CTLCOLORSTATIC) m.Result = reinterpret_cast<LRESULT>(skinData_->ButtonFaceBrush.get());
      }
      return;
    case SKM_START: Start(); return;
    case SKM_REPLACESCROLL:
      if (ControlLayer) ControlLayer->ReplaceScrollSkinner(*this, reinterpret_cast<HWND>(m.WParam));
      return;
    case SKM_ISSKINNED:
      // Answers at once and posts SKM_SKINNED for the asker to receive later.
      m.Result = 1;
      PostMessageA(window_, SKM_SKINNED, 0, SKIN_MARKER);
      return;
  }
  if (!frameSkinning_) PassOnTo(m);
  else StageTwo(m);
}

void TSkinForm::StageTwo(TMessage& m) {
  // Child windows other than MDI children pass through unskinned.
  if (mdiKind_ != kMdiChild && (style_ & WS_CHILD)) {
    PassOnTo(m);
    return;
  }
  switch (m.Msg) {
    case WM_COMMAND:
      switch (LOWORD(m.WParam)) {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_CLOSE:
        case SC_RESTORE:
          // The skinned system menu's commands.
          PostMessageA(window_, WM_SYSCOMMAND, LOWORD(m.WParam), 0);
          return;
      }
      PassOnTo(m);
      return;
    case WM_GETMINMAXINFO:
      PassOnTo(m);
      // The caption comes back while the window is minimized or is a maximized MDI child.
      ReadPlacementState();
      SetCaptionStyle(windowState_ == kStateMinimized || (windowState_ == kStateMaximized && mdiKind_ == kMdiChild));
      return;
    case WM_SIZE:
      HandleSize(m);
      if (stage_ != kStageAttached && !(mdiKind_ == kMdiChild && windowState_ == kStateMaximized)) HandleSize(m);
      return;
    case WM_ACTIVATE:
    // Only records the active state; the message still reaches StageThree.
    case WM_NCACTIVATE: active_ = LOBYTE(m.WParam) != 0; break;
    case WM_WINDOWPOSCHANGED:
      ReadPlacementState();
      PassOnTo(m);
      return;
    case WM_MENUSELECT:
      if (tracking_) TSkinMenu::MenuSelected(m.WParam, m.LParam);
      PassOnTo(m);
      return;
    case WM_SYSCOMMAND: HandleSysCommand(m); return;
    case SKM_OPENMENU: OpenMenuAt(m); return;
    case CM_MENUCHANGED: HandleMenuChanged(m); return;
  }
  StageThree(m);
}

void TSkinForm::StageThree(TMessage& m) {
  // Until Start runs, and while an MDI child is maximized, the system handles the non-client area.
  if (stage_ == kStageAttached || (mdiKind_ == kMdiChild && windowState_ == kStateMaximized)) {
    PassOnTo(m);
    return;
  }
  switch (m.Msg) {
    case WM_DRAWITEM: DrawItem(m); return;
    case WM_MEASUREITEM: MeasureItem(m); return;
    case WM_NCCALCSIZE: NCCalcSize(m); return;
    case WM_NCHITTEST: NCHitTest(m); return;
    case WM_NCPAINT: NCPaint(m); return;
    case WM_NCACTIVATE: NCActivate(m); return;
    case WM_NCMOUSEMOVE: NCMouseMove(m); return;
    case WM_NCLBUTTONDOWN: NCLButtonDown(m); return;
    case WM_NCLBUTTONUP: NCLButtonUp(m); return;
    case WM_NCLBUTTONDBLCLK: NCLButtonDblClk(m); return;
    case WM_NCRBUTTONDOWN: NCRButtonDown(m); return;
    case SKM_PAINTFRAME: PaintFrame(nullptr); return;
  }
  PassOnTo(m);
}

void TSkinForm::HandleSize(TMessage& m) {
  PassOnTo(m);
  switch (m.WParam) {
    case SIZE_RESTORED: windowState_ = kStateNormal; break;
    case SIZE_MINIMIZED: windowState_ = kStateMinimized; break;
    case SIZE_MAXIMIZED: windowState_ = kStateMaximized; break;
  }
  // A minimized window, and an MDI child that is not normal or sits in a maximized MDI area, keep
  // their region.
  if (windowState_ == kStateMinimized) return;
  if (mdiKind_ == kMdiChild && ((SkinManager && SkinManager->MdiMaximized()) || windowState_ != kStateNormal)) return;
  if (stage_ == kStageRunning || stage_ == kStageSkinChange) UpdateRegion();
}

void TSkinForm::HandleSysCommand(TMessage& m) {
  // Menu keys come first; the low four bits of the command are masked off before the command is
  // compared.
  if (HandleMenuKeys(m)) return;
  switch (m.WParam & 0xFFF0) {
    case SC_MINIMIZE:
      windowState_ = kStateMinimized;
      if (mdiKind_ == kMdiChild) SetCaptionStyle(true);
      break;
    case SC_MAXIMIZE: windowState_ = kStateMaximized; break;
    case SC_RESTORE:
      windowState_ = kStateNormal;
      if (mdiKind_ == kMdiChild) {
        SetCaptionStyle(false);
        if (SkinManager && SkinManager->MdiMaximized()) SkinManager->SetMdiMaximized(false);
      }
      break;
  }
  PassOnTo(m);
}

void TSkinForm::OpenMenuAt(TMessage& m) {
  const TPoint p = ScreenToWindowPoint(PointX(m.LParam), PointY(m.LParam));
  // Caption buttons take precedence over menu buttons at the same point.
  if (!CaptionButtonAt(p) && menuBar_)
    if (TMenuBtn* button = menuBar_->ButtonAt(p)) TrackMenuButton(button);
  m.Result = 0;
}

void TSkinForm::HandleMenuChanged(TMessage& m) {
  // Frame painting is off while the previous procedure handles the change.
  framePainting_ = false;
  PassOnTo(m);
  framePainting_ = true;
  if (!GetMenu(window_)) return;
  if (menuBar_ && skinData_->MenuUpdate) {
    menuBar_->SetMenuHandle(GetMenu(window_));
    menuBar_->BuildFromMenu();
    PaintFrame(nullptr);
  }
  // The window's own menu is taken away so only the skinned menu bar shows; the bar is rebuilt
  // from it first when MenuUpdate is set.
  SetMenu(window_, nullptr);
}

// ---- the form's library procedure ----

void TSkinForm::FormWndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETTEXT:
      // A hidden window has no caption to repaint, so the text is just passed on.
      if (!IsWindowVisible(window_)) {
        savedFormProc_(m);
        return;
      }
      if (unicode_ || mdiKind_ == kMdiChild) {
        savedFormProc_(m);
      } else {
        // The system would paint its own caption with the new text.
        SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
        savedFormProc_(m);
        SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
        // The loop guard lets this code find out whether the skinner was freed while messages ran.
        const TSkinFormLoop loop(*this);
        if (Application) Application->ProcessMessages();
        // What ran may have unskinned the window or freed this skinner.
        if (!loop.Alive() || !subclass_.Active()) return;
      }
      // With a maximized window and an MDI client, the client is asked to redraw.
      if (windowState_ == kStateMaximized && SkinManager && SkinManager->MdiClient)
        PostMessageA(SkinManager->MdiClient, SKM_MDIREDRAW, reinterpret_cast<WPARAM>(window_), 0);
      // A minimized window gets its frame painted directly, others a frame change.
      if (windowState_ == kStateMinimized) PaintFrame(nullptr);
      else FrameChanged();
      return;
    case SKM_SKINCHANGE: ApplySkinChange(); return;
    case CM_DIALOGCHAR: HandleDialogChar(m); return;
    case SKM_PAINTINTO:
      // Only a request carrying the marker is answered; a zero WParam paints nothing but still
      // answers.
      if (m.LParam == SKIN_MARKER) {
        if (m.WParam) PaintFrame(reinterpret_cast<HDC>(m.WParam));
        m.Result = SKIN_MARKER;
      }
      return;
    // Returns the marker only to a query that carries it, otherwise 1.
    case SKM_QUERY: m.Result = m.LParam == SKIN_MARKER ? SKIN_MARKER : 1; return;
  }
  savedFormProc_(m);
}

// ---- the MDI client's procedure ----

void TSkinForm::MdiClientWndProc(TMessage& m) {
  // A copy of the client handle is used throughout.
  const HWND client = mdiClient_;
  auto passOn = [&] { m.Result = mdiClientSubclass_.CallPrevious(m); };
  switch (m.Msg) {
    case WM_NCDESTROY:
      // Passed on first, then the subclass is released.
      passOn();
      mdiClientSubclass_.Release();
      return;
    case WM_NCCALCSIZE:
      // Unless xoMDIScrollbar is set, the client's scroll bar styles are removed before its frame
      // is calculated.
      if (frameSkinning_ && !skinData_->Options.Contains(xoMDIScrollbar)) {
        const DWORD style = GetWindowLongA(client, GWL_STYLE);
        if (style & (WS_HSCROLL | WS_VSCROLL))
          SetWindowLongA(client, GWL_STYLE, static_cast<LONG>(style & ~(WS_HSCROLL | WS_VSCROLL)));
      }
      passOn();
      return;
    case WM_MDICREATE:
      skinData_->MenuUpdate = false;
      passOn();
      return;
    case WM_MDIDESTROY:
      passOn();
      if (frameSkinning_) {
        if (SkinManager) SkinManager->SetMdiMaximized(ActiveMdiChildMaximized());
        // Once no child is active, MenuUpdate gets its saved value back and the menu bar is
        // rebuilt.
        if (!SendMessageA(client, WM_MDIGETACTIVE, 0, 0) && menuBar_) {
          skinData_->MenuUpdate = savedMenuUpdate_;
          menuBar_->BuildFromMenu();
        }
      }
      return;
    case WM_MDITILE:
    case WM_MDICASCADE:
      // Tiling or cascading ends the maximized state first.
      if (frameSkinning_ && SkinManager && SkinManager->MdiMaximized()) SkinManager->SetMdiMaximized(false);
      passOn();
      return;
    case WM_MDISETMENU:
      passOn();
      if (frameSkinning_) {
        // A new menu rebuilds the bar; the window's own menu is then removed.
        if (m.WParam && menuBar_) menuBar_->Rebuild();
        SetMenu(window_, nullptr);
      }
      return;
    case SKM_MDIREDRAW:
      RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      return;
  }
  passOn();
}

bool TSkinForm::ActiveMdiChildMaximized() const {
  if (mdiKind_ != kMdiFrame || !mdiClient_) return false;
  BOOL maximized = FALSE;
  // WM_MDIGETACTIVE writes the maximized flag through LParam; the result is true only with an
  // active child that is maximized.
  const LRESULT active = SendMessageA(mdiClient_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
  return active && maximized;
}

// ---- the hover timer ----

void TSkinForm::SetHoveredControl(ISkinControl* skinner) {
  // Only raw windows with no form object track hovered controls here; setting the same skinner
  // again does nothing.
  if (form_ || skinner == hoveredControl_) return;
  // The mouse went from one control straight to the next.
  if (hoveredControl_) SendMessageA(hoveredControl_->SkinnedWindow(), CM_MOUSELEAVE, 0, 0);
  hoveredControl_ = skinner;
}

void TSkinForm::SetHoverTimer(bool on) {
  if (!hoverTimer_) return;
  hoverTimer_->SetEnabled(on);
  // Turning tracking off sends the leave message to any hovered control.
  if (!on && hoveredControl_) {
    SendMessageA(hoveredControl_->SkinnedWindow(), CM_MOUSELEAVE, 0, 0);
    hoveredControl_ = nullptr;
  }
}

void TSkinForm::HoverTimerTick(TObject*) {
  // No hover tracking while a menu is tracked.
  if (tracking_) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  if (hotObject_) {
    const TPoint p = ScreenToWindowPoint(cursor.x, cursor.y);
    if (!PtInRect(&hotObject_->Bounds, p)) {
      // Kept in a local so Leave runs on the object before the hot pointer is cleared.
      TNCObject* object = hotObject_;
      object->Leave();
      hotObject_ = nullptr;
    }
  }
  if (!form_ && hoveredControl_) {
    const TRect r = hoveredControl_->SkinnedWindowRect();
    // A control loses its hover once the cursor is outside its screen rectangle.
    if (!PtInRect(&r, cursor)) {
      SendMessageA(hoveredControl_->SkinnedWindow(), CM_MOUSELEAVE, 0, 0);
      hoveredControl_ = nullptr;
    }
  }
}

void TSkinForm::SysMenuStyle(bool set) {
  // Skipped for windows whose caption is removed; the flag is cleared, or set only when a system
  // menu exists.
  if (captionFlags_ & kCaptionRemoved) return;
  style_ = GetWindowLongA(window_, GWL_STYLE);
  DWORD style = style_;
  if (!set) style &= ~WS_SYSMENU;
  else if (systemMenu_) style |= WS_SYSMENU;
  if (style != style_) SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(style));
  style_ = style;
}
