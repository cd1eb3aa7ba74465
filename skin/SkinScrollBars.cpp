/*
 * Gives scroll bars a skinned look by laying a borderless panel (TWScrollbar) over each real bar
 * and drawing the track, arrows, thumb and grip into it from the skin's strip images.
 * TSkinScrollbar and TSkinScrollbarH keep a horizontal and a vertical overlay for a library
 * control or a raw window, and TSkinScControl keeps one for a scroll-bar control. Each moves,
 * repaints or hides its overlays as the target's size, scroll and visibility messages arrive.
 * Clicks on an overlay are passed to the real bar, so the system still scrolls. TComboxScrollBar
 * instead paints a list's own vertical bar inside its frame and runs its own thumb drag, and
 * TSkinHeader paints a list view's header sections.
 */
#include "SkinScrollBars.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "SkinDraw.h"
#include "SkinManager.h"
#include "SysUtils.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TWScrollbar)
IMPLEMENT_CLASS(TSkinScrollbar)
IMPLEMENT_CLASS(TSkinListView)
IMPLEMENT_CLASS(TSkinHeader)
IMPLEMENT_CLASS(TSkinScrollbarH)
IMPLEMENT_CLASS(TComboxScrollBar)
IMPLEMENT_CLASS(TSkinScControl)

namespace {

// The scrollbar strip is read as 23 equal frames. The code below uses frames 1 to 16 for the
// arrows and 17 to 22 for the thumb grip.
constexpr int kScrollbarFrames = 23;
// Track images have four frames; DrawBar uses frame 1 when enabled and frame 3 when disabled.
constexpr int kTrackFrames = 4;

TOwn<TBitmap> WorkBitmap(int width, int height) {
  TOwn<TBitmap> bitmap = NewBitmap(width, height);
  // Each work bitmap gets COLORONCOLOR, so skin parts stretched into it use that mode.
  SetStretchBltMode(bitmap->Canvas()->Handle(), COLORONCOLOR);
  return bitmap;
}

// A copy of a system image list (null for none), for the painters that
// take the library's.
TOwn<TCustomImageList> ImageListCopy(HIMAGELIST list) {
  // A null list gives an empty owner, and callers pass null on as "no images".
  if (!list) return {};
  TOwn<TCustomImageList> copy = Make<TCustomImageList>(nullptr);
  // The duplicate has its own handle, so the copy does not depend on the header's list.
  copy->SetHandle(ImageList_Duplicate(list));
  return copy;
}

// Where the client area of a window starts inside the window.
TPoint ClientOffset(HWND window) {
  POINT origin{0, 0};
  // The client origin in screen coordinates minus the window's top-left gives the client offset; a
  // 2-pixel border gives (2, 2).
  ClientToScreen(window, &origin);
  RECT r{};
  GetWindowRect(window, &r);
  return Point(origin.x - r.left, origin.y - r.top);
}

// The square between two shown bars of a window, in ButtonFace.
void FillCorner(HWND window, const TWScrollbar* horizontal, const TWScrollbar* vertical, TColor face) {
  // The corner is filled only when both overlays exist and are shown.
  if (!horizontal || !vertical || !horizontal->Shown() || !vertical->Shown()) return;
  const TRect& h = horizontal->BarRect();
  const TRect& v = vertical->BarRect();
  // The corner takes the vertical bar's columns and the horizontal bar's rows. BarRect is in
  // client coordinates, so it is shifted into the window coordinates that the window DC uses.
  TRect corner = Rect(v.left, h.top, v.right, h.bottom);
  const TPoint offset = ClientOffset(window);
  OffsetRect(&corner, offset.x, offset.y);
  const TWindowDC dc(window);
  if (dc.Get()) FillSolid(dc.Get(), corner, face);
}

// The skin's arrow images set the bar's thickness unless they are far
// from the system's.
int BarThickness(const TSkinData& skin, int arrow) {
  const int height = skin.SkinScrollbar->Bitmap->Height();
  // With a 17-pixel arrow, a skin strip 18 high sets the thickness to 18, but one 25 high is too
  // far off and 17 is kept.
  return std::abs(height - arrow) > 2 ? arrow : height;
}

// A null skin counts as having no image.
bool HasScrollbarImage(const TSkinData* skin) { return skin && HasImage(skin->SkinScrollbar.get()); }

// Track, arrows, thumb and grip into Area (its length along the bar, its
// cross dimension the bar's thickness).
void DrawBar(HDC dc, const TSkinData& skin, const TRect& area, const TBarLook& b) {
  const bool v = b.vertical;
  const int length = v ? RectHeight(area) : RectWidth(area);
  // Along maps a span along the bar to a rectangle across the bar's full thickness.
  auto along = [&](int from, int to) {
    return v ? Rect(area.left, area.top + from, area.right, area.top + to)
             : Rect(area.left + from, area.top, area.left + to, area.bottom);
  };
  TBitmap* strip = skin.SkinScrollbar->Bitmap.get();

  // The track fills the space between the two arrows.
  DrawSkinFrame(dc, along(b.arrow, length - b.arrow), kTrackFrames, b.enabled ? 1 : 3,
                v ? skin.SkinVertScroll.get() : skin.SkinHorzScroll.get());

  // A bar shorter than two arrows splits its length between them: a length of 20 with 17-pixel
  // arrows gives two arrows of 10.
  const int arrowLength = length < 2 * b.arrow ? length / 2 : b.arrow;
  const int lit = b.pressed ? 1 : 3;
  // Base frames are 1 and 5 for a horizontal bar and 9 and 13 for a vertical one. Hot adds 3 and
  // pressed adds 1, so a pressed second arrow of a vertical bar uses frame 14.
  int first = v ? 9 : 1, second = v ? 13 : 5;
  if (b.hotPart == kBarFirstArrow) first += lit;
  if (b.hotPart == kBarSecondArrow) second += lit;
  DrawStripFrame(dc, along(0, arrowLength), kScrollbarFrames, first, strip);
  DrawStripFrame(dc, along(length - arrowLength, length), kScrollbarFrames, second, strip);

  const TDataSkinObject* thumb = v ? skin.SkinVertScrollThumb.get() : skin.SkinHorzScrollThumb.get();
  // The thumb is drawn only on an enabled bar, and only when it lies within the bar's length.
  if (b.enabled && b.thumbStart >= 0 && b.thumbEnd <= length && HasImage(thumb)) {
    // Thumb frame 1 is normal, 3 is hot and 2 is hot and pressed.
    const int frame = b.hotPart == kBarThumb ? (b.pressed ? 2 : 3) : 1;
    DrawSkinPart(dc, along(b.thumbStart, b.thumbEnd), thumb->Bitmap.get(), thumb->Margins(), frame,
                 thumb->FrameCount, thumb->Trans == 1, false, false);
  }
  // The grip is a square whose side is the strip's height.
  const int grip = strip->Height();
  const int thumbLength = b.thumbEnd - b.thumbStart;
  // The grip is left out unless the thumb is at least one pixel shorter than the grip. With a
  // 17-pixel grip, a 16-pixel thumb still gets one and a 15-pixel thumb does not.
  if (grip >= thumbLength + 2) return;
  // The grip is centred on the thumb: a thumb at 20 that is 40 long, with a 17-pixel grip, puts
  // the grip at 31.
  const int at = b.thumbStart + (thumbLength - grip) / 2;
  if (at < 0 || at + grip > length) return;
  // Grip frames are 17 (horizontal) and 20 (vertical); hot adds 2 and pressed adds 1.
  int frame = v ? 20 : 17;
  if (b.hotPart == kBarThumb) frame += b.pressed ? 1 : 2;
  const TRect square = v ? Bounds(area.left, area.top + at, grip, grip) : Bounds(area.left + at, area.top, grip, grip);
  DrawStripFrame(dc, square, kScrollbarFrames, frame, strip);
}

// The bar composed off-screen for a place of Width x Height, or null
// when it cannot be. A thin bar is composed only as thick as the skin's
// bar; otherwise the rest of the place is ButtonFace.
TOwn<TBitmap> ComposeBar(const TSkinData& skin, int width, int height, const TBarLook& look, bool thin) {
  TRect r = Rect(0, 0, width, height);
  // The area keeps the place's length but takes the skin's thickness across the bar. For a
  // vertical place 20 wide with thickness 17, the last 3 columns stay ButtonFace.
  TRect area = r;
  (look.vertical ? area.right : area.bottom) = BarThickness(skin, look.arrow);
  // A thin bar's bitmap is only the area, so nothing beyond the thickness is covered.
  if (thin) r = area;
  // A zero-sized place or thickness gives null, and so does a failed bitmap below.
  if (r.right <= 0 || r.bottom <= 0) return {};
  TOwn<TBitmap> work = WorkBitmap(r.right, r.bottom);
  if (work->Empty()) return {};
  HDC workDC = work->Canvas()->Handle();
  FillSolid(workDC, r, skin.ColorButtonFace);
  DrawBar(workDC, skin, area, look);
  return work;
}

void CopyBar(HDC dc, const TRect& place, TBitmap& bar) {
  // Only the bar bitmap's own size is copied, so for a thin bar the rest of the place on the DC is
  // left as it was.
  BitBlt(dc, place.left, place.top, bar.Width(), bar.Height(), bar.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// The bar composed off-screen and copied to Place on the DC.
void PaintBar(HDC dc, const TSkinData& skin, const TRect& place, const TBarLook& look, bool thin) {
  if (TOwn<TBitmap> bar = ComposeBar(skin, RectWidth(place), RectHeight(place), look, thin)) CopyBar(dc, place, *bar);
}

}  // namespace

// ---- geometry ----

namespace {

// MulDiv over ranges wider than an int (nMax - nMin of a full-range bar):
// Value * Numerator / Denominator rounded half away from zero, -1 for a
// zero denominator.
long long ScaleRounded(long long value, long long numerator, long long denominator) {
  // Examples: (7, 1, 2) gives (7 + 1) / 2 = 4, and (-7, 1, 2) gives (-7 - 1) / 2 = -4. A negative
  // denominator is handled by flipping the signs of both value and denominator.
  if (denominator == 0) return -1;
  if (denominator < 0) {
    value = -value;
    denominator = -denominator;
  }
  const long long product = value * numerator;
  return (product < 0 ? product - denominator / 2 : product + denominator / 2) / denominator;
}

}  // namespace

TBarThumb ControlBarThumb(int length, int arrow, const SCROLLINFO& info) {
  // An empty range is replaced by a very large one, so both scale factors come out near zero
  // instead of dividing by zero.
  const long long range = info.nMax == info.nMin ? 9999999 : static_cast<long long>(info.nMax) - info.nMin;
  const long long offset = static_cast<long long>(info.nPos) - info.nMin;
  TBarThumb thumb;
  if (info.nPage != 0) {
    int room = length - 2 * arrow;
    // Example: length 200 and arrows of 17 leave a room of 166. With page 11 and range 99, the
    // size is 166 × 10 / 99 ≈ 16.8, rounded to 17.
    int size = static_cast<int>(ScaleRounded(room, static_cast<long long>(info.nPage) - 1, range));
    // The minimum thumb is 8 pixels, and those 8 pixels are taken from the room used to place the
    // thumb.
    if (size < 8) {
      size = 8;
      room -= 8;
    }
    // Continuing the example, position 50 gives 166 × 50 / 99 ≈ 83.8 → 84, plus the arrow: start
    // 101, end 118.
    thumb.start = offset == 0 ? arrow : static_cast<int>(ScaleRounded(room, offset, range)) + arrow;
    thumb.end = thumb.start + size;
  } else {
    // Without a page, the thumb is one arrow long and is placed over the length minus three
    // arrows.
    thumb.start = offset == 0 ? arrow : static_cast<int>(ScaleRounded(length - 3 * arrow, offset, range)) + arrow;
    thumb.end = thumb.start + arrow;
  }
  return thumb;
}

// N is the thumb's pixel offset from the start of the track.
int ListThumbDragPosition(int n, int track, int thumb, const SCROLLINFO& info) {
  n = std::max(n, 0);
  const long long page = info.nPage, min = info.nMin, max = info.nMax;
  long long pos = 0;
  if (page != 0) {
    n = std::min(n, track - thumb + 1);
    // Example: track 100, thumb 20, range 0 to 99, page 10. N = 40 gives 40 × 89 / 80 = 44.5,
    // rounded to 45.
    pos = ScaleRounded(n, max - min - page, track - thumb) + min;
    // The last reachable position is max − page + 1, which is 90 in that example.
    if (pos >= max - page) pos = max - page + 1;
  } else {
    // Without a page, the offset is scaled over the whole track and capped at max.
    pos = std::min(ScaleRounded(std::min(track - thumb, n), max - min, track) + min, max);
  }
  // The result is never below min.
  return static_cast<int>(std::max(pos, min));
}

// ---- TWScrollbar ----

void TWScrollbar::Create(TComponent* owner) {
  TCustomPanel::Create(owner);
  // The system's horizontal-bar arrow width serves as the arrow length for both orientations.
  arrowSize_ = GetSystemMetrics(SM_CXHSCROLL);
  SetTabStop(false);
  SetVisible(false);  // shown over a real bar only
}

void TWScrollbar::CreateParams(TCreateParams& params) {
  TCustomPanel::CreateParams(params);
  // This assignment replaces every extended style inherited from the panel.
  params.ExStyle = WS_EX_TOOLWINDOW;
}

void TWScrollbar::AttachToControl(TSkinControl* skinner, TWinControl* control, int kind) {
  targetControl_ = control;
  SetColor(skinner->GetParentColor(skinner->SkinData()->ColorButtonFace));
  Attach(skinner, control->Handle(), kind);
}

void TWScrollbar::AttachToWindow(TSkinControl* skinner, HWND window, int kind) { Attach(skinner, window, kind); }

void TWScrollbar::Attach(TSkinControl* skinner, HWND window, int kind) {
  skinner_ = skinner;
  target_ = window;
  kind_ = kind;
  // Window bars take their orientation from Kind. A control bar uses the library's Kind property,
  // or the SBS_VERT style when there is no library control.
  if (kind != kBarControl) vertical_ = kind == kBarWindowVertical;
  else if (targetControl_) vertical_ = LowerCase(GetEnumPropByName(targetControl_, "Kind")) != "sbhorizontal";
  else vertical_ = (GetWindowLongA(window, GWL_STYLE) & SBS_VERT) != 0;
  // The overlay is a sibling of the target window, so it can be stacked over it.
  SetParentWindow(GetParent(window));
  Reposition();
}

void TWScrollbar::HideBar() {
  // ShowWindow needs a handle; shown_ is cleared whether or not one exists.
  if (HandleAllocated()) ShowWindow(WindowHandle(), SW_HIDE);
  shown_ = false;
  SetVisible(false);
}

bool TWScrollbar::ReadBar(SCROLLBARINFO& info) {
  info = SCROLLBARINFO{};
  // The size field must be set before any query fills the structure.
  info.cbSize = sizeof info;
  if (kind_ != kBarControl) {
    // A window bar is read from the system and gives false when the window has no such bar.
    if (!GetScrollBarInfoIfAny(target_, kind_ == kBarWindowVertical ? OBJID_VSCROLL : OBJID_HSCROLL, info))
      return false;
  } else {
    if (!IsWindow(target_)) return false;
    if (targetControl_) {
      // A control bar is the whole control. Its rectangle is in parent coordinates, taken from the
      // library or mapped from the screen.
      info.rcScrollBar = targetControl_->BoundsRect();
    } else {
      GetWindowRect(target_, &info.rcScrollBar);
      MapWindowPoints(nullptr, GetParent(target_), reinterpret_cast<POINT*>(&info.rcScrollBar), 2);
    }
    SCROLLINFO scroll{sizeof scroll, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS};
    if (!GetScrollInfo(target_, SB_CTL, &scroll)) return false;
    const TRect& r = info.rcScrollBar;
    // The thumb of a control bar is worked out by ControlBarThumb, not read from the system.
    const TBarThumb thumb = ControlBarThumb(vertical_ ? RectHeight(r) : RectWidth(r), arrowSize_, scroll);
    info.dxyLineButton = arrowSize_;
    info.xyThumbTop = thumb.start;
    info.xyThumbBottom = thumb.end;
    // A disabled control marks the bar as unavailable, so Paint draws it disabled.
    if (!IsWindowEnabled(target_)) info.rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  }
  const TRect& r = info.rcScrollBar;
  // Length and thumb are cached for HitTest.
  length_ = vertical_ ? RectHeight(r) : RectWidth(r);
  thumbStart_ = info.xyThumbTop;
  thumbEnd_ = info.xyThumbBottom;
  return true;
}

void TWScrollbar::Reposition() {
  SCROLLBARINFO info;
  if (!ReadBar(info)) return;
  // The overlay is hidden when the target window is not visible or the system reports the bar as
  // invisible.
  if (!(GetWindowLongA(target_, GWL_STYLE) & WS_VISIBLE) || (info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
    HideBar();
    return;
  }
  const TRect& r = info.rcScrollBar;
  POINT at{r.left, r.top};
  // For a control, barRect_ is its client rectangle and At stays in parent coordinates. For a
  // window bar, barRect_ is mapped into the target's client coordinates (FillCorner reads it), and
  // At into its parent's.
  if (kind_ == kBarControl) {
    ::GetClientRect(target_, &barRect_);
  } else {
    barRect_ = r;
    MapWindowPoints(nullptr, target_, reinterpret_cast<POINT*>(&barRect_), 2);
    ::ScreenToClient(GetParent(target_), &at);
  }
  if (!Visible()) SetVisible(true);
  shown_ = true;
  // Directly above the real bar's window, so that it covers the bar.
  const HWND above = GetWindow(target_, GW_HWNDPREV);
  // When the overlay already sits right above the target, the z-order is left unchanged.
  UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
  if (above == Handle()) flags |= SWP_NOZORDER;
  SetWindowPos(Handle(), above ? above : HWND_TOP, at.x, at.y, RectWidth(r), RectHeight(r), flags);
  MoveWindow(Handle(), at.x, at.y, RectWidth(r), RectHeight(r), TRUE);
}

int TWScrollbar::HitTest(TPoint point) const {
  // Example with arrows of 17, thumb 60 to 90 and length 200: c = 10 is the first arrow, 40 the
  // track before, 70 the thumb, 150 the track after, and 190 the second arrow.
  const int c = vertical_ ? point.y : point.x;
  if (c < arrowSize_) return kBarFirstArrow;
  if (c < thumbStart_) return kBarTrackBefore;
  if (c < thumbEnd_) return kBarThumb;
  if (c < length_ - arrowSize_) return kBarTrackAfter;
  return kBarSecondArrow;
}

void TWScrollbar::Paint() {
  TSkinData* skin = skinner_ ? skinner_->SkinData() : nullptr;
  // Without a scrollbar image the panel paints nothing at all.
  if (!HasScrollbarImage(skin)) return;
  SCROLLBARINFO info;
  if (!ReadBar(info) || (info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) return;
  TRect r = info.rcScrollBar;
  // The rectangle is moved to the origin, so only its size is used from here on.
  OffsetRect(&r, -r.left, -r.top);
  const TRect client = ClientRect();
  // A bar larger than the overlay's client area (not resized yet) is not painted.
  if (r.right < 0 || r.bottom < 0 || r.right > client.right || r.bottom > client.bottom) return;

  TBarLook look;
  look.vertical = vertical_;
  look.enabled = !(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  look.arrow = arrowSize_;
  look.hotPart = hotPart_;
  look.pressed = pressed_;
  look.thumbStart = info.xyThumbTop;
  look.thumbEnd = info.xyThumbBottom;
  // A dragged thumb of a window's bar is drawn under the cursor.
  if (pressed_ && hotPart_ == kBarThumb && kind_ != kBarControl) {
    // The system's thumb position is replaced by the drag start plus the cursor's movement.
    POINT cursor{};
    GetCursorPos(&cursor);
    const int size = look.thumbEnd - look.thumbStart;
    const int moved = vertical_ ? cursor.y - dragOrigin_.y : cursor.x - dragOrigin_.x;
    // The thumb is clamped between the arrows: with length 200, arrows of 17 and a thumb of 30,
    // its start stays in 17 to 153.
    look.thumbStart = std::max(arrowSize_, std::min(dragThumbStart_ + moved, length_ - arrowSize_ - size));
    look.thumbEnd = look.thumbStart + size;
  }
  // HitTest then follows the thumb as drawn, not as last read from the system.
  thumbStart_ = look.thumbStart;
  thumbEnd_ = look.thumbEnd;
  // A control repaints its bars after each change of its content, mostly
  // unchanged ones: a bar of the same look in the same skin is copied
  // again instead of being drawn anew.
  const TComposedFrom from{skin, skin->Generation(), ColorToRGB(skin->ColorButtonFace), r.right, r.bottom, look};
  if (!composed_ || from != composedFrom_) {
    // Control bars are composed thin.
    composed_ = ComposeBar(*skin, r.right, r.bottom, look, kind_ == kBarControl);
    composedFrom_ = from;
  }
  if (composed_) CopyBar(Canvas()->Handle(), r, *composed_);
}

LPARAM TWScrollbar::TargetPoint(const TMessage& m) const {
  // A control bar covers the whole control, so the coordinates are the same.
  if (kind_ == kBarControl) return m.LParam;
  // Non-client mouse messages carry screen coordinates, so a window bar's point is converted.
  POINT p{PointX(m.LParam), PointY(m.LParam)};
  ::ClientToScreen(WindowHandle(), &p);
  return MAKELPARAM(p.x, p.y);
}

void TWScrollbar::MouseMoved(const TMessage& m) {
  const int part = HitTest(Point(PointX(m.LParam), PointY(m.LParam)));
  if (part != hotPart_) {
    hotPart_ = part;
    // The overlay is repainted only when the hot part changes.
    Repaint();
  }
  // Leave tracking is armed again on each move, so WM_MOUSELEAVE can clear the hot part.
  TrackMouseLeave(WindowHandle());
}

void TWScrollbar::ButtonDown(const TMessage& m, const TFreeWatch& watch) {
  // The cursor and thumb start are recorded here; Paint draws a dragged thumb from them.
  GetCursorPos(&dragOrigin_);
  SCROLLBARINFO info;
  if (ReadBar(info)) dragThumbStart_ = info.xyThumbTop;
  hotPart_ = HitTest(Point(PointX(m.LParam), PointY(m.LParam)));
  pressed_ = true;
  Repaint();
  // The panel's capture is dropped before the real bar receives the click.
  ReleaseCapture();
  // The system tracks the click (auto-repeat, thumb) and returns when
  // the button is released.
  if (kind_ == kBarControl)
    SendMessageA(target_, WM_LBUTTONDOWN, MK_LBUTTON, TargetPoint(m));
  else
    SendMessageA(target_, WM_NCLBUTTONDOWN, kind_ == kBarWindowVertical ? HTVSCROLL : HTHSCROLL, TargetPoint(m));
  // If the sent message freed this bar, nothing of it is touched.
  if (watch.Gone()) return;
  pressed_ = false;
  ReleaseCapture();
  // A window bar is repainted by its skinner's handling of the scroll messages instead.
  if (kind_ == kBarControl) Repaint();
}

void TWScrollbar::ButtonUp(const TMessage& m) {
  pressed_ = false;
  ReleaseCapture();
  if (kind_ == kBarControl) {
    // The release is posted, not sent.
    PostMessageA(target_, WM_LBUTTONUP, MK_LBUTTON, TargetPoint(m));
    Repaint();
  } else {
    PostMessageA(target_, WM_NCLBUTTONUP, kind_ == kBarWindowVertical ? HTVSCROLL : HTHSCROLL, TargetPoint(m));
  }
}

void TWScrollbar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // The background is not erased, since Paint covers the bar.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_MOUSELEAVE:
      // The hot part stays while the button is down.
      if (!pressed_) {
        hotPart_ = kBarNoPart;
        Repaint();
      }
      return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: {
      // What runs meanwhile (the class library's handling, the system's
      // tracking of a click) may free the scrolled control and this bar.
      const TFreeWatch watch(*this);
      // The class library handles the message first.
      TCustomPanel::Dispatch(m);
      if (watch.Gone()) return;
      if (m.Msg == WM_MOUSEMOVE) MouseMoved(m);
      else if (m.Msg == WM_LBUTTONUP) ButtonUp(m);
      else ButtonDown(m, watch);
      return;
    }
  }
  TCustomPanel::Dispatch(m);
}

// ---- TSkinScrollbar ----

void TSkinScrollbar::Destroy() {
  // The bars are freed before the base class is destroyed.
  FreeBars();
  TSkinControl::Destroy();
}

void TSkinScrollbar::FreeBars() {
  FreeAndNil(horizontal_);
  FreeAndNil(vertical_);
}

void TSkinScrollbar::AttachScrollbars(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner,
                                      TCanvas* canvas) {
  // A skinner attaches only once; a null control is ignored.
  if (attached_ || !control) return;
  BindControl(control, skinData, windowSkinner, canvas);
  unicode_ = IsWindowUnicode(window_) != FALSE;
  // A border is drawn only for a bordered control that is not a TImageScrollBox and whose subclass
  // option is not 1.
  border_ = LowerCase(GetEnumPropByName(control, "BorderStyle")) != "bsnone" &&
            !control->ClassNameIs("TImageScrollBox") && subclassOption_ != 1;
  RecolourFixed();
  horizontal_ = New<TWScrollbar>(this);
  vertical_ = New<TWScrollbar>(this);
  horizontal_->AttachToControl(this, control, kBarWindowHorizontal);
  vertical_->AttachToControl(this, control, kBarWindowVertical);
  // From the start, the overlays follow the control's enabled and visible state.
  for (TWScrollbar* bar : {horizontal_, vertical_}) {
    bar->SetEnabled(control->Enabled());
    if (!control->Visible()) bar->HideBar();
  }
  // The control's WindowProc is saved and then replaced, so ControlWindowProc routes its messages
  // through this skinner.
  savedControlProc_ = control->WindowProc;
  control->WindowProc = MakeEvent<&TSkinControl::ControlWindowProc>(this);
  attached_ = true;
  stateCode_ = kControlAttached;
  // Redrawing the frame brings a WM_NCPAINT, which draws the border.
  RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TSkinScrollbar::RecolourFixed() {
  const TPropInfo* prop = GetPropInfo(control_, "FixedColor");
  // Only an integer FixedColor property is recoloured.
  if (!prop || prop->Kind() != TTypeKind::tkInteger) return;
  // Only the control's own colour is kept, not that of an earlier skin.
  if (!recolour_) savedColor_ = static_cast<TColor>(GetOrdProp(control_, prop));
  // FixedColor is set to the skin's ButtonFace, as text.
  recolour_ = true;
  SetPropByName(control_, "FixedColor", IntToStr(static_cast<int>(skinData_->ColorButtonFace)));
}

// The border is a 1-pixel shadow outline with a ButtonFace ring inside it, in window coordinates.
void TSkinScrollbar::PaintBorder(HDC dc) const {
  RECT r{};
  GetWindowRect(window_, &r);
  OffsetRect(&r, -r.left, -r.top);
  const TGdiHandle<HBRUSH> shadow(CreateSolidBrush(ColorToRGB(skinData_->ColorButtonShadow)));
  const TGdiHandle<HBRUSH> face(CreateSolidBrush(ColorToRGB(skinData_->ColorButtonFace)));
  FrameRect(dc, &r, shadow.get());
  InflateRect(&r, -1, -1);
  FrameRect(dc, &r, face.get());
}

bool TSkinScrollbar::BeforeMessage(TMessage& m) {
  if (m.Msg == WM_NCPAINT && border_) {
    // The original frame painting runs first; when it fails, the border is not drawn.
    if (!CallOriginal(m)) return false;
    const TWindowDC dc(window_);
    if (dc.Get()) PaintBorder(dc.Get());
    return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinScrollbar::AfterMessage(TMessage& m) {
  auto bars = {horizontal_, vertical_};
  auto light = [&m](TWScrollbar* bar) {
    if (!bar) return;
    // The hot part is taken from the low word of WParam.
    bar->SetHotPart(LOWORD(m.WParam));
    bar->Repaint();
  };
  switch (m.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      // A size or position change moves both overlays.
      for (TWScrollbar* bar : bars)
        if (bar) bar->Reposition();
      return;
    case WM_HSCROLL: light(horizontal_); return;
    case WM_VSCROLL: light(vertical_); return;
    case WM_MOUSEWHEEL:
      // The wheel repaints only the overlays that are shown.
      for (TWScrollbar* bar : bars)
        if (bar && bar->Shown()) bar->Repaint();
      return;
    case CM_VISIBLECHANGED:
      for (TWScrollbar* bar : bars) {
        if (!bar) continue;
        // A non-zero WParam means the control became visible.
        if (m.WParam) bar->Reposition();
        else bar->HideBar();
      }
      return;
    case CM_ENABLEDCHANGED:
      for (TWScrollbar* bar : bars)
        if (bar && control_) bar->SetEnabled(control_->Enabled());
      return;
    case CM_RECREATEWND:
      // The control has a new window: the window skinner attaches a new
      // skinner to it (this one let its old window go).
      if (control_ && windowSkinner_) {
        // The request is posted, so the replacement happens after the current message.
        window_ = control_->Handle();
        PostMessageA(windowSkinner_->Window(), SKM_REPLACESCROLL, reinterpret_cast<WPARAM>(window_), 0);
      }
      return;
    case SKM_PAINTINTO:
      // Without the marker, the message goes on to the base handling.
      if (m.LParam != SKIN_MARKER) break;
      // A null DC only answers the marker.
      if (m.WParam) PaintBorder(reinterpret_cast<HDC>(m.WParam));
      m.Result = SKIN_MARKER;
      return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinScrollbar::PaintSkin(HDC, const TRect&) {
  const DWORD style = GetWindowLongA(window_, GWL_STYLE);
  // A shown overlay is repainted; a hidden one is repositioned when the style now has its bar.
  auto follow = [style](TWScrollbar* bar, DWORD bit) {
    if (!bar) return;
    if (bar->Shown()) bar->Repaint();
    else if (style & bit) bar->Reposition();
  };
  follow(vertical_, WS_VSCROLL);
  follow(horizontal_, WS_HSCROLL);
  // The corner is filled after both bars.
  FillCorner(window_, horizontal_, vertical_, skinData_->ColorButtonFace);
}

void TSkinScrollbar::SkinChanged() {
  RecolourFixed();
  // RDW_UPDATENOW repaints the frame and border in the new colours at once.
  RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  for (TWScrollbar* bar : {horizontal_, vertical_})
    if (bar) bar->Repaint();
}

void TSkinScrollbar::Detach() {
  // The saved colour is put back only when this skinner recoloured the control.
  if (recolour_ && control_) SetPropByName(control_, "FixedColor", IntToStr(static_cast<int>(savedColor_)));
  recolour_ = false;
  TSkinControl::Detach();
  // When the window is gone, the bars are not freed here.
  if (stateCode_ != kControlWindowGone) FreeBars();
}

// ---- TSkinListView ----

void TSkinListView::AttachScrollbars(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner,
                                     TCanvas* canvas) {
  TSkinScrollbar::AttachScrollbars(control, skinData, windowSkinner, canvas);
  // A header skinner is created with this skinner's owner; it is not freed here.
  const auto header = reinterpret_cast<HWND>(SendMessageA(window_, LVM_GETHEADER, 0, 0));
  if (header) New<TSkinHeader>(Owner())->AttachToHandle(header, skinData, windowSkinner, canvas);
}

// ---- TSkinHeader ----

bool TSkinHeader::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      // The whole header is painted here, and the message is not passed on.
      PaintOnWmPaint(*this, m);
      m.Result = 0;
      return false;
    case WM_ERASEBKGND:
      // Without a header image, the default erase runs.
      if (!HasImage(skinData_->SkinHeaderbar.get())) return true;
      m.Result = 1;
      return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinHeader::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      const TPoint p = Point(PointX(m.LParam), PointY(m.LParam));
      // Only a move onto a different section changes the hot section; a move over no section keeps
      // the old one.
      for (int i = 0; i < static_cast<int>(hitRects_.size()); ++i)
        if (i != hotSection_ && PtInRect(&hitRects_[i], p)) {
          hotSection_ = i;
          Redraw();
          break;
        }
      TrackMouseLeave(window_);
      return;
    }
    case WM_MOUSELEAVE:
      // Leaving the header clears the hot section.
      hotSection_ = -1;
      Redraw();
      return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinHeader::PaintSkin(HDC dc, const TRect& rect) {
  const TDataSkinObject* bar = skinData_->SkinHeaderbar.get();
  if (!HasImage(bar)) return;
  const int width = RectWidth(rect), height = RectHeight(rect);
  if (width <= 0 || height <= 0) return;
  // The header is painted off-screen, in the header's font, with transparent text.
  TOwn<TBitmap> work = WorkBitmap(width, height);
  if (const auto font = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0)))
    work->Canvas()->Font()->SetHandle(font);
  SetBkMode(work->Canvas()->Handle(), TRANSPARENT);
  const TOwn<TCustomImageList> images =
      ImageListCopy(reinterpret_cast<HIMAGELIST>(SendMessageA(window_, HDM_GETIMAGELIST, 0, 0)));
  const int count = static_cast<int>(SendMessageA(window_, HDM_GETITEMCOUNT, 0, 0));
  // There is one hit rectangle per section; a section whose rectangle cannot be read keeps an
  // empty one.
  hitRects_.assign(static_cast<std::size_t>(std::max(count, 0)), TRect{});
  int edge = 0;
  for (int i = 0; i < count; ++i) {
    TRect section{};
    if (!SendMessageA(window_, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&section))) continue;
    PaintSection(work.get(), images.get(), i, section);
    hitRects_[i] = section;
    // Hit rectangles are inset by 3 pixels on each side.
    InflateRect(&hitRects_[i], -3, 0);
    edge = std::max(edge, static_cast<int>(section.right));
  }
  // The space to the right of the last section is painted as frame 1.
  if (edge < width) DrawSkinFrame(work->Canvas()->Handle(), Rect(edge, 0, width, height), bar->FrameCount, 1, bar);
  BitBlt(dc, rect.left, rect.top, width, height, work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TSkinHeader::PaintSection(TBitmap* target, TCustomImageList* images, int index, const TRect& section) {
  const TDataSkinObject* bar = skinData_->SkinHeaderbar.get();
  const int width = RectWidth(section), height = RectHeight(section);
  if (width <= 0 || height <= 0) return;
  // 201 characters; cchTextMax counts the terminator.
  wchar_t text[201] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
  item.pszText = text;
  item.cchTextMax = 201;
  // The wide message keeps characters outside the code page.
  SendMessageW(window_, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));

  TOwn<TBitmap> part = WorkBitmap(width, height);
  const TRect area = Rect(0, 0, width, height);
  // Frame 2 is used for the hot section and frame 1 for the others.
  DrawSkinFrame(part->Canvas()->Handle(), area, bar->FrameCount, index == hotSection_ ? 2 : 1, bar);
  if (text[0]) {
    const int justify = item.fmt & HDF_JUSTIFYMASK;
    // Alignment is 2 for right, 1 for centre and 0 for left.
    const int alignment = justify == HDF_RIGHT ? 2 : justify == HDF_CENTER ? 1 : 0;
    // The image index is used only when the format flags carry an image or owner drawing; -1 means
    // no image.
    const int image = (item.fmt & (HDF_IMAGE | HDF_OWNERDRAW)) ? item.iImage : -1;
    // The font comes from the work bitmap, which was given the header's font.
    part->Canvas()->SetFont(target->Canvas()->Font());
    DrawItemText(*this, part->Canvas(), area, alignment, text, image, images);
  }
  BitBlt(target->Canvas()->Handle(), section.left, section.top, width, height, part->Canvas()->Handle(), 0, 0,
         SRCCOPY);
}

// ---- TSkinScrollbarH ----

void TSkinScrollbarH::Destroy() {
  FreeBars();
  TSkinControl::Destroy();
}

void TSkinScrollbarH::FreeBars() {
  FreeAndNil(horizontal_);
  FreeAndNil(vertical_);
}

void TSkinScrollbarH::AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) {
  // Subclassed like every raw window (the wide setter for a Unicode
  // window), so that the list's text keeps characters outside the code page.
  TSkinControl::AttachToHandle(window, skinData, windowSkinner, canvas);
  // There is no library control; only the raw window is tracked.
  control_ = nullptr;
  horizontal_ = New<TWScrollbar>(this);
  vertical_ = New<TWScrollbar>(this);
  horizontal_->AttachToWindow(this, window, kBarWindowHorizontal);
  vertical_->AttachToWindow(this, window, kBarWindowVertical);
}

void TSkinScrollbarH::AfterMessage(TMessage& m) {
  // While the window is not visible, each message first hides both bars.
  if (!IsWindowVisible(window_))
    for (TWScrollbar* bar : {horizontal_, vertical_})
      if (bar) bar->HideBar();
  switch (m.Msg) {
    case WM_SIZE:
    // A frame paint also repositions the bars.
    case WM_NCPAINT:
      for (TWScrollbar* bar : {horizontal_, vertical_})
        if (bar) bar->Reposition();
      Redraw();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (TWScrollbar* bar = m.Msg == WM_HSCROLL ? horizontal_ : vertical_) {
        bar->SetHotPart(LOWORD(m.WParam));
        bar->Repaint();
      }
      return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinScrollbarH::PaintSkin(HDC, const TRect&) {
  // Only the bars that are shown are repainted.
  for (TWScrollbar* bar : {horizontal_, vertical_})
    if (bar && bar->Shown()) bar->Repaint();
  FillCorner(window_, horizontal_, vertical_, skinData_->ColorButtonFace);
}

void TSkinScrollbarH::Detach() {
  TSkinControl::Detach();
  // When the window is gone, the bars are not freed here.
  if (stateCode_ != kControlWindowGone) FreeBars();
}

// ---- TComboxScrollBar ----

bool TComboxScrollBar::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_NCPAINT: CallOriginal(m); return false;
    // Non-client mouse moves are answered with 0 and not passed on.
    case WM_NCMOUSEMOVE: m.Result = 0; return false;
    case WM_NCLBUTTONDOWN:
      // A click on the thumb runs the drag; any other click goes on to the default handling.
      if (!DragThumb(m)) break;
      m.Result = 0;
      return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TComboxScrollBar::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    // These messages repaint the bar.
    case 0x1AE: PaintWindow(nullptr); return;
  }
  TSkinControl::AfterMessage(m);
}

void TComboxScrollBar::PaintSkin(HDC dc, const TRect&) {
  if (!HasScrollbarImage(skinData_)) return;
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  // Nothing is painted without a visible vertical bar.
  if (!GetScrollBarInfoIfAny(window_, OBJID_VSCROLL, info) || (info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) return;
  RECT window{};
  GetWindowRect(window_, &window);
  TRect place = info.rcScrollBar;
  // The bar's place is moved into window coordinates, which the window DC uses.
  OffsetRect(&place, -window.left, -window.top);
  TBarLook look;
  look.vertical = true;
  look.enabled = !(info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  look.arrow = arrowSize_;
  look.thumbStart = info.xyThumbTop;
  look.thumbEnd = info.xyThumbBottom;
  // This bar is not thin: beyond the skin's thickness, the place is ButtonFace.
  PaintBar(dc, *skinData_, place, look, false);
}

bool TComboxScrollBar::DragThumb(const TMessage& m) {
  if (m.WParam != HTVSCROLL) return false;
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  if (!GetScrollBarInfoIfAny(window_, OBJID_VSCROLL, info)) return false;
  const int y = PointY(m.LParam) - info.rcScrollBar.top;
  // The click is compared with the thumb relative to the bar's top; outside the thumb it returns
  // false.
  if (y < info.xyThumbTop || y > info.xyThumbBottom) return false;

  const HWND previousCapture = GetCapture();
  // The capture brings mouse moves and the release even when they happen outside the list.
  SetCapture(window_);
  POINT origin{};
  GetCursorPos(&origin);
  SCROLLINFO scroll{sizeof scroll, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS};
  GetScrollInfo(window_, SB_VERT, &scroll);
  // Start is the thumb's offset from the start of the track, and Track is the bar's length between
  // the arrows.
  const int start = info.xyThumbTop - arrowSize_;
  const int track = RectHeight(info.rcScrollBar) - 2 * arrowSize_;
  const int thumb = info.xyThumbBottom - info.xyThumbTop;
  // Starting from the track position means an unchanged position is not sent.
  int last = scroll.nTrackPos;
  // What the loop dispatches or sends may free the combo box and this
  // skinner with it: then the drag ends touching nothing of it.
  const TFreeWatch watch(*this);
  for (;;) {
    if (watch.Gone()) return true;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A lost capture or a destroyed list ends the drag as well.
      if (!IsWindow(window_) || GetCapture() != window_) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // WM_QUIT is posted again, so the outer message loop still receives it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_NCMOUSEMOVE || msg.message == WM_MOUSEMOVE) {
      DispatchMessageA(&msg);
      if (watch.Gone()) return true;
      POINT cursor{};
      GetCursorPos(&cursor);
      // Example: a thumb 10 pixels into the track, with the mouse moved down 30, gives N = 40.
      const int pos = ListThumbDragPosition(start + cursor.y - origin.y, track, thumb, scroll);
      if (pos != last) {
        SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        last = pos;
      }
    } else if (msg.message == WM_NCLBUTTONUP || msg.message == WM_LBUTTONUP) {
      // On release, SB_THUMBPOSITION is sent with the last position, then SB_ENDSCROLL is posted.
      SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, last), 0);
      if (watch.Gone()) return true;
      PostMessageA(window_, WM_VSCROLL, SB_ENDSCROLL, 0);
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // A drop-down list that held the mouse keeps it, so that a click
  // elsewhere still closes it.
  if (previousCapture != window_ || !IsWindow(window_)) ReleaseCapture();
  // True even when the drag was cut short, so the click counts as handled.
  return true;
}

// ---- TSkinScControl ----

void TSkinScControl::Destroy() {
  FreeAndNil(bar_);
  TSkinControl::Destroy();
}

void TSkinScControl::AttachToScrollBar(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner,
                                       TCanvas* canvas) {
  if (attached_ || !control) return;
  BindControl(control, skinData, windowSkinner, canvas);
  unicode_ = IsWindowUnicode(window_) != FALSE;
  // The overlay shows the control's hint.
  bar_ = New<TWScrollbar>(this);
  bar_->SetShowHint(control->ShowHint());
  bar_->SetHint(control->Hint());
  bar_->AttachToControl(this, control, kBarControl);
  if (!control->Visible()) bar_->HideBar();
  savedControlProc_ = control->WindowProc;
  control->WindowProc = MakeEvent<&TSkinControl::ControlWindowProc>(this);
  attached_ = true;
  stateCode_ = kControlAttached;
}

void TSkinScControl::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_WINDOWPOSCHANGED:
      if (bar_) bar_->Reposition();
      return;
    case WM_NCPAINT:
      // window_ is refreshed from the control's current handle before the bar is placed.
      if (control_) window_ = control_->Handle();
      if (bar_) bar_->Reposition();
      return;
    case SBM_SETSCROLLINFO:
    // A change of scroll info or a vertical scroll repaints the bar.
    case CN_VSCROLL:
      if (bar_) bar_->Repaint();
      return;
    case CM_VISIBLECHANGED:
      if (!bar_) return;
      // A non-zero WParam shows the bar again.
      if (m.WParam) bar_->Reposition();
      else bar_->HideBar();
      return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinScControl::PaintSkin(HDC, const TRect&) {
  if (bar_) bar_->Repaint();
}

void TSkinScControl::Detach() {
  TSkinControl::Detach();
  // When the window is gone, the bar is not freed here.
  if (stateCode_ != kControlWindowGone) FreeAndNil(bar_);
}
