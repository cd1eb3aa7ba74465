/*
 * Implements a timer driven by a hidden window, panels drawn with nested 3-D frames, an image
 * control, and a splitter that resizes a neighbour by dragging. The timer keeps a single system
 * timer, id 1, on its own window and rebuilds it whenever Enabled, Interval or OnTimer changes. A
 * panel paints in a fixed order: outer bevel, border band, inner bevel, background, then caption.
 * Its bevel and alignment setters realign the children because the bevels narrow the client area.
 * The splitter records its neighbour and the press point on mouse down, then resizes that
 * neighbour on each move while the left button is held.
 */
#include "ExtCtrls.h"

#include "Forms.h"

#include <uxtheme.h>

#include <algorithm>

// ---- TTimer ----

BEGIN_PUBLISHED(TTimer)
  PUBLISH(Enabled, &TTimer::enabled_, &TTimer::SetEnabled)
  PUBLISH(Interval, &TTimer::interval_, &TTimer::SetInterval)
  PUBLISH(OnTimer, &TTimer::onTimer_, &TTimer::SetOnTimer)
END_PUBLISHED

void TTimer::Create(TComponent* owner) {
  TComponent::Create(owner);
  // The hidden window lives from Create to Destroy, and every SetTimer and KillTimer call targets
  // it.
  window_ = AllocateHWnd(MakeEvent<&TTimer::WndProc>(this));
}

void TTimer::Destroy() {
  // Clearing enabled_ first means UpdateTimer only kills the timer before the window is
  // deallocated.
  enabled_ = false;
  UpdateTimer();
  DeallocateHWnd(window_);
  window_ = nullptr;
  TComponent::Destroy();
}

void TTimer::UpdateTimer() {
  // Killing first lets a changed interval replace the old timer. A new one runs only with a
  // non-zero interval, enabled and a handler set, and a failed SetTimer throws.
  KillTimer(window_, 1);
  if (interval_ != 0 && enabled_ && onTimer_ && !SetTimer(window_, 1, interval_, nullptr))
    throw EOutOfResources("Not enough timers available");
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& e) {
  onTimer_ = e;
  UpdateTimer();
}

void TTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TTimer::WndProc(TMessage& m) {
  if (m.Msg == WM_TIMER) {
    try {
      // An exception from the handler goes to the application's handler rather than out through
      // the window procedure.
      Timer();
    } catch (...) {
      if (Application) Application->HandleException(std::current_exception());
    }
    return;
  }
  // The hidden window's other messages get default handling.
  m.Result = DefWindowProcA(window_, m.Msg, m.WParam, m.LParam);
}

// ---- panels ----

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  // Right and bottom are pulled in by one so the lines lie inside the rectangle, and each pass
  // draws one frame and shrinks it. Example: (0,0,10,10) with width 2 draws on (0,0,9,9) and
  // (1,1,8,8) and leaves (2,2,8,8) for the caller.
  canvas->Pen()->SetWidth(1);
  --rect.bottom;
  --rect.right;
  for (int i = 0; i < width; ++i) {
    canvas->Pen()->SetColor(topColor);
    TPoint top[] = {{rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.top}};
    canvas->Polyline(top);
    canvas->Pen()->SetColor(bottomColor);
    // The bottom line ends at left-1 because a GDI polyline leaves out its last point, so the
    // corner pixel at rect.left is still drawn.
    TPoint bottom[] = {{rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left - 1, rect.bottom}};
    canvas->Polyline(bottom);
    InflateRect(&rect, -1, -1);
  }
  ++rect.bottom;
  ++rect.right;
}

BEGIN_PUBLISHED(TCustomPanel)
  PUBLISH(Caption, &TCustomPanel::Caption, &TCustomPanel::SetCaption)
  PUBLISH(Hint, &TCustomPanel::Hint, &TCustomPanel::SetHint)
  PUBLISH(Alignment, &TCustomPanel::alignment_, &TCustomPanel::SetAlignment)
  PUBLISH(VerticalAlignment, &TCustomPanel::verticalAlignment_, &TCustomPanel::SetVerticalAlignment)
  PUBLISH(BevelInner, &TCustomPanel::bevelInner_, &TCustomPanel::SetBevelInner)
  PUBLISH(BevelOuter, &TCustomPanel::bevelOuter_, &TCustomPanel::SetBevelOuter)
  PUBLISH(BevelWidth, &TCustomPanel::bevelWidth_, &TCustomPanel::SetBevelWidth)
  PUBLISH(BorderWidth, &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
  PUBLISH(BorderStyle, &TCustomPanel::borderStyle_, &TCustomPanel::SetBorderStyle)
  PUBLISH(FullRepaint, &TCustomPanel::FullRepaint, &TCustomPanel::FullRepaint)
  PUBLISH(Locked, &TCustomPanel::Locked, &TCustomPanel::Locked)
  PUBLISH(ParentBackground, &TCustomPanel::ParentBackground, &TCustomPanel::SetParentBackground)
END_PUBLISHED

IMPLEMENT_CLASS(TPanel)

void TCustomPanel::Create(TComponent* owner) {
  TCustomControl::Create(owner);
  // This replaces the whole inherited style set rather than adding to it.
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
  SetParentColor(false);
}

void TCustomPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == bsSingle) {
    // A single border becomes a sunken client edge with Ctl3D, or a plain WS_BORDER without it.
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  // Without CS_HREDRAW and CS_VREDRAW, resizing does not repaint the whole panel.
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::AdjustClientRect(RECT& r) {
  TCustomControl::AdjustClientRect(r);
  // Each bevel other than bvNone takes BevelWidth off every side. With width 2 and both bevels
  // set, the client rect shrinks by 4 per side, and children align inside that.
  int bevel = (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  InflateRect(&r, -bevel, -bevel);
}

void TCustomPanel::Paint() {
  TRect r = ClientRect();
  // A lowered cut swaps the colours, putting the shadow at top-left and the highlight at
  // bottom-right.
  auto frame = [&](TBevelCut cut) {
    TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    Frame3D(Canvas(), r, top, bottom, bevelWidth_);
  };
  if (bevelOuter_ != bvNone) frame(bevelOuter_);
  // With a themed parent background, the border band is only skipped and the background is left
  // unfilled. Otherwise the band is drawn as frames in the panel colour.
  bool themedBackground = ParentBackground() && IsThemeActive();
  if (themedBackground) InflateRect(&r, -BorderWidth(), -BorderWidth());
  else Frame3D(Canvas(), r, Color(), Color(), BorderWidth());
  if (bevelInner_ != bvNone) frame(bevelInner_);
  if (!themedBackground) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(r);
  }
  AnsiString caption = Caption();
  if (caption.empty()) return;
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->SetFont(Font());
  // The tables are indexed by alignment_ and verticalAlignment_, so they follow the enums' order;
  // valign matches taAlignTop, taAlignBottom, taVerticalCenter.
  static const UINT align[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static const UINT valign[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
  UINT flags = DT_EXPANDTABS | DT_SINGLELINE | align[alignment_] | valign[verticalAlignment_];
  Canvas()->RequiredState(csAllValid);
  // A transparent background keeps the caption from covering the bevels or the themed background
  // under it.
  SetBkMode(Canvas()->Handle(), TRANSPARENT);
  DrawTextA(Canvas()->Handle(), caption.c_str(), -1, &r, DrawTextBiDiModeFlags(flags));
}

void TCustomPanel::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED) {
    // A caption change repaints with the background erased, so the old text disappears.
    Invalidate();
    if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, TRUE);
    return;
  }
  TCustomControl::Dispatch(m);
}

namespace {
// Shared by setters whose values change the client area or the caption's place. An unchanged value
// does nothing; otherwise the children realign and the panel repaints with its background erased.
template <class T> void SetAndRealign(TCustomPanel* p, T& field, T v) {
  if (field == v) return;
  field = v;
  p->Realign();
  if (p->HandleAllocated()) InvalidateRect(p->WindowHandle(), nullptr, TRUE);
}
}  // namespace

void TCustomPanel::SetAlignment(TAlignment v) { SetAndRealign(this, alignment_, v); }
void TCustomPanel::SetVerticalAlignment(TVerticalAlignment v) { SetAndRealign(this, verticalAlignment_, v); }
void TCustomPanel::SetBevelInner(TBevelCut v) { SetAndRealign(this, bevelInner_, v); }
void TCustomPanel::SetBevelOuter(TBevelCut v) { SetAndRealign(this, bevelOuter_, v); }
void TCustomPanel::SetBevelWidth(int v) { SetAndRealign(this, bevelWidth_, v); }

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  // The border lives in the window styles set at creation, so the window must be made again.
  RecreateWnd();
}

// ---- TImage ----

BEGIN_PUBLISHED(TImage)
  PUBLISH(Picture, &TImage::picture_, &TImage::SetPicture)
  PUBLISH(Stretch, &TImage::stretch_, &TImage::SetStretch)
  PUBLISH(Center, &TImage::center_, &TImage::SetCenter)
END_PUBLISHED

void TImage::Create(TComponent* owner) {
  TGraphicControl::Create(owner);
  controlStyle_.Include(csReplicatable);
  picture_ = New<TPicture>();
  // Every change to the picture goes through PictureChanged, which resizes under AutoSize and
  // repaints.
  picture_->OnChange = MakeEvent<&TImage::PictureChanged>(this);
  SetBounds(0, 0, 105, 105);
}

void TImage::Destroy() {
  FreeAndNil(picture_);
  TGraphicControl::Destroy();
}

void TImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  Invalidate();
}

void TImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  Invalidate();
}

void TImage::PictureChanged(TObject*) {
  // Only positive picture sizes resize the control, so an empty picture keeps the current bounds.
  if (AutoSize() && picture_->Width() > 0 && picture_->Height() > 0)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  Invalidate();
}

void TImage::Paint() {
  TGraphic* g = picture_->Graphic();
  if (!g || g->Empty()) return;
  TRect r;
  // Stretch wins over Center. Centering a 40-pixel-wide graphic in a 100-wide control puts its
  // left edge at 30; a graphic wider than the control gets a negative offset.
  if (stretch_) r = ClientRect();
  else if (center_) r = Bounds((Width() - g->Width()) / 2, (Height() - g->Height()) / 2, g->Width(), g->Height());
  else r = Bounds(0, 0, g->Width(), g->Height());
  Canvas()->StretchDraw(r, g);
}

// ---- TSplitter ----

BEGIN_PUBLISHED(TSplitter)
  PUBLISH(MinSize, &TSplitter::minSize_, &TSplitter::SetMinSize)
  PUBLISH(ResizeStyle, &TSplitter::resizeStyle_, &TSplitter::SetResizeStyle)
  PUBLISH(OnMoved, &TSplitter::OnMoved, &TSplitter::OnMoved)
END_PUBLISHED

void TSplitter::Create(TComponent* owner) {
  TGraphicControl::Create(owner);
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

TControl* TSplitter::FindResizedControl() const {
  // The neighbour on the aligned side that touches the splitter.
  if (!parent_) return nullptr;
  for (int i = 0; i < parent_->ControlCount(); ++i) {
    TControl* c = parent_->Controls(i);
    // Only visible siblings with the same alignment are candidates, and the first one that touches
    // wins.
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    RECT r = c->BoundsRect();
    bool touches = false;
    switch (Align()) {
      // For alLeft, the neighbour's right edge must equal the splitter's left edge; the other
      // sides mirror this.
      case alLeft: touches = r.right == Left(); break;
      case alRight: touches = r.left == Left() + Width(); break;
      case alTop: touches = r.bottom == Top(); break;
      case alBottom: touches = r.top == Top() + Height(); break;
      default: break;
    }
    if (touches) return c;
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  resized_ = FindResizedControl();
  // The press point is kept in screen coordinates because the splitter itself moves as the
  // neighbour resizes, which would shift its client coordinates.
  downAt_ = ClientToScreen(POINT{x, y});
  // Width is used for left and right splitters, height for top and bottom. With no neighbour,
  // resized_ stays null and later moves do nothing.
  startSize_ = resized_ ? (Horizontal() ? resized_->Width() : resized_->Height()) : 0;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!resized_ || !shift.Contains(ssLeft)) return;
  POINT p = ClientToScreen(POINT{x, y});
  int delta = Horizontal() ? p.x - downAt_.x : p.y - downAt_.y;
  // On the right or bottom the neighbour lies past the splitter, so dragging toward it shrinks it.
  // Example with alRight: dragging 20 px left gives delta -20, negated to +20, so a start width of
  // 150 becomes 170, never below MinSize.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  int size = std::max(minSize_, startSize_ + delta);
  if (Horizontal()) resized_->SetWidth(size);
  else resized_->SetHeight(size);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button == mbLeft && resized_) {
    // Clearing resized_ ends the drag, and OnMoved fires only for a drag that had a neighbour.
    resized_ = nullptr;
    if (OnMoved) OnMoved(this);
  }
}

void InitializeExtCtrls() {
  RegisterClasses({TTimer::StaticClass(), TPanel::StaticClass(), TImage::StaticClass(), TSplitter::StaticClass()});
}
