/*
 * Paints skinned push buttons, bit buttons with a glyph or image-list picture, menu buttons with a
 * drop arrow, and windowless speed buttons, and follows the messages that change their look. Every
 * paint goes first into the skinner's own bitmap: the state is read, a frame index chosen, the
 * background and skin frame laid down by BeginButtonBitmap, the font and colour set by
 * SelectButtonFont, the picture and caption placed, and the bitmap copied to the target DC at the
 * end. ArrangeGlyphAndText places the picture and caption for every kind that has a picture.
 * BeforeMessage and AfterMessage keep the pressed, hot and focus state and redraw on each change;
 * a speed button instead hooks its control's WindowProc and reads its state from the control's
 * properties.
 */
#include "SkinButtons.h"

#include <algorithm>

#include "ImgList.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "SysUtils.h"

IMPLEMENT_CLASS(TSkinButton)
IMPLEMENT_CLASS(TSkinBitButton)
IMPLEMENT_CLASS(TSkinMenuButton)
IMPLEMENT_CLASS(TSkinSpeedButton)

namespace {

// Only the first "||" of a caption is turned into a line break before measuring and drawing.
const WideString kCaptionBreak = WIDE("||");
const WideString kLineBreak = WIDE("\r\n");

// The size of the text as drawn word-wrapped into the rectangle; an
// empty text takes no room.
TPoint MeasureText(HDC dc, const WideString& text, TRect rect) {
  if (text.empty()) return Point(0, 0);
  // DT_CALCRECT draws nothing: it only changes the rectangle to the size the word-wrapped text
  // needs within the given width.
  DrawTextWide(dc, text, rect, DT_CALCRECT | DT_WORDBREAK);
  return Point(RectWidth(rect), RectHeight(rect));
}

// Enum properties come back as names, so a flag is true only when its name is "true" in any case.
bool IsTrue(const AnsiString& enumName) { return LowerCase(enumName) == "true"; }

}  // namespace

// The name must already be in lower case; any other name, the empty one included, falls back to
// the glyph on the left.
int GlyphLayoutByName(const AnsiString& lowerCaseName) {
  if (lowerCaseName == "blglyphright") return kGlyphRight;
  if (lowerCaseName == "blglyphtop") return kGlyphTop;
  if (lowerCaseName == "blglyphbottom") return kGlyphBottom;
  return kGlyphLeft;
}

// The picture and text are centred across the layout axis and placed along it. A margin of -1 or
// centred text means the margin is derived; a spacing of -1 means the spacing is derived. Example:
// room 100, glyph 16, text 40, both -1: margin = spacing = (100 - 56) / 3 = 14, so the glyph
// starts at 14 and the text at 14 + 16 + 14 = 44. With a given margin of 4 and spacing -1, the
// spacing is (100 - 4 - 56) / 2 = 20.
TGlyphTextLayout ArrangeGlyphAndText(TPoint clientSize, TPoint glyphSize, TPoint textSize, int layout, int margin,
                                     int spacing, bool centred, int marginBias) {
  TGlyphTextLayout result;
  const bool horizontal = layout == kGlyphLeft || layout == kGlyphRight;
  if (horizontal) {
    // The +1 rounds an odd difference towards the far edge: a height of 23 and a glyph of 16 give
    // (23 - 16 + 1) / 2 = 4.
    result.Glyph.y = (clientSize.y - glyphSize.y + 1) / 2;
    result.Text.y = (clientSize.y - textSize.y + 1) / 2;
  } else {
    result.Glyph.x = (clientSize.x - glyphSize.x + 1) / 2;
    result.Text.x = (clientSize.x - textSize.x + 1) / 2;
  }
  // There is no gap to keep when either the text or the glyph has no width.
  if (textSize.x == 0 || glyphSize.x == 0) spacing = 0;

  const int room = horizontal ? clientSize.x : clientSize.y;
  const int glyph = horizontal ? glyphSize.x : glyphSize.y;
  const int text = horizontal ? textSize.x : textSize.y;
  if (margin == -1 || centred) {
    if (spacing == -1) {
      margin = (room - (glyph + text)) / 3;
      spacing = margin;
    } else {
      // With a fixed spacing, the glyph, gap and text are centred as one block, moved by
      // marginBias.
      margin = (room - (glyph + spacing + text)) / 2 + marginBias;
    }
  } else if (spacing == -1) {
    spacing = (room - margin - glyph - text) / 2;
  }

  // Right and bottom layouts count the margin from the far edge and put the text before the glyph.
  // Top and bottom layouts centre each text line.
  switch (layout) {
    case kGlyphRight:
      result.Glyph.x = clientSize.x - margin - glyphSize.x;
      result.Text.x = result.Glyph.x - spacing - textSize.x;
      result.TextFlags |= DT_RIGHT;
      break;
    case kGlyphTop:
      result.Glyph.y = margin;
      result.Text.y = margin + glyphSize.y + spacing;
      result.TextFlags |= DT_CENTER;
      break;
    case kGlyphBottom:
      result.Glyph.y = clientSize.y - margin - glyphSize.y;
      result.Text.y = result.Glyph.y - spacing - textSize.y;
      result.TextFlags |= DT_CENTER;
      break;
    default:
      result.Glyph.x = margin;
      result.Text.x = margin + glyphSize.x + spacing;
      break;
  }
  return result;
}

// ---- push buttons ----

void TSkinButton::Create(TComponent* owner) {
  TSkinControl::Create(owner);
  // One bitmap is kept for the skinner's whole life and is resized on each paint.
  paintBitmap_ = Make<TBitmap>();
}

void TSkinButton::Destroy() {
  paintBitmap_.reset();
  TSkinControl::Destroy();
}

void TSkinButton::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  // control_ is null for a plain window; the base class may also have left it unattached.
  if (!control_) return;
  // These libraries' buttons act on their own mouse-down.
  const AnsiString name = LowerCase(control_->ClassName());
  // A value of 1 stops the mouse-down being forwarded in BeforeMessage.
  subclassOption_ = name.starts_with("trz") || name.starts_with("tel") ? 1 : 0;
  // A button is painted over its parent's background when its Tag equals kTransparentTag or the
  // skin asks it for all controls.
  transparent_ = control_->Tag() == kTransparentTag || skinData->Options.Contains(xoTransparent);
}

// When several states apply, the first match wins: disabled, then pressed, hot and focused.
int TSkinButton::ButtonFrame() const {
  if (!enabled_) return kButtonDisabled;
  if (Pressed()) return kButtonPressed;
  if (Hot()) return kButtonHot;
  if (focused_) return kButtonFocused;
  return kButtonNormal;
}

void TSkinButton::RefreshState() {
  focused_ = window_ && GetFocus() == window_;
  // Enabled state is read from the window style on each paint, not kept from messages.
  enabled_ = !(GetWindowLongAuto(window_, GWL_STYLE) & WS_DISABLED);
  // A library control's Caption property is preferred to the window text.
  text_ = control_ ? GetTextPropByName(control_, "Caption") : GetWindowTextWide(window_);
}

// The bitmap covers only the button's size with its origin at 0,0. The background comes from the
// parent when the button is transparent and there is a control to paint behind; otherwise the
// plain face is filled. The skin frame for the state is drawn last.
TCanvas* TSkinButton::BeginButtonBitmap(const TRect& rect, int frame) {
  const TRect r = Rect(0, 0, RectWidth(rect), RectHeight(rect));
  paintBitmap_->SetSize(r.right, r.bottom);
  TCanvas* canvas = paintBitmap_->Canvas();
  HDC dc = canvas->Handle();
  TControl* painted = control_ ? static_cast<TControl*>(control_) : graphicControl_;
  if (transparent_ && painted) DrawParentBackground(painted, dc);
  else FillFace(dc, r);
  DrawSkinFrame(dc, r, kButtonFrames, frame, skinData_->SkinButtons.get());
  return canvas;
}

void TSkinButton::EndButtonBitmap(HDC dc, const TRect& rect) {
  // Copies the whole bitmap back to the button's place on the target DC; BeginButtonBitmap must
  // have sized it for the same rectangle.
  BitBlt(dc, rect.left, rect.top, RectWidth(rect), RectHeight(rect), paintBitmap_->Canvas()->Handle(), 0, 0,
         SRCCOPY);
}

// The control's Font property, when it has one, gives the font and its colour. A plain window gets
// its WM_GETFONT font, or the system font when it has none, and the skin's button text colour. The
// skin's colour for the normal, hot or pressed state then overrides either; a disabled button
// always uses clBtnShadow, and the focused state keeps the font's colour.
void TSkinButton::SelectButtonFont(TCanvas* canvas, int frame) {
  const TDataSkinButton& element = *skinData_->SkinButtons;
  const TControl* source = control_ ? static_cast<TControl*>(control_) : graphicControl_;
  TColor color = skinData_->ColorButtonText;
  if (source) {
    if (auto* font = Cast<TFont>(GetObjectPropByName(source, "Font", TFont::StaticClass())))
      canvas->Font()->Assign(font);
    color = canvas->Font()->Color();
  } else {
    auto font = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
    canvas->Font()->SetHandle(font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  }
  if (frame == kButtonNormal && element.HasNormalColour2) color = element.NormalColour2;
  else if (frame == kButtonHot && element.HasMouseOverColour2) color = element.MouseOverColour2;
  else if (frame == kButtonPressed && element.HasPressedColour2) color = element.PressedColour2;
  else if (frame == kButtonDisabled) color = clBtnShadow;
  canvas->Font()->SetColor(color);
}

void TSkinButton::DrawFocusAround(TCanvas* canvas, TRect textRect) const {
  if (!focused_ || skinData_->Options.Contains(xoNoFocusRect)) return;
  // The focus rectangle lies 2 pixels outside the text rectangle on every side.
  InflateRect(&textRect, 2, 2);
  ::DrawFocusRect(canvas->Handle(), &textRect);
}

void TSkinButton::DrawCaption(TCanvas* canvas, const TRect& rect, UINT alignment, const WideString& text) {
  const WideString caption = ReplaceFirst(text, kCaptionBreak, kLineBreak);
  HDC dc = canvas->Handle();
  TRect t = rect;
  // The text is measured inside a rectangle 2 pixels smaller on every side than the button.
  InflateRect(&t, -2, -2);
  DrawTextWide(dc, caption, t, alignment | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_WORDBREAK);
  // After measuring, the size is moved to 0,0 and then placed. Example: a 75 by 23 button with a
  // 40 by 13 text and DT_CENTER moves by (35 / 2, 10 / 2 - 1) = (17, 4).
  OffsetRect(&t, -t.left, -t.top);
  const int w = RectWidth(t), h = RectHeight(t);
  if (alignment & DT_CENTER) {
    OffsetRect(&t, (RectWidth(rect) - w) / 2, (RectHeight(rect) - h) / 2 - 1);
  } else {
    OffsetRect(&t, 0, (RectHeight(rect) - h) / 2 - 1);
    // Unless centred, only the vertical position is centred, and the rectangle spans the whole
    // button width.
    t.right = t.left + RectWidth(rect);
  }
  SetBkMode(dc, TRANSPARENT);
  DrawTextWide(dc, caption, t, AddRtlFlag(*this, alignment | DT_WORDBREAK | DT_EXPANDTABS));
  DrawFocusAround(canvas, t);
}

void TSkinButton::PaintSkin(HDC dc, const TRect& rect) {
  // Without a skin image for buttons nothing is painted here at all.
  if (!HasImage(skinData_->SkinButtons.get())) return;
  RefreshState();
  const int frame = ButtonFrame();
  TCanvas* canvas = BeginButtonBitmap(rect, frame);
  SelectButtonFont(canvas, frame);
  DrawCaption(canvas, Rect(0, 0, RectWidth(rect), RectHeight(rect)), DT_CENTER, text_);
  EndButtonBitmap(dc, rect);
}

bool TSkinButton::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: PaintOnWmPaint(*this, m); return false;
    // The face is painted whole from the bitmap, so erasing is reported as done.
    case WM_ERASEBKGND: m.Result = 1; return false;
    case WM_TIMER:
      // The system's own animation of the button would paint over the skin.
      KillTimer(window_, 1);
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The click gives the button the focus first, as the system button would.
      if (GetFocus() != window_) {
        // The focus change runs the button's OnEnter and the OnExit of the
        // control that had the focus: either may free the button and this
        // skinner.
        const TFreeWatch watch(*this);
        SetFocus(window_);
        // Once the watch reports the skinner gone, no member may be touched, so the message ends
        // here.
        if (watch.Gone()) return false;
      }
      SetPressed(true);
      // The pressed face is painted at once instead of waiting for an invalidation.
      PaintWindow(nullptr);
      if (control_ && subclassOption_ == 0) ForwardMouseDown(m);
      return false;
  }
  return TSkinControl::BeforeMessage(m);
}

void TSkinButton::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    // The text is read again and the new caption painted after the text changes.
    case WM_SETTEXT: PaintWindow(nullptr); return;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Space press and release mirror a mouse press, giving the same pressed look.
      if (m.WParam == VK_SPACE) {
        SetPressed(m.Msg == WM_KEYDOWN);
        Redraw();
      }
      return;
    case WM_MOUSEMOVE:
      if (enabled_ && !Hot()) {
        SetHot(true);
        Redraw();
      }
      // Leave tracking is renewed on every move, so WM_MOUSELEAVE arrives to clear the hot look.
      TrackMouseLeave(window_);
      return;
    case WM_LBUTTONUP: {
      // A release with no press seen before, as after a press that started elsewhere, gives no
      // click.
      if (!Pressed()) return;
      SetPressed(false);
      Redraw();
      // The click comes last: its handler may free the button and this skinner.
      if (control_) {
        control_->Click();
      } else {
        // Without a library control, the parent is told of the click by a posted WM_COMMAND
        // carrying the window handle. The command id is 0 for a window of class "tbutton" and the
        // dialog id for any other.
        const bool libraryButton = LowerCase(ClassNameOfWindow(window_)) == "tbutton";
        PostMessageA(GetParent(window_), WM_COMMAND, libraryButton ? 0 : GetDlgCtrlID(window_),
                     reinterpret_cast<LPARAM>(window_));
      }
      return;
    }
    case WM_MOUSELEAVE:
      // Leaving sets mouseState_ to 0 before the redraw.
      mouseState_ = 0;
      Redraw();
      return;
    case CM_DIALOGKEY:
    // Dialog keys and focus changes can change the face, so both only redraw.
    case CM_FOCUSCHANGED: Redraw(); return;
  }
  TSkinControl::AfterMessage(m);
}

// ---- bit buttons ----

void TSkinBitButton::DrawGlyph(TCanvas* canvas, TPoint position, int count, int number, TBitmap* glyph) {
  // The glyph is a strip of count frames side by side, and number picks one from 1. A count of 0
  // is taken as 1 so the width can be divided. Example: a 64-pixel strip of 4 frames with number 3
  // copies 16 pixels from x = 32. A number beyond the count shows frame 1.
  count = std::max(count, 1);
  const int frameWidth = glyph->Width() / count;
  const int shown = number > count ? 1 : number;
  TOwn<TBitmap> image = Make<TBitmap>();
  image->SetPixelFormat(pf24bit);
  image->SetSize(frameWidth, glyph->Height());
  BitBlt(image->Canvas()->Handle(), 0, 0, frameWidth, glyph->Height(), glyph->Canvas()->Handle(),
         (shown - 1) * frameWidth, 0, SRCCOPY);
  // Frame 2 is the disabled picture and is always made grey, even when the strip has its own.
  if (number == 2) MakeGrayscale(image.get());
  image->SetTransparent(true);
  canvas->Draw(position.x, position.y, image.get());
}

void TSkinBitButton::PaintSkin(HDC dc, const TRect& rect) {
  if (!HasImage(skinData_->SkinButtons.get())) return;
  // A button with a named graphic property is drawn from that graphic alone, by
  // PaintGraphicButton.
  if (!graphicProperty_.empty()) {
    PaintGraphicButton(dc, rect);
    return;
  }
  RefreshState();
  const int frame = ButtonFrame();
  // The glyph frame is 2 when disabled, 3 when pressed and 1 otherwise.
  const int glyphNumber = !enabled_ ? 2 : frame == kButtonPressed ? 3 : 1;
  TCanvas* canvas = BeginButtonBitmap(rect, frame);
  SelectButtonFont(canvas, frame);

  const TObject* source = control_;
  auto* glyph = Cast<TBitmap>(GetObjectPropByName(source, "Glyph", TBitmap::StaticClass()));
  // An empty Glyph counts as none, so the image list can be used instead.
  if (glyph && glyph->Empty()) glyph = nullptr;
  auto* images = Cast<TCustomImageList>(GetObjectPropByName(source, "Images", TCustomImageList::StaticClass()));
  const int numGlyphs = std::max(GetOrdPropByName(source, "NumGlyphs"), 1);
  const int imageIndex = GetOrdPropByName(source, "ImageIndex");
  const int disabledIndex = GetOrdPropByName(source, "DisabledIndex");
  const int layout = GlyphLayoutByName(LowerCase(GetEnumPropByName(source, "Layout")));
  const bool centred = LowerCase(GetEnumPropByName(source, "Alignment")) == "tacenter";

  const TPoint client = Point(RectWidth(rect), RectHeight(rect));
  TPoint glyphSize{};
  // The picture's size is one glyph frame, or the image list's size when an index is set; with
  // neither, it is 0 by 0 and takes no room.
  if (glyph) glyphSize = Point(glyph->Width() / numGlyphs, glyph->Height());
  else if (images && imageIndex != -1) glyphSize = Point(images->Width(), images->Height());

  const WideString text = ReplaceFirst(text_, kCaptionBreak, kLineBreak);
  TRect textRoom = Rect(2, 2, client.x - 2, client.y - 2);
  // The text is wrapped in the button less 2 pixels on each side and less the glyph plus 2 along
  // the layout axis. Example: 75 by 23 with a 16-pixel glyph on the left gives a right edge of 73
  // - 18 = 55.
  if (layout == kGlyphLeft || layout == kGlyphRight) textRoom.right -= glyphSize.x + 2;
  else textRoom.bottom -= glyphSize.y + 2;
  HDC bitmapDC = canvas->Handle();
  const TPoint textSize = MeasureText(bitmapDC, text, textRoom);

  // The Margin and Spacing properties go through unchanged, so -1 in either lets
  // ArrangeGlyphAndText derive it.
  const TGlyphTextLayout place =
      ArrangeGlyphAndText(client, glyphSize, textSize, layout, GetOrdPropByName(source, "Margin"),
                          GetOrdPropByName(source, "Spacing"), centred);
  if (glyph) {
    DrawGlyph(canvas, place.Glyph, numGlyphs, glyphNumber, glyph);
  } else if (images) {
    // A disabled button uses DisabledIndex when set and ImageIndex otherwise; the image list also
    // gets the enabled flag.
    const int index = enabled_ ? imageIndex : disabledIndex != -1 ? disabledIndex : imageIndex;
    if (index != -1) images->Draw(canvas, place.Glyph.x, place.Glyph.y, index, enabled_);
  }
  if (!text.empty()) {
    // The text is drawn in a rectangle of its measured size, which also bounds the focus
    // rectangle.
    TRect t = Bounds(place.Text.x, place.Text.y, textSize.x, textSize.y);
    bitmapDC = canvas->Handle();
    SetBkMode(bitmapDC, TRANSPARENT);
    DrawTextWide(bitmapDC, text, t, AddRtlFlag(*this, place.TextFlags));
    DrawFocusAround(canvas, t);
  }
  EndButtonBitmap(dc, rect);
}

void TSkinBitButton::PaintGraphicButton(HDC dc, const TRect& rect) {
  RefreshState();
  const int frame = ButtonFrame();
  TCanvas* canvas = BeginButtonBitmap(rect, frame);
  SelectButtonFont(canvas, frame);

  // The graphic is drawn whole at its own size, with no frames for state or disabled look.
  auto* graphic = Cast<TGraphic>(GetObjectPropByName(control_, graphicProperty_, TGraphic::StaticClass()));
  if (graphic && graphic->Empty()) graphic = nullptr;
  const int layout = GlyphLayoutByName(LowerCase(GetEnumPropByName(control_, "Layout")));
  const bool centred = LowerCase(GetEnumPropByName(control_, "Alignment")) == "tacenter";
  const TPoint client = Point(RectWidth(rect), RectHeight(rect));
  const TPoint glyphSize = graphic ? Point(graphic->Width(), graphic->Height()) : Point(0, 0);

  const WideString text = ReplaceFirst(text_, kCaptionBreak, kLineBreak);
  TRect textRoom = Rect(2, 2, client.x - 2, client.y - 2);
  if (layout == kGlyphLeft || layout == kGlyphRight) textRoom.right -= glyphSize.x + 2;
  else textRoom.bottom -= glyphSize.y + 2;
  const TPoint textSize = MeasureText(canvas->Handle(), text, textRoom);

  const TGlyphTextLayout place =
      ArrangeGlyphAndText(client, glyphSize, textSize, layout, GetOrdPropByName(control_, "Margin"),
                          GetOrdPropByName(control_, "Spacing"), centred);
  if (graphic) canvas->Draw(place.Glyph.x, place.Glyph.y, graphic);
  if (!text.empty()) {
    TRect t = Bounds(place.Text.x, place.Text.y, textSize.x, textSize.y);
    HDC bitmapDC = canvas->Handle();
    SetBkMode(bitmapDC, TRANSPARENT);
    DrawTextWide(bitmapDC, text, t, AddRtlFlag(*this, place.TextFlags));
    DrawFocusAround(canvas, t);
  }
  EndButtonBitmap(dc, rect);
}

// ---- menu buttons ----

int TSkinMenuButton::ButtonFrame() const {
  if (!enabled_) return kButtonDisabled;
  if (Pressed()) return kButtonPressed;
  // Focus shows as the hot frame; a menu button has no focused frame of its own.
  if (Hot() || focused_) return kButtonHot;
  return kButtonNormal;
}

void TSkinMenuButton::PaintSkin(HDC dc, const TRect& rect) {
  if (!HasImage(skinData_->SkinButtons.get())) return;
  RefreshState();
  const int frame = ButtonFrame();
  TCanvas* canvas = BeginButtonBitmap(rect, frame);
  SelectButtonFont(canvas, frame);

  // The right 17 pixels hold the arrow; the text is centred in the rest and moved right by 2.
  constexpr int kArrowRoom = 17;
  const int w = RectWidth(rect), h = RectHeight(rect);
  const WideString text = ReplaceFirst(text_, kCaptionBreak, kLineBreak);
  const TPoint textSize = MeasureText(canvas->Handle(), text, Rect(2, 2, w - kArrowRoom - 2, h - 2));
  const int x = (w - kArrowRoom - textSize.x) / 2 + 2, y = (h - textSize.y + 1) / 2;

  // The arrow is drawn in the text colour of the window, or in the shadow colour when disabled.
  const TColor arrow = enabled_ ? clWindowText : clBtnShadow;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(arrow);
  canvas->Pen()->SetColor(arrow);
  // A downward triangle 6 pixels wide and 3 high: for h = 23 the tip is at (w - 12, 13) and the
  // top corners at (w - 15, 10) and (w - 9, 10).
  const TPoint triangle[] = {Point(w - 12, h / 2 + 2), Point(w - 15, h / 2 - 1), Point(w - 9, h / 2 - 1)};
  canvas->Polygon(triangle);

  if (!text.empty()) {
    TRect t = Bounds(x, y, textSize.x, textSize.y);
    HDC bitmapDC = canvas->Handle();
    SetBkMode(bitmapDC, TRANSPARENT);
    // The text is drawn with word breaks only, left-aligned in its measured rectangle.
    DrawTextWide(bitmapDC, text, t, AddRtlFlag(*this, DT_WORDBREAK));
    DrawFocusAround(canvas, t);
  }
  EndButtonBitmap(dc, rect);
}

// ---- speed buttons ----

void TSkinSpeedButton::AttachToSpeedButton(TSkinForm* windowSkinner, TSkinData* skinData, TCanvas* canvas) {
  auto* button = Cast<TControl>(Owner());
  // Nothing happens when the skinner is already attached or its owner is not a control.
  if (attached_ || !button) return;
  skinData_ = skinData;
  canvas_ = canvas;
  windowSkinner_ = windowSkinner;
  graphicControl_ = button;
  // The control's WindowProc is saved before it is replaced, so RestoreWindowProc can put it back.
  savedControlProc_ = button->WindowProc;
  button->WindowProc = MakeEvent<&TSkinControl::ControlWindowProc>(this);
  if (windowSkinner_) windowSkinner_->RegisterControlSkinner(this);
  stateCode_ = kControlAttached;
  attached_ = true;
  transparent_ = button->Tag() == kTransparentTag || skinData->Options.Contains(xoTransparent);
  // The control is invalidated so its next paint uses the skin.
  button->Invalidate();
}

void TSkinSpeedButton::RestoreWindowProc() {
  if (graphicControl_ && savedControlProc_) graphicControl_->WindowProc = savedControlProc_;
  // The saved procedure is cleared after restoring, so a second restore leaves the control's
  // WindowProc as it is.
  savedControlProc_.Clear();
}

bool TSkinSpeedButton::BeforeMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      // Only a WM_PAINT that carries a DC in WParam is painted here; without one it returns true.
      if (!m.WParam || !graphicControl_) return true;
      PaintSkin(reinterpret_cast<HDC>(m.WParam), Rect(0, 0, graphicControl_->Width(), graphicControl_->Height()));
      m.Result = 1;
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The original procedure runs first; when CallOriginal returns false, the pressed look is
      // not set.
      if (!CallOriginal(m)) return false;
      SetPressed(true);
      if (graphicControl_) graphicControl_->Repaint();
      return false;
    // The release returns true here; AfterMessage then clears the pressed look.
    case WM_LBUTTONUP: return true;
  }
  return TSkinButton::BeforeMessage(m);
}

void TSkinSpeedButton::AfterMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_ENABLE:
    case CM_FOCUSCHANGED:
    // These messages get no handling from the skinner or its base classes.
    case CM_ENABLEDCHANGED: return;
    case WM_NCDESTROY:
    // The control's own WindowProc goes back before its window or the control goes away.
    case CM_RELEASE: RestoreWindowProc(); return;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (m.WParam == VK_SPACE) {
        SetPressed(m.Msg == WM_KEYDOWN);
        Redraw();
      }
      return;
    case WM_LBUTTONUP:
      SetPressed(false);
      Redraw();
      return;
    // A windowless control gets CM_MOUSEENTER and CM_MOUSELEAVE, not leave tracking.
    case CM_MOUSEENTER:
      SetHot(true);
      Redraw();
      return;
    case CM_MOUSELEAVE:
      mouseState_ = 0;
      // A hidden button is not redrawn when the mouse leaves.
      if (graphicControl_ && graphicControl_->Visible()) Redraw();
      return;
  }
  TSkinButton::AfterMessage(m);
}

void TSkinSpeedButton::PaintWindow(HDC) {
  auto* button = Cast<TGraphicControl>(graphicControl_);
  // The DC argument is unused: the control's own canvas is painted, and only when its handle
  // exists.
  if (!button || !button->Canvas()->HandleAllocated()) return;
  PaintSkin(button->Canvas()->Handle(), Rect(0, 0, button->Width(), button->Height()));
}

void TSkinSpeedButton::PaintSkin(HDC dc, const TRect& rect) {
  if (painting_ || !graphicControl_ || !HasImage(skinData_->SkinButtons.get())) return;
  if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0) return;
  // The parent's background is painted into the bitmap by the parent,
  // which paints this button again on the way.
  painting_ = true;
  // The flag is reset on every way out of the method, an exception included.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{painting_};

  const TControl* source = graphicControl_;
  // Enabled state comes from the control's property, not from a window style.
  enabled_ = IsTrue(GetEnumPropByName(source, "Enabled"));
  const bool down = IsTrue(GetEnumPropByName(source, "Down"));
  // A Down button shows pressed even when disabled, and glyph frame 4 stands for Down.
  int frame = kButtonNormal;
  if (down) frame = kButtonPressed;
  else if (!enabled_) frame = kButtonDisabled;
  else if (Pressed()) frame = kButtonPressed;
  else if (Hot()) frame = kButtonHot;
  const int glyphNumber = down ? 4 : frame == kButtonPressed ? 3 : frame == kButtonDisabled ? 2 : 1;

  text_ = GetTextPropByName(source, "Caption");
  auto* glyph = Cast<TBitmap>(GetObjectPropByName(source, "Glyph", TBitmap::StaticClass()));
  const int numGlyphs = std::max(GetOrdPropByName(source, "NumGlyphs"), 1);
  const bool flat = IsTrue(GetEnumPropByName(source, "Flat"));
  const int layout = GlyphLayoutByName(LowerCase(GetEnumPropByName(source, "Layout")));

  const TRect r = Rect(0, 0, RectWidth(rect), RectHeight(rect));
  paintBitmap_->SetSize(r.right, r.bottom);
  TCanvas* canvas = paintBitmap_->Canvas();
  HDC bitmapDC = canvas->Handle();
  if (transparent_) DrawParentBackground(graphicControl_, bitmapDC);
  else FillFace(bitmapDC, r);
  // A flat button shows the skin frame only when pressed or hot; otherwise only the background is
  // drawn.
  if (frame == kButtonPressed || frame == kButtonHot || !flat)
    DrawSkinFrame(bitmapDC, r, kButtonFrames, frame, skinData_->SkinButtons.get());
  SelectButtonFont(canvas, frame);

  // A glyph with no width or height counts as none, and only the caption is drawn.
  if (glyph && glyph->Width() > 0 && glyph->Height() > 0) {
    const TPoint client = Point(r.right, r.bottom);
    const TPoint glyphSize = Point(glyph->Width() / numGlyphs, glyph->Height());
    const WideString text = ReplaceFirst(text_, kCaptionBreak, kLineBreak);
    TRect textRoom = Rect(2, 2, client.x - 2, client.y - 2);
    if (layout == kGlyphLeft || layout == kGlyphRight) textRoom.right -= glyphSize.x + 2;
    else textRoom.bottom -= glyphSize.y + 2;
    const TPoint textSize = MeasureText(canvas->Handle(), text, textRoom);
    const TGlyphTextLayout place =
        ArrangeGlyphAndText(client, glyphSize, textSize, layout, GetOrdPropByName(source, "Margin"),
                            GetOrdPropByName(source, "Spacing"), false, 1);
    DrawGlyph(canvas, place.Glyph, numGlyphs, glyphNumber, glyph);
    if (!text.empty()) {
      TRect t = Bounds(place.Text.x, place.Text.y, textSize.x, textSize.y);
      bitmapDC = canvas->Handle();
      SetBkMode(bitmapDC, TRANSPARENT);
      DrawTextWide(bitmapDC, text, t, AddRtlFlag(*this, place.TextFlags));
    }
  } else {
    DrawCaption(canvas, r, DT_CENTER, text_);
  }
  // The bitmap is copied to the given rectangle, so the button can be painted into a DC at an
  // offset.
  BitBlt(dc, rect.left, rect.top, r.right, r.bottom, paintBitmap_->Canvas()->Handle(), 0, 0, SRCCOPY);
}
