/*
 * Holds the behaviour every control skinner shares, along with the free helpers its families use.
 * A skinner binds either to a library control, by swapping its WindowProc for ControlWindowProc,
 * or to a raw window, by subclassing the handle. Both paths register with the window skinner, and
 * Destroy undoes whichever was done. Each message passes the SKM_CONTROLSKINNING switch, then
 * BeforeMessage (which can swallow it), then the original procedure through CallOriginal, then
 * AfterMessage, with a TFreeWatch guarding against the skinner being freed midway. Painting
 * reaches the families' PaintSkin through PaintWindow or PaintOnWmPaint, using a rectangle of the
 * whole window moved to the origin.
 */
#include "SkinControl.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

#include "AnsiToWide.h"
#include "ImgList.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "SysUtils.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TSkinControl)

namespace {

// MouseDown is the control's own business; the skinner calls it for the
// mouse-down it keeps from the control.
struct TSkinMouseDownAccess : TControl {
  // Naming MouseDown through this derived type yields a pointer to TControl's protected member,
  // which is then called on any control.
  static void Call(TControl* control, TMouseButton button, TShiftState shift, int x, int y) {
    (control->*&TSkinMouseDownAccess::MouseDown)(button, shift, x, y);
  }
};

const TPropInfo* FindProp(const TObject* instance, const AnsiString& name) {
  // A null instance finds no property, so every ByName helper below returns its empty value for
  // null.
  return instance ? GetPropInfo(instance, name) : nullptr;
}

}  // namespace

// ---- lifetime ----

void TSkinControl::Create(TComponent* owner) { TComponent::Create(owner); }

void TSkinControl::Destroy() {
  // A graphic control's WindowProc is restored when no windowed control is bound.
  TControl* procOwner = control_ ? static_cast<TControl*>(control_) : graphicControl_;
  // The procedure is restored before anything else, so the control no longer calls into this
  // skinner. The raw subclass is then released and the window skinner drops this skinner.
  if (procOwner && savedControlProc_) procOwner->WindowProc = savedControlProc_;
  savedControlProc_.Clear();
  subclass_.Release();
  if (windowSkinner_) windowSkinner_->UnregisterControlSkinner(this);
  TComponent::Destroy();
}

void TSkinControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only removal matters. Forgetting the freed control and its saved procedure keeps Destroy from
  // writing to it; window_ is kept.
  if (operation != opRemove) return;
  if (component == control_ || component == graphicControl_) {
    control_ = nullptr;
    graphicControl_ = nullptr;
    savedControlProc_.Clear();
  }
}

// ---- attaching ----

void TSkinControl::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  // A second call does nothing. An owner that is not a windowed control also does nothing and
  // leaves attached_ false.
  if (attached_) return;
  auto* control = Cast<TWinControl>(Owner());
  if (!control) return;
  recolour_ = recolour;
  BindControl(control, skinData, windowSkinner, canvas);
  unicode_ = IsWindowUnicode(window_) != FALSE;
  // The control's current procedure is kept for CallOriginal and Destroy before this skinner's
  // procedure is installed.
  savedControlProc_ = control->WindowProc;
  control->WindowProc = MakeEvent<&TSkinControl::ControlWindowProc>(this);
  RecolourControl(control);
  // Erases and repaints the control so its next paint is skinned.
  InvalidateRect(window_, nullptr, TRUE);
  attached_ = true;
  stateCode_ = kControlAttached;
}

void TSkinControl::BindControl(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner,
                               TCanvas* canvas) {
  skinData_ = skinData;
  windowSkinner_ = windowSkinner;
  canvas_ = canvas;
  control_ = control;
  window_ = control->Handle();
  // Registration happens during binding, so TSkinBox's attach shares it.
  if (windowSkinner_) windowSkinner_->RegisterControlSkinner(this);
}

void TSkinControl::RecolourControl(TWinControl* control) {
  // Without recolour, neither the colour nor savedColor_ is touched, so Detach and SkinChanged
  // leave the colour alone too.
  if (!recolour_) return;
  savedColor_ = control->Color();
  control->SetColor(skinData_->ColorButtonFace);
}

void TSkinControl::AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) {
  skinData_ = skinData;
  canvas_ = canvas;
  windowSkinner_ = windowSkinner;
  window_ = window;
  enabled_ = true;
  // Option 0 with no control_ marks a raw window, which the group box reads as overpainting mode.
  subclassOption_ = 0;
  if (windowSkinner_) windowSkinner_->RegisterControlSkinner(this);
  unicode_ = IsWindowUnicode(window) != FALSE;
  // The text is read once here; the group box reads it again on each paint.
  text_ = GetWindowTextWide(window);
  // Subclassing with the window's own character set keeps its messages in A or W form.
  subclass_.Subclass(window, MakeEvent<&TSkinControl::ControlWindowProc>(this), unicode_);
  InvalidateRect(window, nullptr, TRUE);
  attached_ = true;
  stateCode_ = kControlAttached;
}

void TSkinControl::Detach() {
  // Only the colour is restored; the swapped procedure stays until Destroy.
  if (recolour_ && control_) control_->SetColor(savedColor_);
}

void TSkinControl::SkinChanged() {
  // Reapplies the current skin's face colour when recolouring, then repaints.
  if (recolour_ && control_) control_->SetColor(skinData_->ColorButtonFace);
  Redraw();
}

// ---- the message stream ----

void TSkinControl::ControlWindowProc(TMessage& m) {
  if (m.Msg == SKM_CONTROLSKINNING) {
    // A WParam above zero switches skinning on and repaints; zero or below switches it off. This
    // message is never passed on.
    active_ = static_cast<std::intptr_t>(m.WParam) > 0;
    if (active_) Redraw();
    return;
  }
  if (!active_) {
    // While skinning is off, each message goes straight to the original procedure.
    CallOriginal(m);
    return;
  }
  // A raw window's control under the mouse, for the window skinner's hover check.
  if (m.Msg == WM_MOUSEMOVE && subclass_.Active() && windowSkinner_) windowSkinner_->SetHoveredControl(this);
  // Handlers that run in there may free the control and this skinner.
  const TFreeWatch watch(*this);
  // BeforeMessage may swallow the message. AfterMessage runs only when the original procedure ran
  // and neither step freed this skinner.
  if (BeforeMessage(m) && !watch.Gone() && CallOriginal(m)) AfterMessage(m);
}

bool TSkinControl::CallOriginal(TMessage& m) {
  const TFreeWatch watch(*this);
  // A library control's saved procedure comes first and a raw window's previous procedure next.
  // With neither, the message goes nowhere and Result is unchanged.
  if (savedControlProc_) savedControlProc_(m);
  else if (subclass_.Active()) m.Result = subclass_.CallPrevious(m);
  // False tells callers the skinner was freed during the call and must not be touched.
  return !watch.Gone();
}

bool TSkinControl::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_NCDESTROY:
      // The window finishes its own destroy first. Returning false then stops ControlWindowProc
      // from passing the message on a second time.
      if (!CallOriginal(m)) return false;
      active_ = false;
      stateCode_ = kControlWindowGone;
      Detach();
      return false;
    // Answers the skinned query directly, without the original procedure.
    case SKM_ISSKINNED: m.Result = 1; return false;
  }
  return true;
}

void TSkinControl::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    // Focus, enable and text changes alter the skinned look, so the control is repainted.
    case CM_ENABLEDCHANGED: Redraw(); break;
    // Paints over what the original procedure drew, on WParam's DC or on the window DC when WParam
    // is zero.
    case WM_PAINT: PaintWindow(reinterpret_cast<HDC>(m.WParam)); break;
  }
}

void TSkinControl::PaintWindow(HDC dc) {
  RECT r{};
  // The rect is in screen coordinates and includes the frame. Moved to the origin, a window at
  // (100,200)-(180,224) is painted in (0,0)-(80,24).
  if (!GetWindowRect(window_, &r)) return;
  windowRect_ = r;
  OffsetRect(&r, -r.left, -r.top);
  // A failed paint leaves the control's own look; it must not end the
  // message the control is handling.
  try {
    if (dc) {
      PaintSkin(dc, r);
    } else {
      const TWindowDC windowDC(window_);
      if (windowDC.Get()) PaintSkin(windowDC.Get(), r);
    }
  } catch (const std::exception&) {
  }
}

// The base draws nothing; families override it.
void TSkinControl::PaintSkin(HDC, const TRect&) {}

void TSkinControl::SetHot(bool on) {
  // Hot and pressed are separate bits, so each setter leaves the other alone.
  mouseState_ = on ? (mouseState_ | kMouseHot) : (mouseState_ & ~kMouseHot);
}

void TSkinControl::SetPressed(bool on) {
  mouseState_ = on ? (mouseState_ | kMousePressed) : (mouseState_ & ~kMousePressed);
}

// ---- helpers of the families ----

void TSkinControl::Redraw() {
  // A graphic control has no window and is invalidated through the library. A window is erased and
  // repainted at once by UpdateWindow.
  if (graphicControl_) {
    graphicControl_->Invalidate();
  } else if (window_) {
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
  }
}

TColor TSkinControl::GetParentColor(TColor defaultColor) const {
  if (!control_ || !control_->Parent()) return defaultColor;
  const TPropInfo* prop = GetPropInfo(control_->Parent(), "Color");
  // Only an integer Color property on a library parent counts. A raw window, a control without a
  // parent, or any other parent gives the default.
  if (!prop || prop->Kind() != TTypeKind::tkInteger) return defaultColor;
  return static_cast<TColor>(GetOrdProp(control_->Parent(), prop));
}

void TSkinControl::FillFace(HDC dc, const TRect& rect) const { FillSolid(dc, rect, skinData_->ColorButtonFace); }

void TSkinControl::FillParentColor(HDC dc, const TRect& rect) const {
  FillSolid(dc, rect, GetParentColor(skinData_->ColorButtonFace));
}

LONG TSkinControl::GetWindowLongAuto(HWND window, int index) {
  return IsWindowUnicode(window) ? GetWindowLongW(window, index) : GetWindowLongA(window, index);
}

void TSkinControl::DrawTextFocusRect(HDC dc, UINT flags, const TRect& rect) const {
  TRect t = rect;
  DrawTextWide(dc, text_, t, flags | DT_CALCRECT | DT_NOCLIP);
  const int w = RectWidth(t), h = RectHeight(t);
  // Places the measured text as the draw call would. A 100x20 rect with 40x14 text and DT_CENTER
  // shifts it by (30, 2); DT_RIGHT shifts it 60 across.
  if (flags & DT_CENTER) OffsetRect(&t, (RectWidth(rect) - w) / 2, (RectHeight(rect) - h) / 2 - 1);
  else if (flags & DT_RIGHT) OffsetRect(&t, RectWidth(rect) - w, 0);
  // Grown by 2 across and 1 down around the text, then clipped to the rect.
  InflateRect(&t, 2, 1);
  IntersectRect(&t, &t, &rect);
  ::DrawFocusRect(dc, &t);
}

void TSkinControl::ForwardMouseDown(const TMessage& m) {
  if (!control_) return;
  TPoint p = Point(PointX(m.LParam), PointY(m.LParam));
  // Positions of such wide controls do not fit the message's 16 bits.
  if (control_->Width() > 0x8000 || control_->Height() > 0x8000) {
    GetCursorPos(&p);
    p = control_->ScreenToClient(p);
  }
  // Delivered as a left-button press carrying the message's key state.
  TSkinMouseDownAccess::Call(control_, mbLeft, KeysToShiftState(m.WParam), p.x, p.y);
}

// ---- unit routines ----

bool IsPopupWindow(HWND window) {
  // A window counts as a popup through its WS_POPUP style or through having the desktop as its
  // parent.
  return (GetWindowLongA(window, GWL_STYLE) & WS_POPUP) != 0 || GetParent(window) == GetDesktopWindow();
}

void CopyBitmap(TBitmap* source, TBitmap* destination) {
  destination->SetPixelFormat(source->PixelFormat());
  destination->SetSize(source->Width(), source->Height());
  destination->Canvas()->Draw(0, 0, source);
}

WideString GetWindowTextWide(HWND window) {
  if (SkinIsNTPlatform) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    WideString text(static_cast<std::size_t>(length) + 1, L'\0');
    // The buffer holds the length plus a terminator and is cut to what GetWindowTextW copied; a
    // negative result gives empty text.
    text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), length + 1))));
    return text;
  }
  // Other platforms read ANSI text through WM_GETTEXT into 1000 bytes. The last byte is forced to
  // zero, so longer text is cut.
  std::array<char, 1000> buffer{};
  SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.back() = '\0';
  return AnsiToWide(buffer.data());
}

AnsiString ClassNameOfWindow(HWND window) {
  std::array<char, 101> name{};
  // Reads at most 100 characters; a failed call leaves the zeroed buffer and so gives an empty
  // name.
  GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  return name.data();
}

void SendMouseLeave(TSkinControl& skinner) { SendMessageA(skinner.window_, CM_MOUSELEAVE, 0, 0); }

int GetOrdPropByName(const TObject* instance, const AnsiString& name) {
  const TPropInfo* prop = FindProp(instance, name);
  // Returns -1 when the property is missing or is not an integer.
  if (!prop || prop->Kind() != TTypeKind::tkInteger) return -1;
  return static_cast<int>(GetOrdProp(instance, prop));
}

AnsiString GetEnumPropByName(const TObject* instance, const AnsiString& name) {
  const TPropInfo* prop = FindProp(instance, name);
  // Returns the value's name from the enumeration type, or empty text for any other kind.
  if (!prop || prop->Kind() != TTypeKind::tkEnumeration) return {};
  return GetEnumName(prop->PropType, GetOrdProp(instance, prop));
}

WideString GetTextPropByName(const TObject* instance, const AnsiString& name) {
  const TPropInfo* prop = FindProp(instance, name);
  if (!prop) return {};
  switch (prop->Kind()) {
    // Wide strings are returned as they are and long strings are widened; other kinds give empty
    // text.
    case TTypeKind::tkWString: return GetWideStrProp(instance, prop);
    case TTypeKind::tkLString: return AnsiToWide(GetStrProp(instance, prop));
    default: return {};
  }
}

TObject* GetObjectPropByName(const TObject* instance, const AnsiString& name, TClass minClass) {
  const TPropInfo* prop = FindProp(instance, name);
  if (!prop || prop->Kind() != TTypeKind::tkClass) return nullptr;
  return GetObjectProp(instance, prop, minClass);
}

void SetPropByName(TObject* instance, const AnsiString& name, const AnsiString& value) {
  const TPropInfo* prop = FindProp(instance, name);
  // Missing or read-only properties are skipped.
  if (!prop || !prop->Set) return;
  switch (prop->Kind()) {
    case TTypeKind::tkInteger: SetOrdProp(instance, prop, StrToInt(value)); break;
    case TTypeKind::tkEnumeration:
      // An unknown name (a negative value) leaves the property unchanged.
      if (const int ord = GetEnumValue(prop->PropType, value); ord >= 0) SetOrdProp(instance, prop, ord);
      break;
    case TTypeKind::tkLString: SetStrProp(instance, prop, value); break;
    case TTypeKind::tkWString: SetWideStrProp(instance, prop, AnsiToWide(value)); break;
    default: break;
  }
}

WideString ReplaceFirst(const WideString& text, const WideString& pattern, const WideString& replacement) {
  // An empty pattern or no match returns the text unchanged; only the first match is replaced.
  const std::size_t at = pattern.empty() ? WideString::npos : text.find(pattern);
  if (at == WideString::npos) return text;
  WideString result = text;
  result.replace(at, pattern.size(), replacement);
  return result;
}

UINT AddRtlFlag(const TSkinControl& skinner, UINT flags) {
  const TControl* control = skinner.Control() ? skinner.Control() : skinner.GraphicControl();
  // Right-to-left reading is added for a right-to-left library or graphic control; raw windows get
  // none.
  if (control && control->BiDiMode() == bdRightToLeft) flags |= DT_RTLREADING;
  return flags;
}

void PaintOnWmPaint(TSkinControl& skinner, TMessage& m) {
  auto paint = [&skinner](HDC dc) {
    RECT r{};
    GetWindowRect(skinner.window_, &r);
    skinner.windowRect_ = r;
    OffsetRect(&r, -r.left, -r.top);
    skinner.PaintSkin(dc, r);
  };
  // Uses the caller's DC in WParam when one is given, otherwise a paint scope on the window.
  if (m.WParam) {
    paint(reinterpret_cast<HDC>(m.WParam));
  } else {
    const TPaintScope scope(skinner.window_);
    paint(scope.Get());
  }
}

void EraseToParent(TSkinControl& skinner, TMessage& m) {
  const auto dc = reinterpret_cast<HDC>(m.WParam);
  // A library control gets its parent's background drawn. A raw window has no control, so
  // GetParentColor falls back to the face colour.
  if (skinner.control_) {
    DrawParentBackground(skinner.control_, dc);
  } else {
    RECT r{};
    GetClientRect(skinner.window_, &r);
    skinner.FillParentColor(dc, r);
  }
  // 1 reports the background as erased.
  m.Result = 1;
}

void FillSolid(HDC dc, const TRect& rect, TColor color) {
  // A temporary brush that is freed on return.
  const TGdiHandle<HBRUSH> brush(CreateSolidBrush(ColorToRGB(color)));
  FillRect(dc, &rect, brush.get());
}

void DrawSkinFrame(HDC dc, const TRect& rect, int frameCount, int frame, const TDataSkinObject* element) {
  // Nothing is drawn for a missing element, an empty bitmap or an inverted rect. Trans and Tile of
  // 1 switch on transparency and tiling.
  if (!element || element->Bitmap->Empty() || rect.right < rect.left || rect.bottom < rect.top) return;
  DrawSkinPart(dc, rect, element->Bitmap.get(), element->Margins(), frame, frameCount, element->Trans == 1,
               element->Tile == 1, false);
}

void DrawStripFrame(HDC dc, const TRect& rect, int frameCount, int frame, TBitmap* strip) {
  // Stretches frame number frame of a strip with frameCount frames over rect.
  DrawFrameStretched(dc, rect, strip, frame, frameCount, true);
}

void DrawStripFrameCanvas(TCanvas* canvas, const TRect& rect, int frameCount, int frame, TBitmap* strip) {
  DrawFrameStretched(canvas->Handle(), rect, strip, frame, frameCount, true);
}

void DrawStripFrameMasked(HDC dc, const TRect& rect, int frameCount, int frame, TBitmap* strip) {
  DrawFrameStretched(dc, rect, strip, frame, frameCount, true);
}

namespace {

// Transparent text with the canvas's font in an empty style.
void PrepareTextCanvas(TCanvas* canvas) {
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetStyle({});
  SetBkMode(canvas->Handle(), TRANSPARENT);
}

}  // namespace

void DrawPanelText(const TSkinControl& skinner, TCanvas* canvas, const TRect& rect, UINT alignment, bool enabled,
                   const WideString& text) {
  PrepareTextCanvas(canvas);
  TRect t = rect;
  DrawTextWide(canvas->Handle(), text, t, alignment | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS);
  const int w = RectWidth(t), h = RectHeight(t);
  // Centred text is centred both ways. Other alignments are centred only vertically and keep the
  // full width for DT_LEFT or DT_RIGHT, so 14-high text in a 20-high rect moves down 2.
  if (alignment == DT_CENTER) {
    OffsetRect(&t, (RectWidth(rect) - w) / 2, (RectHeight(rect) - h) / 2 - 1);
  } else {
    OffsetRect(&t, 0, (RectHeight(rect) - h) / 2 - 1);
    t.left = rect.left;
    t.right = rect.right;
  }
  // Disabled text is drawn in the button shadow colour.
  if (!enabled) canvas->Font()->SetColor(clBtnShadow);
  DrawTextWide(canvas->Handle(), text, t, AddRtlFlag(skinner, alignment | DT_EXPANDTABS));
}

void DrawItemText(const TSkinControl& skinner, TCanvas* canvas, const TRect& rect, int alignment,
                  const WideString& text, int imageIndex, TCustomImageList* images) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  int iconWidth = 0, iconHeight = 0;
  if (images) ImageList_GetIconSize(images->Handle(), &iconWidth, &iconHeight);
  const bool drawIcon = imageIndex != -1 && images;
  // Room for an icon is kept only when an image is drawn and is narrower than the rect.
  const int room = drawIcon && iconWidth < W ? iconWidth : 0;

  PrepareTextCanvas(canvas);
  HDC dc = canvas->Handle();
  TRect t = rect;
  if (room) t.right += room + 2;
  constexpr UINT kMeasure = DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_WORDBREAK | DT_END_ELLIPSIS;
  if (!text.empty()) DrawTextWide(dc, text, t, kMeasure);
  const int w = text.empty() ? 0 : RectWidth(t), h = text.empty() ? 0 : RectHeight(t);

  int start = 3;
  // Alignment 0 starts 3 in, 1 centres icon and text together, and 2 ends them 2 from the right; a
  // start below 2 becomes 1. With W 100, text 40 and a 16-wide icon, centring gives 22: the icon
  // at 22 and the text from 38 to 78.
  if (alignment == 1) start = (W - w - room) / 2;
  else if (alignment == 2) start = W - w - room - 2;
  if (start < 2) start = 1;

  if (drawIcon) {
    // With room, the icon is centred using its width as height; without room it starts at half the
    // rect height.
    const int y = room ? (H - iconWidth) / 2 : H / 2;
    ImageList_Draw(images->Handle(), imageIndex, dc, rect.left + start, rect.top + y, ILD_TRANSPARENT);
  }
  TRect textRect = Rect(rect.left + start + room, rect.top + (H - h) / 2, rect.left + start + room + w,
                        rect.top + (H - h) / 2 + h);
  // The text rect is clipped horizontally to the item rect.
  textRect.left = std::max(textRect.left, rect.left);
  textRect.right = std::min(textRect.right, rect.right);
  // Unlike DrawPanelText, the enabled state comes from the skinner.
  if (!skinner.IsEnabled()) canvas->Font()->SetColor(clBtnShadow);
  DrawTextWide(canvas->Handle(), text, textRect, AddRtlFlag(skinner, DT_END_ELLIPSIS | DT_EXPANDTABS | DT_WORDBREAK));
}

void DrawCenteredText(TCanvas* canvas, const TRect& rect, const WideString& text, int alignment, bool enabled) {
  static constexpr UINT kFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  // 0 gives left, 1 right and 2 centre; anything else gives left.
  const UINT flag = alignment >= 0 && alignment < 3 ? kFlags[alignment] : DT_LEFT;
  PrepareTextCanvas(canvas);
  TRect t = rect;
  DrawTextWide(canvas->Handle(), text, t, flag | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE);
  // Centred both ways whatever the flag.
  OffsetRect(&t, (RectWidth(rect) - RectWidth(t)) / 2, (RectHeight(rect) - RectHeight(t)) / 2);
  if (!enabled) canvas->Font()->SetColor(clBtnShadow);
  DrawTextWide(canvas->Handle(), text, t, flag | DT_SINGLELINE | DT_EXPANDTABS);
}

void DrawArrowLines(TCanvas* canvas, int x, int y, int direction) {
  auto line = [canvas](int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  // Directions 0 and 1 are fans of short lines around (x,y), 0 widening down to y + 4 and 1
  // widening up to y - 1. Directions 2 and 3 are one outline, and other values draw nothing.
  switch (direction) {
    case 0:
      line(x, y, x, y - 1);
      line(x + 1, y + 1, x + 4, y + 4);
      line(x, y + 1, x + 3, y + 4);
      line(x, y + 2, x + 2, y + 4);
      line(x - 1, y + 1, x - 4, y + 4);
      line(x, y + 2, x - 3, y + 4);
      line(x, y + 1, x - 2, y + 4);
      break;
    case 1:
      line(x, y + 3, x, y + 4);
      line(x + 1, y + 2, x + 4, y - 1);
      line(x, y + 2, x + 3, y - 1);
      line(x, y + 1, x + 2, y);
      line(x - 1, y + 2, x - 4, y - 1);
      line(x, y + 2, x - 3, y - 1);
      line(x, y + 1, x - 2, y);
      break;
    case 2:
    case 3: {
      // side mirrors the outline horizontally between directions 2 and 3.
      const int side = direction == 2 ? 1 : -1;
      const TPoint outline[] = {Point(x, y), Point(x + side, y + 2), Point(x + side, y - 2), Point(x - side, y),
                                Point(x + side, y + 2)};
      canvas->Polyline(outline);
      break;
    }
    default: break;
  }
}
