/*
 * Paints check boxes and radio buttons from the skin's check and radio strips, and builds glyph
 * strips for check controls that draw themselves. AttachToControl decides whether the skinner
 * paints the whole control or only the box. BeforeMessage then takes paint and erase messages, and
 * Repaint redraws after messages that change the check, press or focus. PaintSkin asks the
 * subclass's CurrentFrame for a frame, which folds the window's check state, published State,
 * Checked or data properties and the disabled style into CheckFrameFor or RadioFrameFor.
 * TSkinObjImage instead copies strip frames into a bitmap property of the control and rebuilds it
 * when the skin changes.
 */
#include "SkinCheckBox.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "SkinButtons.h"
#include "SkinDraw.h"
#include "SysUtils.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TSkinCheckControl)
IMPLEMENT_CLASS(TSkinCheckBox)
IMPLEMENT_CLASS(TSkinRadioButton)
IMPLEMENT_CLASS(TSkinObjImage)

namespace {

// A data-aware check control's own notice that its check changed.
constexpr UINT CM_DATACHECKCHANGED = 0xB0D0;

// Compares case-insensitively, so "True" and "TRUE" both count; any other enumeration name is
// false.
bool IsTrue(const AnsiString& enumName) { return LowerCase(enumName) == "true"; }

bool Contains(const AnsiString& text, const char* part) { return text.find(part) != AnsiString::npos; }

// Keeps a frame number inside the strip.
int ClampFrame(int frame, int count) { return std::clamp(frame, 1, std::max(count, 1)); }

// The DC's text attributes and font, put back when done.
class TTextState {
 public:
  // Captures colour, background, mode and font at construction; the destructor selects them back
  // when the object leaves scope.
  explicit TTextState(HDC dc)
      : dc_(dc), color_(GetTextColor(dc)), background_(GetBkColor(dc)), mode_(GetBkMode(dc)),
        font_(GetCurrentObject(dc, OBJ_FONT)) {}
  ~TTextState() {
    SetTextColor(dc_, color_);
    SetBkColor(dc_, background_);
    SetBkMode(dc_, mode_);
    SelectObject(dc_, font_);
  }
  // Copying is deleted so the state is restored exactly once.
  TTextState(const TTextState&) = delete;
  TTextState& operator=(const TTextState&) = delete;

 private:
  HDC dc_;
  COLORREF color_, background_;
  int mode_;
  HGDIOBJ font_;
};

}  // namespace

// Disabled moves 1→3 and 2→4, and indeterminate overrides to 4. A 12-frame strip then remaps:
// indeterminate goes straight to 9, or 12 when disabled, and 2→5, 3→4, 4→8. E.g. checked and
// disabled is 2+2=4, then 8 in a 12-frame strip but 4 in a 4-frame one.
int CheckFrameFor(int basicFrame, bool indeterminate, bool disabled, int frameCount) {
  int frame = basicFrame;
  if (disabled) frame += 2;
  if (indeterminate) frame = 4;
  if (frameCount == 12) {
    if (indeterminate) return disabled ? 12 : 9;
    if (frame == 2) frame = 5;
    else if (frame == 3) frame = 4;
    else if (frame == 4) frame = 8;
  }
  return ClampFrame(frame, frameCount);
}

// Radio strips of 8 frames use the same remap as 12-frame check strips; the disabled offset is
// already in basicFrame here.
int RadioFrameFor(int basicFrame, int frameCount) {
  int frame = basicFrame;
  if (frameCount == 8) {
    if (frame == 2) frame = 5;
    else if (frame == 3) frame = 4;
    else if (frame == 4) frame = 8;
  }
  return ClampFrame(frame, frameCount);
}

// ---- shared by check boxes and radio buttons ----

void TSkinCheckControl::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour,
                                        TCanvas* canvas) {
  TSkinControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  const TBitmap* strip = Strip();
  // FullPaint holds only with a control and a non-empty strip; otherwise option 0 leaves this
  // skinner drawing just the box.
  subclassOption_ = control_ && strip && !strip->Empty() ? 1 : 0;
  // Transparent when the Tag is kTransparentTag or the skin asks for it; erasing then goes to the
  // parent and PaintSkin skips the face fill.
  transparent_ =
      control_ && (control_->Tag() == kTransparentTag || skinData->Options.Contains(xoTransparent));
}

bool TSkinCheckControl::BeforeMessage(TMessage& m) {
  if (!TSkinControl::BeforeMessage(m)) return false;
  switch (m.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      // Without full paint the control paints itself and true is returned.
      if (!FullPaint()) return true;
      PaintOnWmPaint(*this, m);
      return false;
    case WM_ERASEBKGND:
      if (!transparent_) return true;
      EraseToParent(*this, m);
      return false;
  }
  return true;
}

// Messages that change the check, press or focus trigger a Redraw instead of the base
// AfterMessage; all others go to the base.
void TSkinCheckControl::Repaint(TMessage& m) {
  switch (m.Msg) {
    case BM_SETCHECK:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case CM_EXIT:
    case CM_DATACHECKCHANGED: Redraw(); return;
  }
  TSkinControl::AfterMessage(m);
}

void TSkinCheckControl::PaintSkin(HDC dc, const TRect& rect) {
  // Frame 0 means no strip, so full painting is switched off for later messages and nothing is
  // drawn.
  const int frame = CurrentFrame();
  if (frame == 0) {
    subclassOption_ = 0;
    return;
  }
  TBitmap* strip = Strip();
  const int count = StripFrames();
  // Frames are equal slices of the width; e.g. a 52-pixel strip of 4 frames gives 13-pixel boxes.
  const int frameWidth = strip->Width() / std::max(count, 1), height = strip->Height();
  const DWORD style = GetWindowLongAuto(window_, GWL_STYLE);
  const bool rightToLeft = control_ && control_->BiDiMode() == bdRightToLeft;

  // The box is centred vertically: a 20-pixel row and a 13-pixel strip put its top 3 pixels down.
  const int top = rect.top + (RectHeight(rect) - height) / 2;
  TRect box{}, textRect = rect;
  UINT format = 0;
  // BS_LEFTTEXT puts the box at the right, RightInset in from the edge, with the caption ending 2
  // pixels before it; otherwise the box is at the left and the caption starts 2 pixels after it.
  if (style & BS_LEFTTEXT) {
    box = Rect(rect.right - frameWidth - RightInset(), top, rect.right - RightInset(), top + height);
    textRect.right = box.left - 2;
    if (rightToLeft) format = DT_RIGHT | DT_RTLREADING;
  } else {
    box = Rect(rect.left, top, rect.left + frameWidth, top + height);
    textRect.left = box.right + 2;
    if (rightToLeft) format = DT_RTLREADING;
  }
  if (FullPaint() && !transparent_) FillFace(dc, rect);
  DrawStripFrameMasked(dc, box, count, frame, strip);
  // Without full paint only the box is drawn over the control's own painting.
  if (!FullPaint()) return;

  text_ = GetWindowTextWide(window_);
  // An empty window text falls back to the published Caption.
  if (text_.empty() && control_) text_ = GetTextPropByName(control_, "Caption");
  const TTextState saved(dc);
  TFont* font = control_ ? control_->Font() : nullptr;
  // The control's font, else the window's WM_GETFONT font; with neither the DC's font stays.
  if (font) SelectObject(dc, font->Handle());
  else if (auto windowFont = reinterpret_cast<HGDIOBJ>(SendMessageA(window_, WM_GETFONT, 0, 0)))
    SelectObject(dc, windowFont);
  enabled_ = !(style & WS_DISABLED);
  TColor color = font ? font->Color() : skinData_->ColorButtonText;
  if (!enabled_) color = clBtnShadow;
  SetTextColor(dc, ColorToRGB(color));
  SetBkColor(dc, ColorToRGB(skinData_->ColorButtonFace));
  SetBkMode(dc, TRANSPARENT);

  TRect measured = textRect;
  // DT_CALCRECT only measures the wrapped text; its height then centres the real text rectangle in
  // the row.
  DrawTextWide(dc, text_, measured, format | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_WORDBREAK);
  const int textHeight = RectHeight(measured);
  TRect t = textRect;
  t.top = rect.top + (RectHeight(rect) - textHeight) / 2;
  t.bottom = t.top + textHeight;
  if (GetFocus() == window_ && !text_.empty()) DrawTextFocusRect(dc, format | DT_WORDBREAK | DT_EXPANDTABS, t);
  DrawTextWide(dc, text_, t, format | DT_WORDBREAK | DT_EXPANDTABS);
}

// ---- check boxes ----

void TSkinCheckBox::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  TSkinCheckControl::AttachToControl(windowSkinner, skinData, recolour, canvas);
  // Cleared on each attach so an earlier BM_SETCHECK does not carry over.
  lastCheck_ = 0;
}

TBitmap* TSkinCheckBox::Strip() const {
  return skinData_ && skinData_->SkinButtons ? skinData_->SkinButtons->CheckBitmap.get() : nullptr;
}

int TSkinCheckBox::StripFrames() const { return skinData_->SkinButtons->CheckButtonFrame; }

void TSkinCheckBox::AfterMessage(TMessage& m) {
  // Recorded before Repaint so the redraw sees it; BST_UNCHECKED, BST_CHECKED and
  // BST_INDETERMINATE become 1, 2 and 3.
  if (m.Msg == BM_SETCHECK) lastCheck_ = static_cast<int>(m.WParam) + 1;
  Repaint(m);
}

int TSkinCheckBox::CurrentFrame() {
  const TBitmap* strip = Strip();
  if (!strip || strip->Empty()) return 0;
  const auto state = static_cast<UINT>(SendMessageA(window_, BM_GETSTATE, 0, 0));
  int frame = (state & BST_CHECKED) ? 2 : 1;
  if (control_) {
    // Substrings are tested in order: "uncheck" first, because "unchecked" also contains "check";
    // a value with "gray" gives 4.
    if (IsPublishedProp(control_, "State")) {
      const AnsiString value = LowerCase(GetEnumPropByName(control_, "State"));
      if (Contains(value, "uncheck")) frame = 1;
      else if (Contains(value, "check")) frame = 2;
      else if (Contains(value, "gray")) frame = 4;
    } else {
      frame = IsTrue(GetEnumPropByName(control_, "Checked")) ? 2 : 1;
    }
    // Data-aware controls use the last BM_SETCHECK: 3 maps to frame 4, while 1 and 2 stay.
    if (IsPublishedProp(control_, "DataField") && lastCheck_ != 0) frame = lastCheck_ == 3 ? 4 : lastCheck_;
    if (IsPublishedProp(control_, "DataBinding")) frame = 1;
  }
  const bool disabled = (GetWindowLongAuto(window_, GWL_STYLE) & WS_DISABLED) != 0;
  // The indeterminate flag comes from BM_GETSTATE, not from the frame chosen above.
  return CheckFrameFor(frame, (state & BST_INDETERMINATE) != 0, disabled, StripFrames());
}

// ---- radio buttons ----

TBitmap* TSkinRadioButton::Strip() const {
  return skinData_ && skinData_->SkinButtons ? skinData_->SkinButtons->RadioBitmap.get() : nullptr;
}

int TSkinRadioButton::StripFrames() const { return skinData_->SkinButtons->RadioButtonFrame; }

void TSkinRadioButton::AfterMessage(TMessage& m) { Repaint(m); }

int TSkinRadioButton::CurrentFrame() {
  const TBitmap* strip = Strip();
  if (!strip || strip->Empty()) return 0;
  // A published Checked overrides the window check; disabled adds 2, so a disabled checked radio
  // reaches RadioFrameFor as 4.
  int frame = (SendMessageA(window_, BM_GETCHECK, 0, 0) & BST_CHECKED) ? 2 : 1;
  if (control_ && IsPublishedProp(control_, "Checked"))
    frame = IsTrue(GetEnumPropByName(control_, "Checked")) ? 2 : 1;
  if (GetWindowLongAuto(window_, GWL_STYLE) & WS_DISABLED) frame += 2;
  return RadioFrameFor(frame, StripFrames());
}

// ---- glyph strips for self-painting controls ----

void TSkinObjImage::AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) {
  auto* control = Cast<TWinControl>(Owner());
  // Attaches only once and only to a windowed owner.
  if (attached_ || !control) return;
  recolour_ = recolour;
  BindControl(control, skinData, windowSkinner, canvas);
  RecolourControl(control);
  BuildGlyphs();
  attached_ = true;
  stateCode_ = kControlAttached;
}

void TSkinObjImage::BuildGlyphs() {
  const TDataSkinButton* element = skinData_ ? skinData_->SkinButtons.get() : nullptr;
  if (!element || !control_) return;
  const bool radio = kind_ == kObjImageRadio;
  TBitmap* image = radio ? element->RadioBitmap.get() : element->CheckBitmap.get();
  const int frames = radio ? element->RadioButtonFrame : element->CheckButtonFrame;
  if (image->Empty() || frames <= 0) return;

  // Destination frame <- source frame, both from 0.
  std::vector<std::pair<int, int>> copies;
  // Destination slots: 9 for check controls, 6 otherwise. A source frame can fill several slots;
  // source 4 is copied only from 5-frame strips.
  int count = 6;
  switch (kind_) {
    case kObjImageCheck:
      count = 9;
      copies = {{0, 0}, {3, 0}, {1, 1}, {4, 1}, {6, 2}, {7, 3}};
      if (frames == 5) copies.insert(copies.end(), {{2, 4}, {5, 4}, {8, 4}});
      break;
    case kObjImageRadio: copies = {{0, 0}, {2, 0}, {1, 1}, {3, 1}, {4, 2}, {5, 3}}; break;
    case kObjImageProperties:
      copies = {{0, 0}, {3, 0}, {1, 1}, {4, 1}};
      if (frames == 5) copies.insert(copies.end(), {{2, 4}, {5, 4}});
      break;
    default: return;
  }

  TBitmap* target = nullptr;
  if (kind_ == kObjImageProperties) {
    TObject* properties = GetObjectPropByName(control_, "Properties", nullptr);
    target = Cast<TBitmap>(GetObjectPropByName(properties, "Glyph", TBitmap::StaticClass()));
  } else {
    target = Cast<TBitmap>(GetObjectPropByName(control_, "CustomGlyphs", TBitmap::StaticClass()));
  }
  if (!target) return;

  // E.g. a 65-pixel strip of 5 frames gives 13-pixel frames and a 117-pixel strip of 9 check
  // slots.
  const int frameWidth = image->Width() / frames, height = image->Height();
  TOwn<TBitmap> strip = Make<TBitmap>();
  strip->SetPixelFormat(pf24bit);
  strip->SetSize(frameWidth * count, height);
  HDC dc = strip->Canvas()->Handle();
  // Frames without a source stay transparent.
  FillSolid(dc, Rect(0, 0, frameWidth * count, height), clSkinTransparent);
  // Sources past the strip's frame count are skipped, leaving their slots transparent; a 2-frame
  // strip fills only the slots taken from sources 0 and 1.
  for (const auto& [to, from] : copies)
    if (from < frames)
      BitBlt(dc, to * frameWidth, 0, frameWidth, height, image->Canvas()->Handle(), from * frameWidth, 0, SRCCOPY);

  target->Assign(strip.get());
  if (kind_ == kObjImageProperties) {
    target->SetTransparentColor(clSkinTransparent);
    target->SetTransparent(false);
  } else {
    // Other kinds take the transparent colour as a published property, written as its integer
    // text.
    SetPropByName(control_, "TransparentColor", IntToStr(static_cast<int>(clSkinTransparent)));
    // Off and on again: the control reloads its glyphs.
    SetPropByName(control_, "UseCustomGlyphs", "False");
    SetPropByName(control_, "UseCustomGlyphs", "True");
  }
}

void TSkinObjImage::Detach() {
  // After the base detach, the glyph is emptied or custom glyphs are turned off so the control
  // draws its own.
  TSkinControl::Detach();
  if (!control_) return;
  if (kind_ == kObjImageProperties) {
    TObject* properties = GetObjectPropByName(control_, "Properties", nullptr);
    if (auto* glyph = Cast<TBitmap>(GetObjectPropByName(properties, "Glyph", TBitmap::StaticClass())))
      glyph->SetSize(0, 0);
  } else {
    SetPropByName(control_, "UseCustomGlyphs", "False");
  }
}

void TSkinObjImage::SkinChanged() {
  TSkinControl::SkinChanged();
  // Rebuilds the strip from the new skin's images after the base handles the change.
  BuildGlyphs();
}
