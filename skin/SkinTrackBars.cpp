/*
 * Skins trackbars, up-down buttons and progress bars. The trackbar answers its own NM_CUSTOMDRAW
 * notices: it draws the channel from a three-part picture and the thumb from a five-frame strip,
 * and leaves the tics to the system. The up-down skinner paints both halves into a work bitmap,
 * choosing each frame from the direction and from the pressed, hot or disabled state under the
 * cursor. The progress skinner draws the bar lying, fills it in proportion to its position through
 * ProgressFill, and turns the result for vertical bars.
 */
#include "SkinTrackBars.h"

#include <algorithm>

#include "SkinDraw.h"

IMPLEMENT_CLASS(TSkinTrackBar)
IMPLEMENT_CLASS(TSkinUpDown)
IMPLEMENT_CLASS(TSkinProgress)

namespace {

constexpr int kTrackThumbFrames = 5;
constexpr int kProgressFrames = 2;

// The source part of the image stretched over the destination.
void CopyPart(HDC dc, TBitmap* image, const TRect& source, const TRect& dest) {
  // An empty or inverted source or destination draws nothing, so a channel shorter than its end
  // caps gets no middle.
  if (RectWidth(source) <= 0 || RectHeight(source) <= 0 || RectWidth(dest) <= 0 || RectHeight(dest) <= 0) return;
  StretchBlt(dc, dest.left, dest.top, RectWidth(dest), RectHeight(dest), image->Canvas()->Handle(), source.left,
             source.top, RectWidth(source), RectHeight(source), SRCCOPY);
}

bool StyleHas(HWND window, DWORD bits) { return (TSkinControl::GetWindowLongAuto(window, GWL_STYLE) & bits) != 0; }

}  // namespace

// Directions 0 and 1 use the vertical picture and 2 and 3 the horizontal one, and states 1 to 4
// index within a direction. Direction 1, state 2 gives frame 6, and so does direction 3, state 2
// (2+12-8).
int UpDownFrame(int direction, int state) { return direction < 2 ? state + 4 * direction : state + 4 * direction - 8; }

int ProgressFill(int width, int position, int min, int max) {
  // An empty or inverted range, or a position at or below the minimum, fills nothing.
  if (max <= min || position <= min) return 0;
  // Ranges may span more than an int holds.
  const long long range = static_cast<long long>(max) - min;
  const long long done = static_cast<long long>(std::min(position, max)) - min;
  // Rounds to the nearest pixel. Width 200, range 0..3 and position 1 give (200+1)/3 = 67. A
  // position past the maximum fills the full width.
  return static_cast<int>((width * done + range / 2) / range);
}

// ---- TSkinTrackBar ----

bool TSkinTrackBar::BeforeMessage(TMessage& m) {
  // The engine's notice that a window is skinned shares its number with
  // the reflected notification; its lParam is a marker, not an address.
  if (m.Msg == CN_NOTIFY && m.LParam == SKIN_MARKER) return true;
  if (m.Msg == WM_NOTIFY || m.Msg == CN_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(m.LParam);
    // Only the bar's own drawing is skinned, not that of its tool tip.
    if (!header || header->hwndFrom != window_ || header->code != static_cast<UINT>(NM_CUSTOMDRAW)) return true;
    // The result tells the control which drawing stages to skip.
    m.Result = CustomDraw(*reinterpret_cast<const NMCUSTOMDRAW*>(header));
    return false;
  }
  return TSkinControl::BeforeMessage(m);
}

LRESULT TSkinTrackBar::CustomDraw(const NMCUSTOMDRAW& draw) {
  switch (draw.dwDrawStage) {
    // Requesting item notices makes the control send an item prepaint for each of its parts.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      switch (draw.dwItemSpec) {
        // The thumb is always skinned; the channel falls back to the default look when no channel
        // picture exists.
        case TBCD_THUMB: DrawThumb(draw.hdc); return CDRF_SKIPDEFAULT;
        case TBCD_CHANNEL: return DrawChannel(draw.hdc) ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
      }
      break;
  }
  return CDRF_DODEFAULT;
}

bool TSkinTrackBar::DrawChannel(HDC dc) {
  TRect c{};
  SendMessageW(window_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&c));
  const TDataSkinObject* vertical = skinData_->SkinTrackVert.get();
  if (StyleHas(window_, TBS_VERT) && HasImage(vertical)) {
    // The system may report a vertical bar's channel as if it lay
    // horizontally; such a rectangle is turned back.
    if (RectWidth(c) > RectHeight(c)) c = Rect(c.top, c.left, c.bottom, c.right);
    TBitmap* image = vertical->Bitmap.get();
    const int w = image->Width(), h = image->Height();
    const int t = vertical->TopHeight, b = vertical->BottomHeight;
    // A narrower picture is centred. A 10-wide picture in a 20-wide channel starts 5 pixels in.
    const int x = w < RectWidth(c) ? c.left + (RectWidth(c) - w) / 2 : c.left;
    CopyPart(dc, image, Rect(0, 0, w, t), Bounds(x, c.top, w, t));
    // The middle slice is stretched over whatever the two end caps leave.
    CopyPart(dc, image, Rect(0, t, w, h - b), Bounds(x, c.top + t, w, RectHeight(c) - t - b));
    CopyPart(dc, image, Rect(0, h - b, w, h), Bounds(x, c.bottom - b, w, b));
    return true;
  }
  const TDataSkinObject* track = skinData_->SkinTrack.get();
  if (!HasImage(track)) return false;
  TBitmap* image = track->Bitmap.get();
  const int w = image->Width(), h = image->Height();
  const int l = track->LeftWidth, r = track->RightWidth;
  const int y = h < RectHeight(c) ? c.top + (RectHeight(c) - h) / 2 : c.top;
  CopyPart(dc, image, Rect(0, 0, l, h), Bounds(c.left, y, l, h));
  CopyPart(dc, image, Rect(l, 0, w - r, h), Bounds(c.left + l, y, RectWidth(c) - l - r, h));
  CopyPart(dc, image, Rect(w - r, 0, w, h), Bounds(c.right - r, y, r, h));
  return true;
}

void TSkinTrackBar::DrawThumb(HDC dc) {
  // Does nothing once the window is gone.
  if (!IsWindow(window_)) return;
  TRect r{};
  SendMessageW(window_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
  const TDataSkinObject* image = nullptr;
  if (StyleHas(window_, TBS_VERT) && HasImage(skinData_->SkinTrackThumbVert.get()))
    image = skinData_->SkinTrackThumbVert.get();
  else if (HasImage(skinData_->SkinTrackThumbHorz.get()))
    image = skinData_->SkinTrackThumbHorz.get();
  // The thumb keeps one look whatever the mouse does.
  if (image) {
    // Always frame 2 of the five.
    DrawStripFrame(dc, r, kTrackThumbFrames, 2, image->Bitmap.get());
  } else {
    const TBoundCanvas canvas(dc);
    canvas->Pen()->SetColor(skinData_->ColorButtonShadow);
    canvas->Rectangle(r);
  }
}

// ---- TSkinUpDown ----

bool TSkinUpDown::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      PaintOnWmPaint(*this, m);
      m.Result = 0;
      return false;
    case WM_ERASEBKGND:
      // Without a wrapped control the background is filled white here.
      if (!control_) {
        TRect client{};
        GetClientRect(window_, &client);
        FillSolid(reinterpret_cast<HDC>(m.WParam), client, clWhite);
      }
      m.Result = 1;
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Nothing more happens when CallOriginal returns false. Otherwise the pressed look is
      // painted at once.
      if (!CallOriginal(m)) return false;
      SetPressed(true);
      PaintWindow(nullptr);
      return false;
    case WM_LBUTTONUP:
      // Cleared before the original handler runs, so the repaint shows the released look.
      SetPressed(false);
      if (CallOriginal(m)) PaintWindow(nullptr);
      return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinUpDown::PaintSkin(HDC dc, const TRect& rect) {
  TRect r = rect;
  if (embedded_) {
    TRect client{};
    GetClientRect(window_, &client);
    FillSolid(dc, client, clWhite);
    // Inside an edit the buttons keep clear of the edit's frame.
    if (const HWND parent = GetParent(window_)) {
      RECT own{}, outer{};
      GetWindowRect(window_, &own);
      GetWindowRect(parent, &outer);
      OffsetRect(&outer, -own.left, -own.top);
      // Keeps the buttons 3 pixels inside the parent's window rectangle, expressed in this
      // window's coordinates.
      r.top = std::max(r.top, outer.top + 3);
      r.bottom = std::min(r.bottom, outer.bottom - 3);
      r.right = std::min(r.right, outer.right - 3);
    }
  }
  const int width = RectWidth(r), height = RectHeight(r);
  if (width <= 0 || height <= 0) return;
  TOwn<TBitmap> work = NewBitmap(width, height);
  HDC workDC = work->Canvas()->Handle();
  FillFace(workDC, Rect(0, 0, width, height));

  RECT own{};
  GetWindowRect(window_, &own);
  POINT cursor{};
  GetCursorPos(&cursor);
  // The cursor position in work-bitmap coordinates, for hit-testing each half.
  const TPoint at = Point(cursor.x - own.left - r.left, cursor.y - own.top - r.top);
  enabled_ = !StyleHas(window_, WS_DISABLED);

  const bool horizontal = horizontal_ || StyleHas(window_, UDS_HORZ);
  // The halves split on integer division, so a 17-wide horizontal control gives 8 and 9.
  const TRect first = horizontal ? Rect(0, 0, width / 2, height) : Rect(0, 0, width, height / 2);
  const TRect second = horizontal ? Rect(width / 2, 0, width, height) : Rect(0, height / 2, width, height);
  const int firstDirection = horizontal ? 2 : 0;
  // State 1 is normal, 2 pressed and 4 hot. A disabled control gives 3 to both halves, and the
  // half away from the cursor stays at 1.
  const int mouseState = Pressed() ? 2 : Hot() ? 4 : 1;
  auto stateOf = [&](const TRect& button) {
    if (!enabled_) return 3;
    return PtInRect(&button, at) ? mouseState : 1;
  };
  const TDataSkinObject* element = horizontal ? skinData_->SkinUpDownHorz.get() : skinData_->SkinUpDownVert.get();
  if (HasImage(element)) {
    DrawSkinButton(workDC, first, firstDirection, stateOf(first));
    DrawSkinButton(workDC, second, firstDirection + 1, stateOf(second));
  } else {
    DrawPlainButton(work->Canvas(), first, firstDirection, stateOf(first));
    DrawPlainButton(work->Canvas(), second, firstDirection + 1, stateOf(second));
  }
  BitBlt(dc, r.left, r.top, width, height, workDC, 0, 0, SRCCOPY);
}

void TSkinUpDown::DrawSkinButton(HDC dc, const TRect& rect, int direction, int state) {
  const TDataSkinBorder* element = direction < 2 ? skinData_->SkinUpDownVert.get() : skinData_->SkinUpDownHorz.get();
  if (!HasImage(element)) return;
  const int frame = UpDownFrame(direction, state);
  DrawStripFrame(dc, rect, element->FrameCount, frame, element->Bitmap.get());
  // The optional second bitmap is laid centred on top, using the same frame index.
  if (!element->Bitmap2->Empty()) DrawFrameCentred(dc, rect, element->Bitmap2.get(), frame, element->FrameCount, true);
}

void TSkinUpDown::DrawPlainButton(TCanvas* canvas, const TRect& rect, int direction, int state) {
  canvas->Brush()->SetStyle(bsSolid);
  // Pressed and hot buttons take the shadow colour; all others take the face colour.
  canvas->Brush()->SetColor(state == 2 || state == 4 ? skinData_->ColorButtonShadow : skinData_->ColorButtonFace);
  canvas->Pen()->SetColor(skinData_->ColorButtonDkShadow);
  canvas->Rectangle(rect);
  const int x = rect.left + RectWidth(rect) / 2;
  // Vertical arrows sit 2 pixels above the centre.
  const int y = rect.top + RectHeight(rect) / 2 - (direction < 2 ? 2 : 0);
  DrawArrowLines(canvas, x, y, direction);
}

// ---- TSkinProgress ----

bool TSkinProgress::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      // Without a progress picture the control paints itself.
      if (!HasImage(skinData_->SkinProgress.get())) return true;
      PaintOnWmPaint(*this, m);
      m.Result = 0;
      return false;
    case WM_ERASEBKGND: m.Result = 1; return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinProgress::PaintSkin(HDC dc, const TRect& rect) {
  const TDataSkinBorder* bar = skinData_->SkinProgress.get();
  if (!HasImage(bar)) return;
  // A vertical bar is drawn lying and turned afterwards, so that it
  // fills from the bottom.
  const bool vertical = StyleHas(window_, PBS_VERTICAL);
  const int width = RectWidth(rect), height = RectHeight(rect);
  // The bar is drawn lying: a 20x120 vertical bar becomes a 120x20 bitmap.
  const int length = vertical ? height : width, thickness = vertical ? width : height;
  if (length <= 0 || thickness <= 0) return;
  TOwn<TBitmap> work = NewBitmap(length, thickness);
  HDC workDC = work->Canvas()->Handle();
  const TRect whole = Rect(0, 0, length, thickness);
  FillFace(workDC, whole);

  PBRANGE range{};
  SendMessageW(window_, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  const int position = static_cast<int>(SendMessageW(window_, PBM_GETPOS, 0, 0));
  const int filled = ProgressFill(length, position, range.iLow, range.iHigh);
  if (bar->Style == 1) {
    PaintChunks(workDC, whole, filled);
  } else {
    TBitmap* image = bar->Bitmap.get();
    // Frame 1 of the two-frame picture covers the whole bar, and frame 2 covers its first filled
    // pixels.
    DrawSkinPart(workDC, whole, image, bar->Margins(), 1, kProgressFrames, true, bar->Tile == 1, false);
    if (filled > 0)
      DrawSkinPart(workDC, Rect(0, 0, filled, thickness), image, bar->Margins(), 2, kProgressFrames, true,
                   bar->Tile == 1, false);
  }
  // Turning left brings the fill, which starts at the left, to the bottom.
  if (vertical) RotateQuarterLeft(work.get());
  BitBlt(dc, rect.left, rect.top, width, height, work->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TSkinProgress::PaintChunks(HDC dc, const TRect& bar, int filled) {
  const TDataSkinBorder* element = skinData_->SkinProgress.get();
  DrawSkinPart(dc, bar, element->Bitmap.get(), element->Margins(), 1, 1, true, element->Tile == 1, false);
  const TDataSkinObject* chunk = skinData_->SkinProgressChunk.get();
  if (filled <= 0 || !HasImage(chunk)) return;
  TBitmap* image = chunk->Bitmap.get();
  const int w = image->Width(), h = image->Height();
  if (chunk->Tile == 1) {
    TOwn<TBitmap> row = NewBitmap(filled, h);
    // Tiles up to filled / w, so the last tile is cut off: a fill of 25 with 10-wide chunks draws
    // at 0, 10 and 20.
    for (int i = 0; i <= filled / w; ++i) row->Canvas()->Draw(i * w, 0, image);
    const int y = bar.top + (RectHeight(bar) - h) / 2;
    // Placed after the bar's left margin plus 2 and centred across the bar, with the skin's
    // transparent colour left out.
    DrawTransparent(dc, Bounds(bar.left + chunk->LeftWidth + 2, y, filled, h), row.get(), clSkinTransparent);
  } else {
    // Without tiling, one chunk picture is stretched over the fill, 2 pixels inside the bar.
    DrawThreePart(dc, Bounds(bar.left + 2, bar.top + 2, filled, RectHeight(bar) - 4), image, chunk->Margins(), 1, 1,
                  false);
  }
}
