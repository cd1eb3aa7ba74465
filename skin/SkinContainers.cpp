/*
 * Paints the container family in the skin's face colour. Panels are only recoloured. Group boxes,
 * tab sheets, status bars, raw dialog-like windows and size boxes take WM_PAINT or WM_ERASEBKGND
 * in BeforeMessage and draw through PaintSkin. Binding, subclassing and the message order come
 * from TSkinControl, so a PaintSkin here runs either from PaintOnWmPaint, which swallows the
 * message, or after the control's own paint. subclassOption_ decides whether a group box is
 * painted whole or painted over the system's drawing. A status bar is composed on its own bitmap
 * from its published properties and copied in one blit, and then its owner-draw event runs for
 * each placed panel.
 */
#include "SkinContainers.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "SkinDraw.h"
#include "SysUtils.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TSkinBox)
IMPLEMENT_CLASS(TSkinGroupBox)
IMPLEMENT_CLASS(TSkinTabSheet)
IMPLEMENT_CLASS(TSkinStatusBar)
IMPLEMENT_CLASS(TSkinBoxH)
IMPLEMENT_CLASS(TSkinSizer)

namespace {

// Case-sensitive, so callers lower-case the enum name before testing it.
bool Contains(const AnsiString& text, const char* part) { return text.find(part) != AnsiString::npos; }

// The graphic children of a windowed control, painted onto its DC.
void PaintGraphicChildren(TWinControl* control, HDC dc) {
  // A null control, as with a raw window, paints nothing.
  if (control) control->PaintControls(dc, nullptr);
}

}  // namespace

// ---- panels and other library containers ----

void TSkinBox::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  auto* control = Cast<TWinControl>(Owner());
  // Unlike the base attach, this leaves the control's WindowProc as it is. A second call, or an
  // owner that is not a windowed control, does nothing.
  if (attached_ || !control) return;
  recolour_ = recolour;
  BindControl(control, skinData, windowSkinner, canvas);
  // The old colour is saved only when recolour is on; Detach puts it back.
  RecolourControl(control);
  attached_ = true;
  stateCode_ = kControlAttached;
}

void TSkinBox::Detach() {
  // The base restores the saved colour, and the state code then records the detach.
  TSkinControl::Detach();
  stateCode_ = kControlDetached;
}

// ---- group boxes ----

void TSkinGroupBox::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  // This is 1 only when the owner was a windowed control and got bound; AttachToHandle sets 0,
  // which selects the overpainting mode.
  subclassOption_ = control_ ? 1 : 0;
}

bool TSkinGroupBox::BeforeMessage(TMessage& m) {
  if (!TSkinControl::BeforeMessage(m)) return false;
  // In full-paint mode the system never paints. A raw box keeps its WM_PAINT and is painted over
  // in AfterMessage.
  if (m.Msg == WM_PAINT && FullPaint()) {
    PaintOnWmPaint(*this, m);
    return false;
  }
  return true;
}

void TSkinGroupBox::PaintSkin(HDC dc, const TRect& rect) {
  // The window text is used first; the control's Caption property is used only when the window has
  // no text.
  text_ = GetWindowTextWide(window_);
  if (text_.empty() && control_) text_ = GetTextPropByName(control_, "Caption");
  // Only a library box gets its face filled, so a raw box keeps the system's background inside the
  // frame.
  if (control_) FillFace(dc, rect);

  const TSavedDC saved(dc);
  TColor textColor = skinData_->ColorButtonText;
  // The window's font is selected first. A library control's Font property then overrides it and
  // also supplies the text colour.
  if (auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(window_, WM_GETFONT, 0, 0))) SelectObject(dc, font);
  if (auto* font = control_ ? Cast<TFont>(GetObjectPropByName(control_, "Font", TFont::StaticClass())) : nullptr) {
    SelectObject(dc, font->Handle());
    textColor = font->Color();
  }
  SetTextColor(dc, ColorToRGB(textColor));
  SIZE zero{};
  GetTextExtentPoint32A(dc, "0", 1, &zero);
  // The frame's top sits at half a digit's height, so the line runs through the caption: a
  // 16-pixel font gives y = 7.
  const int y = zero.cy / 2 - 1;

  if (!FullPaint()) {
    // The system's frame is under the skinned one.
    TRect outer = Rect(0, y, rect.right, rect.bottom);
    // Two face-coloured rings, the outer one and one pixel in, paint over two rows of the system's
    // frame.
    FrameRect(dc, &outer, skinData_->ButtonFaceBrush.get());
    InflateRect(&outer, -1, -1);
    FrameRect(dc, &outer, skinData_->ButtonFaceBrush.get());
  }
  const TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, ColorToRGB(skinData_->ColorButtonShadow)));
  SelectObject(dc, pen.get());
  SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  // Rounded with a 5 by 5 corner ellipse; the hollow brush leaves the inside as already filled.
  RoundRect(dc, 1, y, rect.right - 1, rect.bottom - 1, 5, 5);

  // An opaque caption covers the frame line behind it.
  SetBkColor(dc, ColorToRGB(skinData_->ColorButtonFace));
  SetBkMode(dc, OPAQUE);
  // WS_EX_RIGHT right-aligns the caption 8 pixels from the right edge, adding right-to-left
  // reading for a right-to-left control. Otherwise the caption starts 8 pixels in.
  if (GetWindowLongAuto(window_, GWL_EXSTYLE) & WS_EX_RIGHT) {
    TRect t = Rect(rect.left, rect.top, rect.right - 8, rect.bottom);
    DrawTextWide(dc, text_, t, AddRtlFlag(*this, DT_RIGHT | DT_EXPANDTABS));
  } else {
    TRect t = Rect(rect.left + 8, rect.top, rect.right, rect.bottom);
    DrawTextWide(dc, text_, t, DT_EXPANDTABS);
  }
  // The created pen is deselected before its TGdiHandle deletes it, which happens ahead of the
  // saved DC's restore.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  if (FullPaint()) PaintGraphicChildren(control_, dc);
}

// ---- tab sheets ----

bool TSkinTabSheet::BeforeMessage(TMessage& m) {
  if (!TSkinControl::BeforeMessage(m)) return false;
  // A nonzero option leaves the sheet to the base handling.
  if (subclassOption_ != 0) return true;
  switch (m.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: PaintOnWmPaint(*this, m); return false;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window_, &r);
      // The client area is filled with the face brush, and a Result of 1 tells the system the
      // background is erased.
      FillRect(reinterpret_cast<HDC>(m.WParam), &r, skinData_->ButtonFaceBrush.get());
      m.Result = 1;
      return false;
    }
  }
  return true;
}

void TSkinTabSheet::PaintSkin(HDC dc, const TRect& rect) {
  FillFace(dc, rect);
  PaintGraphicChildren(control_, dc);
}

// ---- status bars ----

void TSkinStatusBar::Create(TComponent* owner) {
  TSkinControl::Create(owner);
  // One off-screen bitmap is reused by every paint and resized in PaintSkin.
  bitmap_ = Make<TBitmap>();
}

void TSkinStatusBar::Destroy() {
  bitmap_.reset();
  TSkinControl::Destroy();
}

bool TSkinStatusBar::BeforeMessage(TMessage& m) {
  // Paint and erase are answered before the base is consulted, so these two never reach the
  // original procedure.
  switch (m.Msg) {
    case WM_PAINT: PaintOnWmPaint(*this, m); return false;
    // Nothing is erased here, because PaintSkin covers the whole bar.
    case WM_ERASEBKGND: m.Result = 1; return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinStatusBar::DrawEdge(HDC dc, const TRect& rect, int frame) const {
  const TDataSkinObject* edges = skinData_->SkinStatusBarEdges.get();
  // With an edges image, the frame number picks one of its 3 frames.
  if (HasImage(edges)) {
    DrawSkinFrame(dc, rect, 3, frame, edges);
    return;
  }
  // Without an image, frame 3 (no bevel) and any other value draw nothing. Frame 1 gives shadow
  // top-left and highlight bottom-right, and frame 2 the reverse.
  if (frame != 1 && frame != 2) return;
  const TColor topLeft = frame == 1 ? clBtnShadow : clBtnHighlight;
  const TColor bottomRight = frame == 1 ? clBtnHighlight : clBtnShadow;
  FillSolid(dc, Rect(rect.left, rect.top, rect.right, rect.top + 1), topLeft);
  FillSolid(dc, Rect(rect.left, rect.top, rect.left + 1, rect.bottom), topLeft);
  FillSolid(dc, Rect(rect.left, rect.bottom - 1, rect.right, rect.bottom), bottomRight);
  FillSolid(dc, Rect(rect.right - 1, rect.top, rect.right, rect.bottom), bottomRight);
}

void TSkinStatusBar::PaintSkin(HDC dc, const TRect& rect) {
  if (!control_) return;
  // Refreshed on each paint so that disabled text takes the shadow colour.
  enabled_ = IsWindowEnabled(window_) != FALSE;
  // The bar is composed at the origin of the bitmap and blitted to rect's position afterwards.
  const TRect r = Rect(0, 0, RectWidth(rect), RectHeight(rect));
  bitmap_->SetSize(r.right, r.bottom);
  TCanvas* canvas = bitmap_->Canvas();
  FillFace(canvas->Handle(), r);
  canvas->Font()->Assign(control_->Font());
  canvas->Font()->SetStyle({});
  if (const TDataSkinObject* edges = skinData_->SkinStatusBarEdges.get())
    canvas->Font()->SetColor(edges->NormalColour2);

  auto* panels = Cast<TCollection>(GetObjectPropByName(control_, "Panels", TCollection::StaticClass()));
  const bool simple =
      LowerCase(GetEnumPropByName(control_, "SimplePanel")) == "true" || !panels || panels->Count() == 0;
  // Panel rectangles as the window lays them out; the last one reaches the edge.
  std::vector<std::pair<TCollectionItem*, TRect>> placed;
  if (simple) {
    const bool rightToLeft = control_->BiDiMode() == bdRightToLeft;
    WideString text = GetTextPropByName(control_, "simpletext");
    DrawEdge(canvas->Handle(), r, 1);
    if (text.empty()) text = WIDE(" ");
    TRect t = r;
    InflateRect(&t, -2, 0);
    DrawPanelText(*this, canvas, t, rightToLeft ? DT_RIGHT : DT_LEFT, enabled_, text);
  } else {
    for (int i = 0; i < panels->Count(); ++i) {
      TCollectionItem* panel = panels->Items(i);
      RECT pr{};
      // A panel for which the window gives no rectangle is not drawn and gets no owner-draw call.
      if (!SendMessageA(window_, SB_GETRECT, i, reinterpret_cast<LPARAM>(&pr))) continue;
      // Widened by 2 pixels: a panel at (0,2)-(100,20) ends at 102.
      pr.right += 2;
      if (i == panels->Count() - 1) pr.right = r.right;

      const AnsiString alignment = LowerCase(GetEnumPropByName(panel, "Alignment"));
      UINT format = Contains(alignment, "center") ? DT_CENTER : Contains(alignment, "right") ? DT_RIGHT : DT_LEFT;
      // Right-to-left panels swap left and right alignment, while centred text stays centred.
      if (LowerCase(GetEnumPropByName(panel, "BiDiMode")) == "bdrighttoleft" && format != DT_CENTER)
        format = format == DT_LEFT ? DT_RIGHT : DT_LEFT;
      const AnsiString bevel = LowerCase(GetEnumPropByName(panel, "Bevel"));
      // Lowered gives frame 1, raised gives 2, and anything else gives 3, matching DrawEdge.
      const int frame = Contains(bevel, "lowered") ? 1 : Contains(bevel, "raised") ? 2 : 3;

      DrawEdge(canvas->Handle(), pr, frame);
      // Only text-style panels get their Text drawn here; other styles are left to OnDrawPanel
      // below.
      if (Contains(LowerCase(GetEnumPropByName(panel, "Style")), "text")) {
        WideString text = GetTextPropByName(panel, "Text");
        if (text.empty()) text = WIDE(" ");
        TRect t = pr;
        InflateRect(&t, -2, 0);
        DrawPanelText(*this, canvas, t, format, enabled_, text);
      }
      placed.emplace_back(panel, pr);
    }
  }

  const TDataSkinObject* extra = skinData_->SkinExtraImages.get();
  if ((GetWindowLongAuto(window_, GWL_STYLE) & SBARS_SIZEGRIP) && HasImage(extra)) {
    const int count = std::max(extra->FrameCount, 1);
    // Each frame is the strip width divided by the frame count, which is at least 1. A 120-pixel
    // strip with 6 frames gives 20, and frame 5 is drawn 1 pixel in from the bottom-right corner.
    const int w = extra->Bitmap->Width() / count, h = extra->Bitmap->Height();
    DrawStripFrame(canvas->Handle(), Rect(r.right - 1 - w, r.bottom - 1 - h, r.right - 1, r.bottom - 1), count, 5,
                   extra->Bitmap.get());
  }

  // The finished bitmap is copied in one call; graphic children and the owner-draw event then
  // paint on the target DC.
  BitBlt(dc, rect.left, rect.top, r.right, r.bottom, canvas->Handle(), 0, 0, SRCCOPY);
  PaintGraphicChildren(control_, dc);
  const TPropInfo* onDrawPanel = GetPropInfo(control_, "OnDrawPanel");
  // The event is read through RTTI and called only for a method property with a handler assigned.
  if (!onDrawPanel || onDrawPanel->Kind() != TTypeKind::tkMethod) return;
  const TSkinDrawPanelEvent drawPanel(GetMethodProp(control_, onDrawPanel));
  if (!drawPanel) return;
  for (auto& [panel, pr] : placed) {
    // Each placed rectangle is shrunk by 2 on every side before the handler receives it.
    InflateRect(&pr, -2, -2);
    drawPanel(control_, panel, pr);
  }
}

// ---- raw dialog-like windows and size boxes ----

bool TSkinBoxH::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetWindowRect(window_, &r);
      // The window rect is moved to the origin, so the fill covers the whole window size rather
      // than just the client area.
      OffsetRect(&r, -r.left, -r.top);
      FillRect(reinterpret_cast<HDC>(m.WParam), &r, skinData_->ButtonFaceBrush.get());
      m.Result = 0;
      return false;
    }
    case WM_CTLCOLORSTATIC:
      // The original handler runs first. Its brush is then replaced with the face brush, unless
      // this skinner was freed during the call.
      if (CallOriginal(m)) m.Result = reinterpret_cast<LRESULT>(skinData_->ButtonFaceBrush.get());
      return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinSizer::PaintSkin(HDC dc, const TRect& rect) { FillFace(dc, rect); }
