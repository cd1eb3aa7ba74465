// The frame of a skinned window: its metrics, the non-client messages,
// painting of borders, caption and caption buttons, the caption buttons'
// states and actions, and the window region.
#include <algorithm>
#include <vector>

#include "AnsiToWide.h"
#include "SkinDraw.h"
#include "SkinForm.h"
#include "SkinManager.h"
#include "SkinMenu.h"

namespace {

// Lets a unique_ptr hold an icon made by CopyImage, so DestroyIcon runs on every path out of
// DrawIconAt.
struct TIconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter>;

// Actions 3 and 11 are the buttons that show the window icon: LoadFrameMetrics sizes them by the
// icon, they are drawn with DrawIconAt instead of their skin bitmap, and a double click on them
// closes the window.
bool IsIconAction(int action) { return action == 3 || action == 11; }

}  // namespace

// ---- objects of the non-client area ----

TNCObject::~TNCObject() {
  // Clears the owner's hot pointer so it never points at a freed button; every button is freed
  // whenever FreeCaptionButtons clears the list.
  if (Owner.HotObject() == this) Owner.SetHotObject(nullptr);
}

void TNCObject::Press() {
  // The previous hot object goes back to normal first, even when this one is hidden and so never
  // becomes hot.
  if (TNCObject* hot = Owner.HotObject(); hot && hot != this) hot->Leave();
  if (!Visible) return;
  Owner.SetHotObject(this);
  State = kNCPressed;
  Paint();
}

void TNCObject::Release() {
  if (!Visible) return;
  // Goes to the hot look, not the normal one, because the mouse is still over the object; the hot
  // pointer stays as Press set it.
  State = kNCHot;
  Paint();
}

void TNCObject::Hover() {
  TNCObject* hot = Owner.HotObject();
  // Moving within the object that is already hot returns here, so a stream of mouse moves does not
  // repaint it again and again.
  if (hot == this) return;
  if (hot) hot->Leave();
  if (!Visible) return;
  Owner.SetHotObject(this);
  State = kNCHot;
  Paint();
}

void TNCObject::Leave() {
  // A hidden object leaves the hot pointer as it is; NCMouseMove clears it itself for that case.
  if (!Visible) return;
  Owner.SetHotObject(nullptr);
  State = kNCNormal;
  Paint();
}

void TWinSysButton::Paint() {
  TBitmap* image = Element.Bitmap.get();
  if (!Visible || image->Empty()) return;
  // The state constants double as frame numbers: normal 1, pressed 2, hot 3. Hot with Visibility
  // 100 uses frame 4; a disabled button uses 4 when the bitmap has more than 3 frames, else 1;
  // std::min keeps the frame within the count, so a 2-frame bitmap shows hot as frame 2.
  const int count = std::max(Element.FrameCount, 1);
  int frame = State;
  if (State == kNCHot && Element.Visibility == 100) frame = 4;
  if (!Enabled) frame = count > 3 ? 4 : 1;
  // Draws straight onto the window DC in window coordinates, outside the caption bitmap
  // PaintCaption composes, so a state change repaints just this button.
  const TWindowDC dc(Owner.Window());
  if (IsIconAction(Element.Action)) Owner.DrawIconAt(dc.Get(), Bounds.left, Bounds.top);
  else DrawFrameStretched(dc.Get(), Bounds, image, std::min(frame, count), count, true);
}

// ---- metrics ----

void TSkinForm::LoadFrameMetrics() {
  // With no skin loaded the metrics keep their earlier values.
  if (skinData_->NoSkin()) return;
  if (borderKind_ == kBorderNone) {
    leftBorder_ = captionHeight_ = rightBorder_ = bottomBorder_ = menuBand_ = 0;
  } else {
    const TSkinData& d = *skinData_;
    // Frame widths come from one frame of each border bitmap: the top and bottom divide the height
    // by the frame count, the sides the width. E.g. a top bitmap 60 high with 2 frames gives a
    // caption 30 high; a count of 0 counts as 1.
    captionHeight_ = d.SkinBorderTop->Bitmap->Height() / std::max(d.SkinBorderTop->FrameCount, 1);
    leftBorder_ = d.SkinBorderLeft->Bitmap->Width() / std::max(d.SkinBorderLeft->FrameCount, 1);
    rightBorder_ = d.SkinBorderRight->Bitmap->Width() / std::max(d.SkinBorderRight->FrameCount, 1);
    bottomBorder_ = d.SkinBorderBottom->Bitmap->Height() / std::max(d.SkinBorderBottom->FrameCount, 1);
  }
  // The button list is rebuilt from the skin's elements on each call, so old buttons and any hot
  // pointer to them go first.
  FreeCaptionButtons();
  for (const auto& element : skinData_->SkinCaptionButtons) {
    auto button = std::make_unique<TWinSysButton>(*this, *element);
    // The icon is rendered into iconBitmap_; an element without its own bitmap and an empty
    // application icon take a copy so layout has a size, and FrameCount 1 makes the whole bitmap
    // one frame.
    if (IsIconAction(element->Action)) {
      // The icon button is laid out by the size of the icon it shows.
      DrawWindowIcon();
      if (element->Bitmap->Empty()) element->Bitmap->Assign(iconBitmap_.get());
      if (skinData_->AppIcon()->Empty()) skinData_->AppIcon()->Assign(iconBitmap_.get());
      element->FrameCount = 1;
    }
    captionButtons_.push_back(std::move(button));
  }
}

void TSkinForm::FreeCaptionButtons() { captionButtons_.clear(); }

void TSkinForm::DrawWindowIcon() {
  // The bitmap is filled with the skin's transparent colour, so where no icon is drawn it stays
  // transparent. The small icon is asked for first, then the big one; with neither, windowIcon_
  // stays null and DrawIconAt draws this bitmap instead.
  const int w = smallIconSize_, h = GetSystemMetrics(SM_CYSMICON);
  iconBitmap_->SetPixelFormat(pf24bit);
  iconBitmap_->SetSize(w, h);
  TCanvas* canvas = iconBitmap_->Canvas();
  canvas->Brush()->SetColor(clSkinTransparent);
  canvas->FillRect(Rect(0, 0, w, h));
  windowIcon_ = reinterpret_cast<HICON>(SendMessageA(window_, WM_GETICON, ICON_SMALL, 0));
  if (!windowIcon_) windowIcon_ = reinterpret_cast<HICON>(SendMessageA(window_, WM_GETICON, ICON_BIG, 0));
  if (windowIcon_) DrawIconAt(canvas->Handle(), 0, 0);
}

void TSkinForm::DrawIconAt(HDC dc, int x, int y) {
  const int w = smallIconSize_, h = GetSystemMetrics(SM_CYSMICON);
  // Without a window icon the bitmap from DrawWindowIcon is drawn with its transparent colour
  // keyed out.
  if (!windowIcon_) {
    DrawTransparent(dc, Rect(x, y, x + w, y + h), iconBitmap_.get(), clSkinTransparent);
    return;
  }
  // LR_COPYFROMRESOURCE asks for the icon's own image at the small size; if the copy fails
  // DrawIconEx scales the original. The copy is destroyed on return.
  const TIconHandle copy(static_cast<HICON>(CopyImage(windowIcon_, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE)));
  DrawIconEx(dc, x, y, copy ? copy.get() : windowIcon_, w, h, 0, nullptr, DI_NORMAL);
}

void TSkinForm::ApplyFrameSize(bool reread) {
  // A maximized window keeps its size; only the frame is recalculated.
  if (windowState_ == kStateMaximized) {
    FrameChanged();
    return;
  }
  RECT client{};
  GetClientRect(window_, &client);
  int clientWidth = client.right, clientHeight = client.bottom;
  // On a normal attach the form's client size is the reference, and menuBand_ taken off here is
  // added back below, so the form's height is kept. E.g. client 400x300, borders 4/30/4/4, band
  // 20: width 408, height 280+30+4+20=334. When rereading, for dialogs and during a skin change
  // the current client rect is used.
  if (!reread && form_ && !dialogClass_ && stage_ != kStageSkinChange) {
    // The form's client keeps its size; the real menu bar is gone.
    clientWidth = form_->ClientWidth();
    clientHeight = form_->ClientHeight() - (mdiKind_ == kMdiChild ? 0 : menuBand_);
  }
  int width = clientWidth + leftBorder_ + rightBorder_;
  const int height = clientHeight + captionHeight_ + bottomBorder_ + menuBand_;

  if (dialogClass_ && !reread) {
    // A dialog is widened to show its whole caption, its controls centred.
    HDC dc = GetDC(window_);
    const HGDIOBJ font = SelectObject(dc, captionFont_->Handle());
    const WideString text = CaptionText();
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, font);
    ReleaseDC(window_, dc);
    // needed is the title's left and right parts plus the caption text in the caption font. E.g.
    // width 200, needed 260: shift 30, every child moves 30 right and the window becomes 260 wide.
    const int needed = skinData_->SkinTitle->LeftWidth + size.cx + skinData_->SkinTitle->RightWidth;
    if (width < needed) {
      const int shift = (needed - width) / 2;
      // Collected first: the children keep their order while they move.
      std::vector<HWND> children;
      for (HWND c = GetWindow(window_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
      for (HWND c : children) {
        RECT r{};
        GetWindowRect(c, &r);
        // Child rects are converted from screen to client coordinates because SetWindowPos places
        // children relative to their parent.
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(c, nullptr, r.left + shift, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      width = needed;
    }
  }
  // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where NCCalcSize applies the skinned
  // frame widths to the new size.
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  // The client moved within the window: bits copied along may not have
  // been painted yet.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

TPoint TSkinForm::ScreenToWindowPoint(int x, int y) const {
  // Adds the frame widths above and left of the client, giving coordinates from the window's
  // top-left as the buttons' Bounds use. E.g. client origin at screen (100,200), left border 4,
  // caption 30, band 20: screen (110,205) becomes (14,55). A minimized MDI child gets no offset.
  POINT p{x, y};
  ScreenToClient(window_, &p);
  if (!(mdiKind_ == kMdiChild && windowState_ == kStateMinimized)) {
    p.x += leftBorder_;
    p.y += captionHeight_ + menuBand_;
  }
  return p;
}

// ---- non-client messages ----

void TSkinForm::NCCalcSize(TMessage& m) {
  // The form without a rectangle array is passed on, and its result replaced by zero.
  if (!m.WParam) {
    PassOnTo(m);
    m.Result = 0;
    return;
  }
  auto& params = *reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
  // The proposed window rect is kept before the default handler overwrites rgrc[0] with its own
  // client rect.
  const RECT proposed = params.rgrc[0];
  PassOnTo(m);
  // A maximized or minimized MDI child and a borderless window keep the system's client rect.
  if ((mdiKind_ == kMdiChild && windowState_ != kStateNormal) || borderKind_ == kBorderNone) {
    params.rgrc[1] = params.rgrc[0];
    m.Result = WVR_VALIDRECTS;
    return;
  }
  int x = proposed.left, y = proposed.top, cx = RectWidth(proposed), cy = RectHeight(proposed);
  // A WINDOWPOS sent with the message supplies the position and size instead of the proposed rect.
  if (const WINDOWPOS* pos = params.lppos) {
    x = pos->x;
    y = pos->y;
    cx = pos->cx;
    cy = pos->cy;
  }
  // E.g. a window at (0,0) 408x334 with borders 4/30/4/4 and band 20 gets client (4,50)-(404,330).
  params.rgrc[0] = Rect(x + leftBorder_, y + captionHeight_ + menuBand_, x + cx - rightBorder_, y + cy - bottomBorder_);
  params.rgrc[1] = params.rgrc[0];
  m.Result = WVR_VALIDRECTS;
}

void TSkinForm::NCHitTest(TMessage& m) {
  PassOnTo(m);
  // Only points the system calls nowhere or caption are reclassified; sizing borders and the
  // client keep the system's answer. With caption 30 and band 20, y 10 becomes caption and y 40
  // menu; y 0 to 3 keeps the system's answer.
  if (m.Result != HTNOWHERE && m.Result != HTCAPTION) return;
  const TPoint p = ScreenToWindowPoint(PointX(m.LParam), PointY(m.LParam));
  if (p.y > 3) m.Result = HTCAPTION;
  if (p.y > captionHeight_ && menuBand_ > 0) m.Result = HTMENU;
}

void TSkinForm::NCPaint(TMessage& m) {
  // Without WS_SYSMENU the system draws and answers no caption buttons
  // of its own.
  SysMenuStyle(false);
  m.Result = 0;
  // When framePainting_ is off the message is answered without drawing, but the style change above
  // still happens.
  if (!framePainting_) return;
  // A maximized MDI child and a borderless window get the default painting.
  if ((mdiKind_ == kMdiChild && windowState_ == kStateMaximized) || borderKind_ == kBorderNone) {
    PassOnTo(m);
    return;
  }
  // PaintFrame gets the window DC itself; the update region in WParam is not used.
  PaintFrame(nullptr);
}

void TSkinForm::NCActivate(TMessage& m) {
  // The hover timer runs only while the window is active, and NCMouseMove ignores moves while
  // inactive. Returning 1 lets the activation change proceed.
  active_ = m.WParam != 0;
  SetHoverTimer(active_);
  if (mdiKind_ == kMdiFrame) SendMessageA(mdiClient_, WM_NCACTIVATE, m.WParam, 0);
  if (mdiKind_ == kMdiChild) PassOnTo(m);
  if (!(mdiKind_ == kMdiChild && windowState_ == kStateMaximized)) PaintFrame(nullptr);
  m.Result = 1;
}

TNCObject* TSkinForm::ObjectAt(TPoint p) const {
  // Caption buttons are tested before the menu bar's buttons, so an overlap goes to the caption
  // button.
  if (TWinSysButton* button = CaptionButtonAt(p)) return button;
  return menuBar_ ? menuBar_->ButtonAt(p) : nullptr;
}

TWinSysButton* TSkinForm::CaptionButtonAt(TPoint p) const {
  for (const auto& b : captionButtons_)
    if (b->Visible && b->Element.Action >= 0 && PtInRect(&b->Bounds, p)) return b.get();
  return nullptr;
}

void TSkinForm::NCMouseMove(TMessage& m) {
  m.Result = 0;
  if (!active_) return;
  if (TNCObject* object = ObjectAt(ScreenToWindowPoint(PointX(m.LParam), PointY(m.LParam)))) {
    object->Hover();
    return;
  }
  if (TNCObject* hot = hotObject_) {
    hot->Leave();
    // Cleared here as well, because Leave keeps the pointer when the object was hidden.
    hotObject_ = nullptr;
  }
  PassOnTo(m);
}

void TSkinForm::NCLButtonDown(TMessage& m) {
  if (TNCObject* object = ObjectAt(ScreenToWindowPoint(PointX(m.LParam), PointY(m.LParam)))) {
    // An inactive window is brought to the foreground before the press; a menu button then opens
    // its popup at once inside TrackMenuButton's menu loop, and only m is touched after it.
    if (!active_) SetForegroundWindow(window_);
    object->Press();
    if (auto* button = dynamic_cast<TMenuBtn*>(object)) TrackMenuButton(button);
    m.Result = 0;
    return;
  }
  // A maximized window is not dragged by its caption.
  if (windowState_ == kStateMaximized && active_ && m.WParam == HTCAPTION) m.WParam = HTMENU;
  PassOnTo(m);
}

void TSkinForm::NCLButtonUp(TMessage& m) {
  if (TNCObject* object = ObjectAt(ScreenToWindowPoint(PointX(m.LParam), PointY(m.LParam)))) {
    // The action runs only when the button is the hot one; a release over any other object is
    // swallowed without action.
    if (auto* button = dynamic_cast<TWinSysButton*>(object); button && hotObject_ == button) {
      button->Release();
      DoButtonAction(*button);
    }
    m.Result = 0;
    return;
  }
  PassOnTo(m);
}

void TSkinForm::NCLButtonDblClk(TMessage& m) {
  m.Result = 0;
  if (TWinSysButton* button = CaptionButtonAt(ScreenToWindowPoint(PointX(m.LParam), PointY(m.LParam)))) {
    // A double click on an icon button closes the window; on other buttons it does nothing.
    // Elsewhere Maximize restores a maximized window, Minimize a minimized one, and a normal
    // window with a maximize box maximizes.
    if (IsIconAction(button->Element.Action)) {
      hoverTimer_->SetEnabled(false);
      PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return;
  }
  if (windowState_ == kStateMaximized) Maximize();
  else if (windowState_ == kStateMinimized) Minimize();
  else if (captionFlags_ & kCaptionMaximize) Maximize();
  else PassOnTo(m);
}

void TSkinForm::NCRButtonDown(TMessage& m) {
  // A right click on the caption opens the skin's system menu at the mouse point; MDI children are
  // left to the system.
  if (m.WParam == HTCAPTION && mdiKind_ != kMdiChild) {
    ShowSystemMenu(Point(PointX(m.LParam), PointY(m.LParam)));
    m.Result = 0;
    return;
  }
  PassOnTo(m);
}

// ---- caption buttons ----

void TSkinForm::UpdateButtonVisibility(TWinSysButton& button) {
  // Both visibility codes go through one table, first choosing the variant for codes 6, 8, 10, 200
  // and the ranges; the button shows only when both allow it. E.g. Visibility 2 on a maximized
  // window hides it; a second code of -1 hides it always.
  const TDataSkinSysButton& e = button.Element;
  const bool maximized = windowState_ == kStateMaximized;
  const bool maxBox = captionFlags_ & kCaptionMaximize, minBox = captionFlags_ & kCaptionMinimize;
  const bool sysMenu = captionFlags_ & kCaptionSysMenu, helpBox = captionFlags_ & kCaptionHelpBox;
  // first: the element's Visibility, else its Visibility1.
  auto shown = [&](int value, bool first) -> bool {
    switch (value) {
      case 0: return true;
      case 1: return maximized;
      case 2: return !maximized;
      case 3: return active_;
      case 4: return !active_;
      case 5: return false;
      case 6:
      case 8: return first ? (minBox || maxBox) && sysMenu : minBox || maxBox;
      case 7: return !maxBox;
      case 9: return !minBox;
      case 10: return first ? !(helpBox && (minBox || maxBox)) : helpBox;
      case 100: return mdiKind_ == kMdiFrame && ActiveMdiChildMaximized() && menuBar_;
      case 200: return first && !dialogClass_ && borderKind_ == kBorderDialog;
    }
    // Codes 201 to 999 count as shown for the first code only.
    if (value >= 201 && value <= 999) return first;
    // Codes 1000 to 2000 ask the window: SKM_BUTTONVISIBLE carries the code and the action, and a
    // positive answer shows the button.
    if (value >= 1000 && value <= 2000)
      return first && SendMessageA(window_, SKM_BUTTONVISIBLE, static_cast<WPARAM>(value), e.Action) > 0;
    return false;  // -1 and anything else: not shown
  };
  button.Visible = shown(e.Visibility, true) && shown(e.Visibility1, false);
  // The action then overrides: 0 needs the system menu style; 1 and 2 stay shown but are disabled
  // without their box or the system menu; icon actions and 12 are hidden on dialog borders.
  // Enabled is set only for actions 1 and 2.
  switch (e.Action) {
    case 0:
      if (!sysMenu) button.Visible = false;
      break;
    case 1: button.Enabled = maxBox && sysMenu; break;
    case 2: button.Enabled = minBox && sysMenu; break;
    case 3:
    case 11:
    case 12:
      if (borderKind_ == kBorderDialog) button.Visible = false;
      break;
  }
}

void TSkinForm::LayoutCaptionButtons() {
  // rightAlignedEdge_ ends as the largest left edge among right-aligned buttons, 0 if none.
  // PaintCaptionText reads it before this runs, so it sees the previous layout's value.
  rightAlignedEdge_ = 0;
  for (const auto& b : captionButtons_) {
    UpdateButtonVisibility(*b);
    const TDataSkinSysButton& e = b->Element;
    if (!b->Visible || e.Bitmap->Empty()) continue;
    // Width is one frame of the side-by-side frames; height is the whole bitmap.
    const int w = e.Bitmap->Width() / std::max(e.FrameCount, 1), h = e.Bitmap->Height();
    TRect r = Rect(0, 0, w, h);
    switch (e.Align) {
      case 0: OffsetRect(&r, e.Xcoord, e.Ycoord); break;
      case 1:
        // Align 1 counts Xcoord from the right edge: window 408 wide, Xcoord 30 gives left 378.
        // Align codes 2, 3, 8 and 9 sit beside captionTextRect_; unknown codes leave the button at
        // (0,0).
        OffsetRect(&r, windowWidth_ - e.Xcoord, e.Ycoord);
        rightAlignedEdge_ = std::max(rightAlignedEdge_, static_cast<int>(r.left));
        break;
      case 2:
      case 8: OffsetRect(&r, captionTextRect_.left - w - e.Xcoord, e.Ycoord); break;
      case 3:
      case 9: OffsetRect(&r, e.Xcoord + captionTextRect_.right, e.Ycoord); break;
      case 100: {
        const int menuBarLeft = skinData_->SkinMenuBar ? skinData_->SkinMenuBar->LeftWidth : 0;
        // Align 100 sits in the menu band, centred: caption 30, band 20, a button 16 high gets top
        // 32.
        OffsetRect(&r, windowWidth_ - e.Xcoord - rightBorder_ - menuBarLeft, captionHeight_ + (menuBand_ - h) / 2);
        break;
      }
    }
    b->Bounds = r;
  }
}

void TSkinForm::DoButtonAction(TWinSysButton& button) {
  const int action = button.Element.Action;
  switch (action) {
    case 0: {
      // On NT4 and Win9x close is always allowed; elsewhere only when the system menu handle
      // exists and still holds an SC_CLOSE item, otherwise the button does nothing.
      bool canClose = SkinIsNT4() || SkinIsWin9x();
      if (!canClose && systemMenu_) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        canClose = GetMenuItemInfoA(systemMenu_, SC_CLOSE, FALSE, &info) != FALSE;
      }
      if (canClose) {
        hoverTimer_->SetEnabled(false);
        PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return;
    }
    case 1:
    case 22:
      // Disabled buttons do nothing; actions 22 and 23 keep whatever Enabled they had, since only
      // actions 1 and 2 are updated.
      if (button.Enabled) Maximize();
      return;
    case 2:
    case 23:
      if (button.Enabled) Minimize();
      return;
    case 3:
    case 11:
    case 12:
      // windowRect_ is the screen rect from the last PaintFrame, so the menu opens just below the
      // button's lower-left corner.
      ShowSystemMenu(Point(windowRect_.left + button.Bounds.left + 1, windowRect_.top + button.Bounds.bottom + 1));
      return;
    case 4: PostMessageA(window_, WM_SYSCOMMAND, SC_CONTEXTHELP, 0); return;
    case 7:
    case 60:
    case 8:
    case 61:
    case 9:
    case 62: {
      // These act on the frame's active MDI child: 7/60 minimize, 8/61 restore, 9/62 close;
      // without an MDI client or an active child nothing happens.
      if (mdiKind_ != kMdiFrame || !mdiClient_) return;
      const auto child = reinterpret_cast<HWND>(SendMessageA(mdiClient_, WM_MDIGETACTIVE, 0, 0));
      if (!child) return;
      const WPARAM command = action == 7 || action == 60   ? SC_MINIMIZE
                             : action == 8 || action == 61 ? SC_RESTORE
                                                           : SC_CLOSE;
      SendMessageA(child, WM_SYSCOMMAND, command, 0);
      return;
    }
  }
  // Any action not handled above is posted to the window itself, its code in WParam.
  PostMessageA(window_, SKM_BUTTONACTION, static_cast<WPARAM>(action), 0);
}

void TSkinForm::Maximize() {
  // Toggles; windowState_ changes before the posted command runs, so a repaint in between already
  // lays out buttons for the new state.
  if (windowState_ == kStateMaximized) {
    windowState_ = kStateNormal;
    PostMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    return;
  }
  if (mdiKind_ == kMdiChild && SkinManager) SkinManager->SetMdiMaximized(true);
  windowState_ = kStateMaximized;
  PostMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  hotObject_ = nullptr;
}

void TSkinForm::Minimize() {
  if (windowState_ == kStateMinimized) {
    windowState_ = kStateNormal;
    PostMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    return;
  }
  windowState_ = kStateMinimized;
  // Counterpart of the SysMenuStyle(false) call in NCPaint.
  SysMenuStyle(true);
  PostMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// ---- painting ----

void TSkinForm::PaintFrame(HDC dc) {
  // Draws only while running or changing skin, with drawing enabled, and only for windows with
  // their own frame.
  if (!SkinDrawBitmap || (stage_ != kStageRunning && stage_ != kStageSkinChange) || borderKind_ == kBorderNone ||
      (mdiKind_ == kMdiChild && windowState_ == kStateMaximized))
    return;
  // Without a DC from the caller the window DC is taken here and released at the end, also after
  // an exception.
  HDC target = dc ? dc : GetWindowDC(window_);
  if (!target) return;
  try {
    // The window rect and size are refreshed on each paint; LayoutCaptionButtons and
    // DoButtonAction read them.
    GetWindowRect(window_, &windowRect_);
    windowWidth_ = RectWidth(windowRect_);
    windowHeight_ = RectHeight(windowRect_);
    const int w = windowWidth_, h = windowHeight_;
    // A minimized window shows only its caption, drawn over a face-coloured bitmap of the whole
    // window.
    if (windowState_ == kStateMinimized) {
      PaintCaption(target);
    } else {
      // Side numbers choose the element in PaintBorder: 1 left, 2 right, 3 top, 4 bottom. The
      // sides run the full height and the bottom runs between them; the top is drawn inside
      // PaintCaption.
      PaintBorder(target, 1, Rect(0, 0, leftBorder_, h));
      PaintBorder(target, 2, Rect(w - rightBorder_, 0, w, h));
      PaintBorder(target, 4, Rect(leftBorder_, h - bottomBorder_, w - rightBorder_, h));
      PaintCaption(target);
      const TRect band = Rect(leftBorder_, captionHeight_, w - rightBorder_, captionHeight_ + menuBand_);
      if (menuBar_) menuBar_->Paint(target, band);
      else if (menuBand_ > 0) FillRect(target, &band, skinData_->ButtonFaceBrush.get());
    }
  } catch (...) {
    // A frame that cannot be painted keeps its last look.
  }
  // Every repaint draws the buttons without their hover or press look, so the hot pointer is
  // dropped to match and the next Hover repaints its object.
  hotObject_ = nullptr;
  if (!dc) ReleaseDC(window_, target);
}

void TSkinForm::PaintBorder(HDC dc, int side, const TRect& rect) {
  if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0) return;
  const TSkinData& d = *skinData_;
  const TDataSkinBorder* const sides[] = {d.SkinBorderLeft.get(), d.SkinBorderRight.get(), d.SkinBorderTop.get(),
                                          d.SkinBorderBottom.get()};
  const TDataSkinBorder& e = *sides[side - 1];
  if (e.Bitmap->Empty()) return;
  // Frame 1 is the active look; frame 2 the inactive one, used only when the element has more than
  // one frame.
  const int frame = active_ || e.FrameCount <= 1 ? 1 : 2;
  const TOwn<TBitmap> part =
      StretchSkinBitmap(rect, e.Bitmap.get(), e.Margins(), frame, e.FrameCount, e.Tile != 1, side >= 3);
  BitBlt(dc, rect.left, rect.top, RectWidth(rect), RectHeight(rect), part->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TSkinForm::PaintCaption(HDC dc) {
  const int w = windowWidth_;
  TBitmap* bitmap = captionBitmap_.get();
  bitmap->SetPixelFormat(pf24bit);
  TRect area;
  if (windowState_ == kStateMinimized) {
    bitmap->SetSize(w, windowHeight_);
    const TRect whole = Rect(0, 0, w, windowHeight_);
    FillRect(bitmap->Canvas()->Handle(), &whole, skinData_->ButtonFaceBrush.get());
    area = Rect(0, 0, w, captionHeight_);
  } else {
    bitmap->SetSize(w, captionHeight_);
    // The current strip is copied from the window first, so the top ends of the side borders
    // painted before stay; top border, text and buttons are drawn over it and the strip goes back
    // in one BitBlt.
    BitBlt(bitmap->Canvas()->Handle(), 0, 0, w, captionHeight_, dc, 0, 0, SRCCOPY);
    area = Rect(leftBorder_, 0, w - rightBorder_, captionHeight_);
  }
  // A zero width or height leaves an empty bitmap and nothing is drawn.
  if (bitmap->Empty()) return;
  PaintBorder(bitmap->Canvas()->Handle(), 3, area);
  PaintCaptionText(bitmap->Canvas(), area);
  // Layout follows the text because some Align codes place buttons against captionTextRect_.
  LayoutCaptionButtons();
  PaintCaptionButtons(bitmap->Canvas()->Handle());
  BitBlt(dc, 0, 0, bitmap->Width(), bitmap->Height(), bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  SetBkMode(dc, OPAQUE);
}

WideString TSkinForm::CaptionText() const {
  // Unicode windows on NT read the text as wide characters; other windows use WM_GETTEXT into the
  // 1000-byte buffer, so at most 999 bytes, converted by AnsiToWide.
  if (unicode_ && SkinIsNTPlatform) {
    const int length = GetWindowTextLengthW(window_);
    WideString text(static_cast<std::size_t>(length) + 1, L'\0');
    // The string is shrunk to the count actually copied, dropping the terminator slot.
    text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), length + 1)));
    return text;
  }
  char buffer[1000] = {};
  SendMessageA(window_, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return AnsiToWide(buffer);
}

void TSkinForm::PaintCaptionText(TCanvas* canvas, const TRect& area) {
  const TDataSkinTitle& title = *skinData_->SkinTitle;
  const WideString text = captionPrefix_ + CaptionText() + captionSuffix_;
  canvas->Font()->Assign(captionFont_.get());
  canvas->Font()->SetColor(active_ ? skinData_->ColorTitleTextActive : skinData_->ColorTitleTextNoActive);
  HDC dc = canvas->Handle();
  const int mode = SetBkMode(dc, TRANSPARENT);

  TRect r = Rect(area.left, area.top, area.left, area.top);
  DrawTextWide(dc, text, r, DT_CALCRECT | DT_NOCLIP);
  // The measured text is padded by the title's background margins. E.g. text 100 wide, margins 10
  // and 10, area 400 wide, centred: dx = (400-120)/2 = 140.
  r.right += title.TXTBackleft + title.TXTBackRight;
  const int textWidth = RectWidth(r), textHeight = RectHeight(r);
  // Right-to-left windows always align right.
  const int alignment = rightToLeft_ ? 2 : title.TextAlignment;
  int dx = 0;
  switch (alignment) {
    case 0: dx = title.LeftWidth; break;
    case 1: dx = (RectWidth(area) - textWidth) / 2; break;
    case 2: dx = RectWidth(area) - title.RightWidth - textWidth; break;
  }
  // Centres the text vertically, then adds half the title's TopHeight.
  OffsetRect(&r, dx, (RectHeight(area) - textHeight) / 2 + title.TopHeight / 2);
  // Popup windows clip the text 5 pixels before the right-aligned buttons; other windows clip at
  // the title's right part.
  if (style_ & WS_POPUP) {
    if (rightAlignedEdge_ > 5 && r.right > rightAlignedEdge_ - 5) r.right = rightAlignedEdge_ - 5;
  } else {
    r.right = std::min(r.right, area.right - title.RightWidth);
  }
  // Dialog frames have no icon before the text.
  if (borderKind_ == kBorderDialog && title.TextAlignment == 0) r.left -= 16;
  captionTextRect_ = r;
  // The title bitmap has an active frame 1 and an inactive frame 2, stretched across the text rect
  // with TXTBackleft and TXTBackRight as fixed ends.
  if (!title.Bitmap->Empty())
    DrawThreePart(dc, Rect(r.left, area.top, r.right, area.bottom), title.Bitmap.get(),
                  Rect(title.TXTBackleft, 0, title.TXTBackRight, 0), active_ ? 1 : 2, 2, true);
  TRect textRect = Rect(r.left + title.TXTBackleft, r.top, r.right - title.TXTBackRight, r.bottom);
  DrawTextWide(dc, text, textRect, DT_SINGLELINE | DT_END_ELLIPSIS | (rightToLeft_ ? DT_RIGHT : 0));
  SetBkMode(dc, mode);
}

void TSkinForm::PaintCaptionButtons(HDC dc) {
  for (const auto& b : captionButtons_) {
    const TDataSkinSysButton& e = b->Element;
    // Buttons with Visibility 100 are not drawn into the caption.
    if (!b->Visible || e.Bitmap->Empty() || e.Visibility == 100) continue;
    if (IsIconAction(e.Action)) {
      DrawIconAt(dc, b->Bounds.left, b->Bounds.top);
      continue;
    }
    // Frame 4 is used only when the bitmap has at least 4 frames and the window is inactive or the
    // button disabled; otherwise frame 1.
    const int frame = e.FrameCount < 4 || (active_ && b->Enabled) ? 1 : 4;
    DrawFrameStretched(dc, b->Bounds, e.Bitmap.get(), frame, e.FrameCount, true);
  }
}

// ---- the region ----

void TSkinForm::UpdateRegion() {
  // A zero size, or a maximized or minimized MDI child, keeps the old region. Otherwise it is
  // rebuilt when the size changed, and always for an MDI child and during a skin change.
  if (stage_ == kStageReleased || !frameSkinning_) return;
  RECT wr{};
  GetWindowRect(window_, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (w == 0 || h == 0) return;
  if (mdiKind_ == kMdiChild && windowState_ != kStateNormal) return;
  if (w == regionWidth_ && h == regionHeight_ && mdiKind_ != kMdiChild && stage_ != kStageSkinChange) return;

  const TSkinData& d = *skinData_;
  const TDataSkinBorder &left = *d.SkinBorderLeft, &right = *d.SkinBorderRight, &top = *d.SkinBorderTop,
                        &bottom = *d.SkinBorderBottom;
  TGdiHandle<HRGN> region;
  // When no border element has transparency the region is the whole window rect.
  if (!left.Trans && !right.Trans && !top.Trans && !bottom.Trans) {
    region.reset(CreateRectRgn(0, 0, w, h));
  } else {
    // Otherwise it starts from the client and adds each border: the opaque pixels of a strip whose
    // Trans is 1, else the strip's whole rect.
    region.reset(CreateRectRgn(leftBorder_, captionHeight_, w - rightBorder_, h - bottomBorder_));
    auto add = [&](HRGN part) {
      CombineRgn(region.get(), region.get(), part, RGN_OR);
      DeleteObject(part);
    };
    auto addRect = [&](int l, int t, int r, int b) { add(CreateRectRgn(l, t, r, b)); };
    // The strip's opaque pixels, as the border painter draws it.
    auto addPainted = [&](int side, int x, int y, int sw, int sh) {
      TOwn<TBitmap> strip = NewBitmap(sw, sh);
      PaintBorder(strip->Canvas()->Handle(), side, Rect(0, 0, sw, sh));
      // The bitmap's region is released into add, which deletes it after merging.
      add(RegionFromBitmap(strip.get(), x, y, clSkinTransparent, 1, 1, 1).release());
    };
    if (borderKind_ != kBorderNone) {
      // Side strips come from the bitmap only when they have a width and are taller than 1 pixel;
      // the bottom needs at least 2 rows.
      if (left.Trans == 1 && h > 1 && leftBorder_ > 0) addPainted(1, 0, 0, leftBorder_, h);
      else addRect(0, 0, leftBorder_, h);
      if (right.Trans == 1 && h > 1 && rightBorder_ > 0) addPainted(2, w - rightBorder_, 0, rightBorder_, h);
      else addRect(w - rightBorder_, 0, w, h);
      const int inner = w - leftBorder_ - rightBorder_;
      if (bottom.Trans == 1 && bottomBorder_ >= 2 && inner > 0)
        addPainted(4, leftBorder_, h - bottomBorder_, inner, bottomBorder_);
      else addRect(leftBorder_, h - bottomBorder_, w - rightBorder_, h);
      if (top.Trans == 1 && captionHeight_ > 1 && inner > 0) addPainted(3, leftBorder_, 0, inner, captionHeight_);
      else addRect(leftBorder_, 0, w - rightBorder_, captionHeight_);
    }
  }
  // The system owns the region once it is set.
  if (SetWindowRgn(window_, region.get(), TRUE)) region.release();
  regionOwned_ = true;
  // The cached size lets the next call skip rebuilding at the same size.
  regionWidth_ = w;
  regionHeight_ = h;
}

void TSkinForm::RemoveRegion() {
  // Only a region this skinner set is removed; an MDI child is redrawn at once. Zeroing the cached
  // size makes the next UpdateRegion rebuild.
  if (!regionOwned_) return;
  SetWindowRgn(window_, nullptr, mdiKind_ == kMdiChild);
  regionOwned_ = false;
  regionWidth_ = regionHeight_ = 0;
}
