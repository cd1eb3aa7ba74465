/*
 * Skins edit boxes, combo boxes and date-time pickers by painting over what their own window
 * procedures draw. TSkinEditBase paints the shared flat border and forgets its helper skinners
 * when they are removed. TSkinEdit frames edits and skins an up-down child it finds among them.
 * TSkinComBox reads the system's combo box info to place its button and list, tracks presses
 * through the edit part, and draws the button in one of three skin styles. TSkinDateTime lays a
 * child arrow button over the picker, and the button forwards clicks to the picker.
 */
#include "SkinEdits.h"

#include <algorithm>

#include "SkinDraw.h"
#include "SkinScrollBars.h"
#include "SkinTrackBars.h"
#include "SysUtils.h"

IMPLEMENT_CLASS(TSkinEditBase)
IMPLEMENT_CLASS(TSkinEdit)
IMPLEMENT_CLASS(TSkinComBox)
IMPLEMENT_CLASS(TArrowButton)
IMPLEMENT_CLASS(TSkinDateTime)

namespace {

// The brush is made for each call and freed when its handle goes out of scope; the frame is one
// pixel wide.
void FrameWith(HDC dc, const TRect& rect, TColor color) {
  const TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(color)));
  FrameRect(dc, &rect, brush.get());
}

// The client rectangle's left and top are zero, so its right and bottom are the width and height.
TSize ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

}  // namespace

// ---- shared ----

void TSkinEditBase::Notification(TComponent* component, TOperation operation) {
  // Only the matching pointer is cleared, so later painting or Detach never reaches a helper that
  // is already freed.
  TSkinControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == upDown_) upDown_ = nullptr;
  if (component == listBars_) listBars_ = nullptr;
  if (component == dropListBar_) dropListBar_ = nullptr;
}

void TSkinEditBase::PaintFlatBorder(HDC dc, const TRect& rect, int whiteRings) const {
  const TSize client = ClientSize(window_);
  // When the client fills the rectangle in either direction there is no border to paint on; for
  // example, a 100-pixel rectangle with a 100-pixel client draws nothing.
  if (client.cx == RectWidth(rect) || client.cy == RectHeight(rect)) return;
  // The outer ring takes the shadow colour, then each white ring is one pixel further in; with 2
  // rings the border is 3 pixels deep.
  FrameWith(dc, rect, skinData_->ColorButtonShadow);
  TRect ring = rect;
  for (int i = 0; i < whiteRings; ++i) {
    InflateRect(&ring, -1, -1);
    FrameWith(dc, ring, clWhite);
  }
}

// ---- edits ----

void TSkinEdit::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: PaintWindow(reinterpret_cast<HDC>(m.WParam)); return;
    case WM_PRINTCLIENT: PaintPrintFrame(reinterpret_cast<HDC>(m.WParam)); return;
    case SKM_PAINTCONTROL:
      // Only messages that carry the engine's marker are handled here; others go on to the base
      // class.
      if (m.LParam != SKIN_MARKER) break;
      // With a device context, the control's original procedure paints itself into it as if for
      // WM_PAINT.
      if (m.WParam) {
        // The caller's context comes back as it was handed over.
        const TSavedDC saved(reinterpret_cast<HDC>(m.WParam));
        TMessage paint{};
        paint.Msg = WM_PAINT;
        paint.WParam = m.WParam;
        CallOriginal(paint);
      }
      // The marker in Result tells the sender that the message was handled, even when no context
      // came with it.
      m.Result = SKIN_MARKER;
      return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinEdit::PaintSkin(HDC dc, const TRect& rect) {
  // The search repeats on every paint until an up-down child is found.
  if (skinData_->SkinControls.Contains(xcSpin) && !upDown_) FindUpDown();
  PaintFlatBorder(dc, rect, 2);
}

void TSkinEdit::FindUpDown() {
  // Walks the children in z-order and skins the first whose lowercased class name is the
  // common-controls up-down class or contains "spin" or "updown".
  for (HWND child = GetTopWindow(window_); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const AnsiString name = LowerCase(ClassNameOfWindow(child));
    if (name != "msctls_updown32" && name.find("spin") == AnsiString::npos &&
        name.find("updown") == AnsiString::npos)
      continue;
    auto* skinner = New<TSkinUpDown>(this);
    skinner->SetEmbedded(true);
    skinner->AttachToHandle(child, skinData_, windowSkinner_, canvas_);
    upDown_ = skinner;
    return;
  }
}

void TSkinEdit::PaintPrintFrame(HDC dc) {
  RECT r{};
  // windowRect_ keeps screen coordinates; r is then moved to the origin because the window DC uses
  // window coordinates.
  if (!GetWindowRect(window_, &r)) return;
  windowRect_ = r;
  OffsetRect(&r, -r.left, -r.top);
  // A failed frame leaves the control's own look.
  try {
    const TSize client = ClientSize(window_);
    // Needs more than 2 pixels between window and client in both directions; a 104-pixel window
    // around a 100-pixel client gives 4 and is painted.
    if (r.right - client.cx <= 2 || r.bottom - client.cy <= 2) return;
    auto paint = [&](HDC target) {
      // The inner ring takes whatever brush the target has selected; the outer ring takes the
      // shadow colour.
      auto brush = static_cast<HBRUSH>(GetCurrentObject(target, OBJ_BRUSH));
      TRect inner = r;
      InflateRect(&inner, -1, -1);
      FrameRect(target, &inner, brush);
      FrameWith(target, r, skinData_->ColorButtonShadow);
    };
    if (dc) {
      paint(dc);
    } else {
      // With no context given, the whole window's context is used and released at the end of the
      // scope.
      const TWindowDC windowDC(window_);
      if (windowDC.Get()) paint(windowDC.Get());
    }
  } catch (const std::exception&) {
  }
}

// ---- combo boxes ----

void TSkinComBox::Destroy() {
  RestoreEditChild();
  if (listBars_) Free(listBars_);
  TSkinEditBase::Destroy();
}

bool TSkinComBox::ReadComboInfo() {
  // False when the system lacks GetComboBoxInfo; cbSize is set because the call requires it.
  if (!SkinUser32.GetComboBoxInfo) return false;
  info_ = {};
  info_.cbSize = sizeof info_;
  return SkinUser32.GetComboBoxInfo(window_, &info_) != FALSE;
}

void TSkinComBox::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  if (attached_) return;
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  // A failed base attach leaves the combo box without any of the helpers below.
  if (!attached_) return;
  style_ = GetWindowLongAuto(window_, GWL_STYLE);
  exStyle_ = GetWindowLongAuto(window_, GWL_EXSTYLE);
  // The low two bits give the combo type; CBS_DROPDOWN's bit is set for both drop-down and
  // drop-down list, so both get a skinner for their list's scroll bar.
  if ((style_ & 3) != CBS_SIMPLE) {
    if ((style_ & CBS_DROPDOWN) && ReadComboInfo() && info_.hwndList) {
      dropListBar_ = New<TComboxScrollBar>(this);
      dropListBar_->AttachToHandle(info_.hwndList, skinData_, windowSkinner_, canvas_);
    }
    if (!unicode_) SubclassEditChild();
    listWindow_ = nullptr;
  } else if (ReadComboInfo()) {
    // In a simple combo the list is a lasting window; style_ now holds the list's style, not the
    // combo box's.
    listWindow_ = info_.hwndList;
    style_ = GetWindowLongAuto(listWindow_, GWL_STYLE);
    // Scroll bars are skinned only when the list is a child window, not a popup.
    if (!IsPopupWindow(listWindow_) && (style_ & WS_CHILD)) {
      listBars_ = New<TSkinScrollbarH>(this);
      listBars_->AttachToHandle(listWindow_, skinData_, windowSkinner_, canvas_);
    }
  }
}

void TSkinComBox::AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) {
  if (attached_) return;
  TSkinControl::AttachToHandle(window, skinData, windowSkinner, canvas);
  // Like AttachToControl, but no scroll bar skinner is made.
  style_ = GetWindowLongAuto(window_, GWL_STYLE);
  exStyle_ = GetWindowLongAuto(window_, GWL_EXSTYLE);
  if ((style_ & 3) != CBS_SIMPLE) {
    if (!unicode_) SubclassEditChild();
    listWindow_ = nullptr;
  } else if (ReadComboInfo()) {
    listWindow_ = info_.hwndList;
    style_ = GetWindowLongAuto(listWindow_, GWL_STYLE);
  }
}

void TSkinComBox::SubclassEditChild() {
  // The first child is taken as the edit part; with no child, nothing is subclassed.
  editChild_ = GetWindow(window_, GW_CHILD);
  if (!editChild_) return;
  editSubclass_.Subclass(editChild_, MakeEvent<&TSkinComBox::EditChildProc>(this), false);
}

void TSkinComBox::RestoreEditChild() { editSubclass_.Release(); }

void TSkinComBox::EditChildProc(TMessage& m) {
  // A click into the edit part may free the combo box and this skinner.
  const TFreeWatch watch(*this);
  // The original procedure runs first, so the skin is painted over its output.
  m.Result = editSubclass_.CallPrevious(m);
  if (watch.Gone()) return;
  switch (m.Msg) {
    case WM_PAINT: PaintWindow(nullptr); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetPressed(true);
      Redraw();
      break;
    case WM_LBUTTONUP:
      SetPressed(false);
      Redraw();
      break;
    case WM_NCDESTROY:
      // The edit part is gone before the combo box: nothing to set back.
      editChild_ = nullptr;
      break;
  }
}

void TSkinComBox::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
    // Focus changes are kept from the base class.
    case WM_KILLFOCUS: return;
    case WM_MOUSEMOVE: {
      const POINT p{PointX(m.LParam), PointY(m.LParam)};
      const bool inside = PtInRect(&buttonRect_, p) != FALSE;
      const bool enabled = IsWindowEnabled(window_) != FALSE;
      // Hot flips only when the pointer crosses the button rectangle while the control is enabled;
      // a disabled control keeps its hot state.
      if (Hot() ? (!inside && enabled) : (inside && enabled)) {
        SetHot(!Hot());
        Redraw();
      }
      return;
    }
    case WM_DRAWITEM: Redraw(); return;
    case WM_NCPAINT:
      // The frame may be painted ahead of an erase still to come; painting
      // now would be wiped by it, so the paint follows in its turn.
      InvalidateRect(window_, nullptr, FALSE);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetPressed(true);
      Redraw();
      return;
    case WM_LBUTTONUP:
      SetPressed(false);
      Redraw();
      return;
    case CM_MOUSELEAVE:
      if (Hot()) {
        SetHot(false);
        Redraw();
      }
      return;
    case CN_COMMAND:
      if (HIWORD(m.WParam) == CBN_DROPDOWN) droppedDown_ = true;
      else if (HIWORD(m.WParam) == CBN_CLOSEUP) droppedDown_ = false;
      return;
  }
  TSkinControl::AfterMessage(m);
}

// Returns the frame number: 1 normal, 2 pressed, 3 disabled, 4 hot or focused. Without
// disabledFirst, a disabled but focused box gives 4 rather than 3. Enabled is read from the cached
// style_.
int TSkinComBox::ButtonState(bool disabledFirst) const {
  const bool enabled = !(style_ & WS_DISABLED);
  if (disabledFirst && !enabled) return 3;
  if (Pressed()) return 2;
  if (focused_ || Hot()) return 4;
  return enabled ? 1 : 3;
}

void TSkinComBox::PaintSkin(HDC dc, const TRect& rect) {
  const TDataSkinBorder* combo = skinData_->SkinComboButton.get();
  if (!HasImage(combo)) return;
  // Reread on every paint, since style_ may hold the list's style after a simple combo was
  // attached.
  style_ = GetWindowLongAuto(window_, GWL_STYLE);
  exStyle_ = GetWindowLongAuto(window_, GWL_EXSTYLE);
  const HWND focus = GetFocus();
  // Focus in the edit part counts as focus on the combo box.
  focused_ = focus && (focus == window_ || IsChild(window_, focus));
  if (ReadComboInfo()) {
    buttonRect_ = info_.rcButton;
    // With the system's info, the button rectangle comes from it, and an invisible button draws
    // nothing.
    if (info_.stateButton & STATE_SYSTEM_INVISIBLE) return;
  }
  if (combo->Style == 1) {
    PaintFlat(dc, rect);
    return;
  }
  const int state = ButtonState(true);
  const int a = GetSystemMetrics(SM_CXHSCROLL);
  const TDataSkinObject* sunk = skinData_->SkinSunkEdge.get();
  if (combo->Style == 2) {
    // Style 2 paints the whole rectangle from one image, the sunken edge when the button is on the
    // left, with magenta left out.
    const TDataSkinObject* whole = ButtonOnLeft() ? sunk : combo;
    if (HasImage(whole))
      DrawSkinPart(dc, rect, whole->Bitmap.get(), whole->Margins(), state, whole->FrameCount, true, whole->Tile == 1,
                   false);
    return;
  }
  // Other styles: the sunken edge round the text, the button picture
  // and its glyph from "ExtraImages"; the text area stays the control's.
  const TSavedDC saved(dc);
  TRect button, glyph;
  TBitmap* image = nullptr;
  if (ButtonOnLeft()) {
    // The text area is clipped out so the edge and button leave it alone; in a 120-pixel box with
    // a of 17, the right button spans 101 to 120.
    ExcludeClipRect(dc, a + 4, 2, rect.right - 2, rect.bottom - 2);
    button = Rect(0, 0, a + 2, rect.bottom);
    glyph = Rect(2, 0, a + 2, rect.bottom);
    image = combo->Bitmap2.get();
  } else {
    ExcludeClipRect(dc, 2, 2, rect.right - a - 4, rect.bottom - 2);
    button = Rect(rect.right - a - 2, 0, rect.right, rect.bottom);
    glyph = Rect(rect.right - a - 2, 0, rect.right - 2, rect.bottom);
    image = combo->Bitmap.get();
  }
  if (sunk) DrawSkinFrame(dc, rect, sunk->FrameCount, state, sunk);
  DrawStripFrameMasked(dc, button, combo->FrameCount, state, image);
  // The drawn button replaces the system's rectangle for hot tracking.
  buttonRect_ = button;
  if (const TDataSkinObject* extra = skinData_->SkinExtraImages.get(); HasImage(extra))
    DrawFrameCentred(dc, glyph, extra->Bitmap.get(), state, extra->FrameCount, true);
}

void TSkinComBox::PaintFlat(HDC dc, const TRect& rect) {
  const TDataSkinBorder* combo = skinData_->SkinComboButton.get();
  const int state = ButtonState(false);
  // Frame width is the strip's width over its frame count, taken as at least 1: 64 pixels with 4
  // frames gives 16.
  const int frameWidth = combo->Bitmap->Width() / std::max(combo->FrameCount, 1);
  const int imageHeight = combo->Bitmap->Height();
  const int g = GetSystemMetrics(SM_CYVTHUMB);
  // The control's own background, as its painting left it on the DC.
  const auto background = static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH));
  // The ring one pixel inside is repainted in the control's background, then the column of thumb
  // width beside the button is cleared two pixels in.
  TRect inner = rect;
  InflateRect(&inner, -1, -1);
  FrameRect(dc, &inner, background);
  InflateRect(&inner, -1, -1);
  const bool left = ButtonOnLeft();
  const TRect column = left ? Rect(inner.left, inner.top, inner.left + g, inner.bottom)
                            : Rect(inner.right - g, inner.top, inner.right, inner.bottom);
  FillRect(dc, &column, background);
  TRect image = left ? Rect(inner.left, inner.top, inner.left + frameWidth, inner.bottom)
                     : Rect(inner.right - frameWidth, inner.top, inner.right, inner.bottom);
  // An image shorter than the thumb height is drawn at its own height from the top.
  if (imageHeight < g) image.bottom = image.top + imageHeight;
  FrameWith(dc, rect, skinData_->ColorButtonShadow);
  buttonRect_ = image;
  DrawStripFrame(dc, image, combo->FrameCount, state, combo->Bitmap.get());
}

void TSkinComBox::Detach() {
  // Base detach first, then the edit subclass is let go, then each scroll bar skinner is detached
  // and freed.
  TSkinControl::Detach();
  RestoreEditChild();
  for (TSkinControl* bars : {static_cast<TSkinControl*>(listBars_), static_cast<TSkinControl*>(dropListBar_)})
    if (bars) {
      bars->Detach();
      Free(bars);
    }
}

// ---- date pickers ----

void TArrowButton::Create(TComponent* owner) {
  TCustomControl::Create(owner);
  SetTabStop(false);
  // The side is the width of a scroll-bar arrow; the height is one pixel more.
  size_ = GetSystemMetrics(SM_CXHSCROLL);
}

void TArrowButton::PlaceIn(TSkinDateTime* skinner, TWinControl* picker) {
  skinner_ = skinner;
  picker_ = picker;
  pickerWindow_ = picker->Handle();
  SetParentWindow(pickerWindow_);
  SetBounds(0, 0, size_, size_ + 1);
  Realign(picker->Width());
  // WS_CLIPCHILDREN keeps the picker's painting out of the button's area.
  SetWindowLongA(pickerWindow_, GWL_STYLE, GetWindowLongA(pickerWindow_, GWL_STYLE) | WS_CLIPCHILDREN);
  // The picker may have painted over the button before it kept clear of it.
  Refresh();
}

void TArrowButton::Refresh() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TArrowButton::Realign(int pickerWidth) {
  // Left edge is 2 for a picker with WS_EX_LEFTSCROLLBAR, else 4 pixels in from the right: width
  // 120 with size 17 gives 99.
  const int left = (GetWindowLongA(pickerWindow_, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) ? 2 : pickerWidth - size_ - 4;
  if (left != Left()) SetLeft(left);
}

void TArrowButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      if (IsWindowEnabled(pickerWindow_)) {
        // Bit 0 of state_ is hot; it changes only while the picker is enabled.
        state_ = static_cast<Byte>(m.Msg == CM_MOUSEENTER ? (state_ | 1) : (state_ & ~1));
        Refresh();
      }
      break;
    case WM_LBUTTONDOWN:
      TCustomControl::Dispatch(m);
      ButtonDown(m);
      return;
    case WM_LBUTTONUP:
      TCustomControl::Dispatch(m);
      ButtonUp(m);
      return;
  }
  TCustomControl::Dispatch(m);
}

void TArrowButton::ButtonDown(TMessage& m) {
  // The picker opens its calendar for a click on its own button.
  const LPARAM at = MAKELPARAM(PointX(m.LParam) + Left(), PointY(m.LParam) + Top());
  PostMessageA(pickerWindow_, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(pickerWindow_, WM_LBUTTONUP, 0, at);
  Refresh();
}

// The picker takes focus once the click is released.
void TArrowButton::ButtonUp(TMessage&) { ::SetFocus(pickerWindow_); }

void TArrowButton::Paint() {
  // Without a skinner the button is filled with the system face colour and no image is drawn.
  const TDataSkinObject* arrow = skinner_ ? skinner_->SkinData()->SkinComboArrow.get() : nullptr;
  const TRect client = Rect(0, 0, Width(), Height());
  Canvas()->Brush()->SetColor(skinner_ ? skinner_->SkinData()->ColorButtonFace : clBtnFace);
  Canvas()->FillRect(client);
  if (!HasImage(arrow)) return;
  // Frame 4 when hot, else 1, from a strip whose frame count is taken as at least 1.
  DrawFrameStretched(Canvas()->Handle(), client, arrow->Bitmap.get(), Hot() ? 4 : 1, std::max(arrow->FrameCount, 1),
                     true);
}

void TSkinDateTime::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  if (attached_) return;
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  if (!attached_) return;
  // The arrow is made only after a successful attach and is owned by this skinner.
  arrow_ = New<TArrowButton>(this);
  arrow_->PlaceIn(this, control_);
}

void TSkinDateTime::PaintSkin(HDC dc, const TRect& rect) {
  if (arrow_) {
    // Realigned on every paint, so a change of width moves the button; RDW_UPDATENOW paints it at
    // once.
    arrow_->Realign(RectWidth(rect));
    // The picker's own painting may have covered the button.
    if (arrow_->HandleAllocated()) RedrawWindow(arrow_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  PaintFlatBorder(dc, rect, 1);
}
