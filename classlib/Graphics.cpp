/*
 * Implements the drawing layer: colour and charset names for streaming, the font, pen and brush
 * wrappers, the canvas, bitmaps, icons and pictures. TFont, TPen and TBrush build their GDI handle
 * lazily, drop it on every change and fire OnChange. A TCanvas listens to those events, clears the
 * matching state flag and puts the DC's original object back; the new one is selected only when a
 * drawing call asks for it through RequiredState. TBitmap keeps its pixels in a DIB section (TDib)
 * and draws through a TBitmapCanvas memory DC, which FreeContext releases before the image is
 * replaced or handed out. TPicture owns one graphic, picks its class from a registry of file
 * extensions and forwards the graphic's changes to its own OnChange.
 */
#include "Graphics.h"

#include <usp10.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ImgList.h"
#include "Themes.h"

// ---- colours ----

namespace {

// A value paired with its identifier for the colour and charset tables below; int64 so every
// TColor value fits.
struct TIdentEntry {
  std::int64_t value;
  const char* name;
};

// Names are found first to last: clGray is the name of 0x808080.
constexpr TIdentEntry colorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// Charset names in the same form, searched first to last like the colours.
constexpr TIdentEntry charsetIdents[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// A linear scan in which the first entry with the value wins; ident is left untouched when nothing
// matches.
template <std::size_t N> bool ValueToIdent(const TIdentEntry (&table)[N], std::int64_t value, AnsiString& ident) {
  for (const TIdentEntry& e : table)
    if (e.value == value) {
      ident = e.name;
      return true;
    }
  return false;
}

// Names compare with SameText, so "CLRED" finds clRed; value is left untouched on a miss.
template <std::size_t N> bool IdentToValue(const TIdentEntry (&table)[N], const AnsiString& ident, std::int64_t& value) {
  for (const TIdentEntry& e : table)
    if (SameText(ident, e.name)) {
      value = e.value;
      return true;
    }
  return false;
}

}  // namespace

COLORREF ColorToRGB(TColor color) {
  // Negative colours carry a system colour index in their low byte and are resolved through
  // GetSysColor at the time of the call; non-negative ones are already RGB values.
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

bool ColorToIdent(std::int64_t color, AnsiString& ident) {
  // The value is narrowed to 32 bits first, so a colour read back as an unsigned 32-bit number,
  // e.g. 0xFF000005, turns back into the negative int it was written from and can match a negative
  // entry.
  return ValueToIdent(colorIdents, static_cast<std::int32_t>(color), ident);
}

bool IdentToColor(const AnsiString& ident, std::int64_t& color) { return IdentToValue(colorIdents, ident, color); }

AnsiString ColorToString(TColor color) {
  AnsiString ident;
  if (ColorToIdent(color, ident)) return ident;
  // A colour with no name is written as $ and eight upper-case hex digits of its bits; the bits
  // 0x00123456 give $00123456.
  return Format("$%.8X", {static_cast<unsigned>(color)});
}

TColor StringToColor(const AnsiString& text) {
  std::int64_t value;
  // Only the identifier lookup uses the trimmed text; any other text goes to StrToInt unchanged.
  if (IdentToColor(Trim(text), value)) return static_cast<TColor>(value);
  return static_cast<TColor>(StrToInt(text));
}

const TTypeInfo* TypeInfoOf(TColor*) {
  // The type info carries the two ident converters, so streaming writes a colour by name wherever
  // the table has one.
  static const TTypeInfo info{TTypeKind::tkInteger, "TColor", {}, nullptr, nullptr, &ColorToIdent, &IdentToColor};
  return &info;
}

bool CharsetToIdent(std::int64_t charset, AnsiString& ident) { return ValueToIdent(charsetIdents, charset, ident); }

bool IdentToCharset(const AnsiString& ident, std::int64_t& charset) {
  return IdentToValue(charsetIdents, ident, charset);
}

const TTypeInfo* TypeInfoOf(TFontCharset*) {
  static const TTypeInfo info{TTypeKind::tkInteger, "TFontCharset", {}, nullptr, nullptr, &CharsetToIdent,
                              &IdentToCharset};
  return &info;
}

// ---- graphics objects ----

IMPLEMENT_CLASS(TGraphicsObject)

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

BEGIN_PUBLISHED(TFont)
  PUBLISH(Charset, &TFont::Charset, &TFont::SetCharset)
  PUBLISH(Color, &TFont::Color, &TFont::SetColor)
  PUBLISH(Height, &TFont::Height, &TFont::SetHeight)
  b.Property<&TFont::Name, static_cast<void (TFont::*)(const WideString&)>(&TFont::SetName)>("Name");
  PUBLISH(Pitch, &TFont::Pitch, &TFont::SetPitch)
  PUBLISH(Size, &TFont::Size, &TFont::SetSize)
  PUBLISH(Style, &TFont::Style, &TFont::SetStyle)
END_PUBLISHED

void TFont::Create() {
  // Defaults to Tahoma at 8 points. The negative height asks GDI for a character height; with
  // pixelsPerInch_ at 96, MulDiv(8, 96, 72) rounds 10.67 to 11, so height_ becomes -11.
  name_ = WIDE("Tahoma");
  height_ = -MulDiv(8, pixelsPerInch_, 72);
}

void TFont::Changed() {
  // The old font goes only after the listeners have taken it out of
  // their contexts.
  TGdiHandle<HFONT> old = std::move(handle_);
  // TCanvas::FontChanged runs here and puts the DC's original font back; only after that does old
  // go out of scope with the previous font, and the next Handle() builds a new one.
  TGraphicsObject::Changed();
}

void TFont::Assign(TPersistent* source) {
  // All fields are copied and one change is signalled, instead of one per setter.
  if (auto* f = Cast<TFont>(source)) {
    name_ = f->name_;
    height_ = f->height_;
    pixelsPerInch_ = f->pixelsPerInch_;
    style_ = f->style_;
    pitch_ = f->pitch_;
    color_ = f->color_;
    charset_ = f->charset_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TFont::SetName(const WideString& name) {
  // An empty name is ignored, and an equal one fires no change.
  if (name.empty() || name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

// Points come back from the height: with -11 at 96 pixels per inch, -MulDiv(-11, 72, 96) rounds
// -8.25 to -8 and gives 8.
int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

// Goes through SetHeight, so a size that maps to the current height fires no change.
void TFont::SetSize(int size) { SetHeight(-MulDiv(size, pixelsPerInch_, 72)); }

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

LOGFONTW TFont::LogFont() const {
  LOGFONTW lf{};
  lf.lfHeight = height_;
  lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style_.Contains(fsItalic);
  lf.lfUnderline = style_.Contains(fsUnderline);
  lf.lfStrikeOut = style_.Contains(fsStrikeOut);
  lf.lfCharSet = charset_;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  // Any other pitch value maps to DEFAULT_PITCH.
  lf.lfPitchAndFamily = pitch_ == fpVariable ? VARIABLE_PITCH : pitch_ == fpFixed ? FIXED_PITCH : DEFAULT_PITCH;
  // The face name is cut to LF_FACESIZE - 1 characters; lf was zeroed, so the name stays
  // terminated.
  std::size_t n = std::min<std::size_t>(name_.size(), LF_FACESIZE - 1);
  std::copy_n(name_.begin(), n, lf.lfFaceName);
  return lf;
}

HFONT TFont::Handle() {
  // The GDI font is built on first use after a change and cached in handle_; a failure raises the
  // last OS error.
  if (!handle_) {
    LOGFONTW lf = LogFont();
    handle_.reset(CreateFontIndirectW(&lf));
    if (!handle_) RaiseLastOSError();
  }
  return handle_.get();
}

void TFont::SetAll(const LOGFONTW& lf) {
  name_ = lf.lfFaceName;
  height_ = lf.lfHeight;
  TFontStyles s;
  // Only FW_BOLD and heavier count as bold, so a semibold weight of 600 reads as plain.
  if (lf.lfWeight >= FW_BOLD) s.Include(fsBold);
  if (lf.lfItalic) s.Include(fsItalic);
  if (lf.lfUnderline) s.Include(fsUnderline);
  if (lf.lfStrikeOut) s.Include(fsStrikeOut);
  style_ = s;
  // The pitch sits in the low two bits; the family bits above them are dropped.
  switch (lf.lfPitchAndFamily & 3) {
    case VARIABLE_PITCH: pitch_ = fpVariable; break;
    case FIXED_PITCH: pitch_ = fpFixed; break;
    default: pitch_ = fpDefault;
  }
  charset_ = TFontCharset(lf.lfCharSet);
  Changed();
}

void TFont::SetHandle(HFONT font) {
  LOGFONTW lf;
  // The handle is only read: its LOGFONTW fields are copied and the font itself is not kept, so it
  // stays with the caller.
  if (GetObjectW(font, sizeof lf, &lf) != sizeof lf) throw EInvalidGraphicOperation("Invalid font handle");
  SetAll(lf);
}

void TFont::AssignLogFont(const LOGFONTW& lf) { SetAll(lf); }

BEGIN_PUBLISHED(TPen)
  PUBLISH(Color, &TPen::Color, &TPen::SetColor)
  PUBLISH(Mode, &TPen::Mode, &TPen::SetMode)
  PUBLISH(Style, &TPen::Style, &TPen::SetStyle)
  PUBLISH(Width, &TPen::Width, &TPen::SetWidth)
END_PUBLISHED

void TPen::Changed() {
  // This is the same hand-off as in TFont::Changed: the canvas restores its original pen before
  // the old pen handle goes out of scope.
  TGdiHandle<HPEN> old = std::move(handle_);
  TGraphicsObject::Changed();
}

void TPen::Assign(TPersistent* source) {
  if (auto* p = Cast<TPen>(source)) {
    color_ = p->color_;
    style_ = p->style_;
    width_ = p->width_;
    mode_ = p->mode_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TPen::SetWidth(int width) {
  // Negative widths are ignored.
  if (width == width_ || width < 0) return;
  width_ = width;
  Changed();
}

void TPen::SetMode(TPenMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Changed();
}

HPEN TPen::Handle() {
  if (!handle_) {
    // Indexed by style_, so this order must match the order of TPenStyle.
    static constexpr UINT styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    // The width goes in the x field of the LOGPEN width point. The pen mode is not part of the
    // pen; the canvas applies it with SetROP2.
    LOGPEN lp{styles[style_], {width_, 0}, ColorToRGB(color_)};
    handle_.reset(CreatePenIndirect(&lp));
    if (!handle_) RaiseLastOSError();
  }
  return handle_.get();
}

BEGIN_PUBLISHED(TBrush)
  PUBLISH(Color, &TBrush::Color, &TBrush::SetColor)
  PUBLISH(Style, &TBrush::Style, &TBrush::SetStyle)
END_PUBLISHED

void TBrush::Changed() {
  TGdiHandle<HBRUSH> old = std::move(handle_);
  TGraphicsObject::Changed();
}

void TBrush::Assign(TPersistent* source) {
  if (auto* b = Cast<TBrush>(source)) {
    color_ = b->color_;
    style_ = b->style_;
    bitmap_ = b->bitmap_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor color) {
  // Returns early only when nothing would change. Otherwise any bitmap pattern is dropped and a
  // clear brush turns solid, so that the new colour is actually painted.
  if (color == color_ && !bitmap_ && style_ != bsClear) return;
  color_ = color;
  bitmap_ = nullptr;
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  // Setting a style also drops any bitmap pattern, even when the style itself is unchanged.
  if (style == style_ && !bitmap_) return;
  style_ = style;
  bitmap_ = nullptr;
  Changed();
}

void TBrush::SetBitmap(TBitmap* bitmap) {
  // Style and colour are kept; a non-empty bitmap takes precedence over them when the handle is
  // built.
  if (bitmap == bitmap_) return;
  bitmap_ = bitmap;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!handle_) {
    // A pattern brush is made from the bitmap's handle; an empty or absent bitmap falls back to
    // colour and style.
    if (bitmap_ && !bitmap_->Empty()) {
      handle_.reset(CreatePatternBrush(bitmap_->Handle()));
    } else {
      LOGBRUSH lb{BS_SOLID, ColorToRGB(color_), 0};
      if (style_ == bsClear) lb.lbStyle = BS_HOLLOW;
      else if (style_ != bsSolid) {
        // The hatch styles follow bsHorizontal in the HS_ order, so the offset is the HS_ value:
        // bsHorizontal itself gives 0.
        lb.lbStyle = BS_HATCHED;
        lb.lbHatch = static_cast<ULONG_PTR>(style_ - bsHorizontal);  // HS_HORIZONTAL ... HS_DIAGCROSS
      }
      handle_.reset(CreateBrushIndirect(&lb));
    }
    if (!handle_) RaiseLastOSError();
  }
  return handle_.get();
}

// ---- canvas ----

IMPLEMENT_CLASS(TCanvas)

void TCanvas::Create() {
  // Each tool's OnChange goes to the canvas, so a change takes the tool out of the DC before its
  // old handle is released.
  font_ = New<TFont>();
  font_->OnChange = MakeEvent<&TCanvas::FontChanged>(this);
  pen_ = New<TPen>();
  pen_->OnChange = MakeEvent<&TCanvas::PenChanged>(this);
  brush_ = New<TBrush>();
  brush_->OnChange = MakeEvent<&TCanvas::BrushChanged>(this);
}

void TCanvas::Destroy() {
  // The DC gets its original objects back before font, pen and brush are freed, so none of their
  // handles is deleted while still selected.
  SetHandle(nullptr);
  FreeAndNil(font_);
  FreeAndNil(pen_);
  FreeAndNil(brush_);
  TPersistent::Destroy();
}

HDC TCanvas::Handle() {
  // Fires OnChanging and realises every tool, since the caller may draw with the raw DC.
  Changing();
  RequiredState(csAllValid);
  return dc_;
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  // Restoring the old DC's objects also clears every state flag; the new DC is marked valid, and
  // its tools are selected only when a drawing call needs them.
  if (dc_) DeselectHandles();
  dc_ = dc;
  if (dc_) state_.Include(csHandleValid);
}

void TCanvas::RequiredState(TCanvasState required) {
  // needed is the set difference: with state {handle, font} and required {handle, pen, brush},
  // only pen and brush are selected.
  TCanvasState needed = required - state_;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid)) {
    // CreateHandle is virtual; a canvas kind that leaves dc_ null makes this call throw.
    CreateHandle();
    if (!dc_) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (needed.Contains(csFontValid)) SelectFont();
  if (needed.Contains(csPenValid)) SelectPen();
  if (needed.Contains(csBrushValid)) SelectBrush();
}

void TCanvas::SelectFont() {
  HGDIOBJ old = SelectObject(dc_, font_->Handle());
  // Only the first selection records the DC's own font, so DeselectHandles restores that font and
  // not one of this canvas's earlier fonts.
  if (!savedFont_) savedFont_ = old;
  // The text colour lives in the DC, not in the font, so it is set every time the font is
  // selected.
  SetTextColor(dc_, ColorToRGB(font_->Color()));
  state_.Include(csFontValid);
}

void TCanvas::SelectPen() {
  // Indexed by the pen's Mode, so this order must match the order of TPenMode.
  static constexpr int rops[] = {R2_BLACK,      R2_WHITE,       R2_NOP,        R2_NOT,      R2_COPYPEN,    R2_NOTCOPYPEN,
                                 R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                                 R2_MASKPEN,    R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
  HGDIOBJ old = SelectObject(dc_, pen_->Handle());
  if (!savedPen_) savedPen_ = old;
  SetROP2(dc_, rops[pen_->Mode()]);
  state_.Include(csPenValid);
}

void TCanvas::SelectBrush() {
  HBRUSH brush = brush_->Handle();
  // UnrealizeObject resets the brush origin before selection, which matters for hatch and pattern
  // brushes.
  UnrealizeObject(brush);
  HGDIOBJ old = SelectObject(dc_, brush);
  if (!savedBrush_) savedBrush_ = old;
  COLORREF rgb = ColorToRGB(brush_->Color());
  if (brush_->Style() == bsSolid) {
    SetBkColor(dc_, rgb);
    SetBkMode(dc_, OPAQUE);
  } else {
    // Hatches vanish when the background equals the brush colour.
    SetBkColor(dc_, ~rgb & 0xFFFFFF);
    SetBkMode(dc_, TRANSPARENT);
  }
  state_.Include(csBrushValid);
}

void TCanvas::DeselectHandles() {
  if (savedFont_) SelectObject(dc_, savedFont_);
  if (savedPen_) SelectObject(dc_, savedPen_);
  if (savedBrush_) SelectObject(dc_, savedBrush_);
  savedFont_ = savedPen_ = savedBrush_ = nullptr;
  // Every flag is cleared, csHandleValid too.
  state_ = TCanvasState();
}

void TCanvas::FontChanged(TObject*) {
  // With nothing selected there is nothing to undo. Otherwise the DC's original font goes back in,
  // so the handle TFont::Changed is about to release is no longer selected; the next drawing call
  // selects the new font.
  if (!state_.Contains(csFontValid)) return;
  state_.Exclude(csFontValid);
  if (savedFont_) SelectObject(dc_, savedFont_);
  savedFont_ = nullptr;
}

void TCanvas::PenChanged(TObject*) {
  if (!state_.Contains(csPenValid)) return;
  state_.Exclude(csPenValid);
  if (savedPen_) SelectObject(dc_, savedPen_);
  savedPen_ = nullptr;
}

void TCanvas::BrushChanged(TObject*) {
  if (!state_.Contains(csBrushValid)) return;
  state_.Exclude(csBrushValid);
  if (savedBrush_) SelectObject(dc_, savedBrush_);
  savedBrush_ = nullptr;
}

void TCanvas::Lock() {
  // lockCount_ counts the current holds; each Unlock must pair with a Lock or with a TryLock that
  // succeeded.
  lock_.lock();
  ++lockCount_;
}

void TCanvas::Unlock() {
  --lockCount_;
  lock_.unlock();
}

bool TCanvas::TryLock() {
  if (!lock_.try_lock()) return false;
  ++lockCount_;
  return true;
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

TCanvasOrientation TCanvas::CanvasOrientation() {
  // Without ETO_RTLREADING in textFlags_, the canvas counts as left-to-right without asking the
  // DC. With it, a non-zero window origin x counts as right-to-left.
  if ((textFlags_ & ETO_RTLREADING) == 0) return coLeftToRight;
  RequiredState({csHandleValid});
  POINT origin;
  GetWindowOrgEx(dc_, &origin);
  return origin.x != 0 ? coRightToLeft : coLeftToRight;
}

TPoint TCanvas::PenPos() {
  RequiredState({csHandleValid});
  TPoint p;
  GetCurrentPositionEx(dc_, &p);
  return p;
}

TColor TCanvas::Pixels(int x, int y) {
  RequiredState({csHandleValid});
  // GetPixel's COLORREF is returned as a TColor without conversion.
  return static_cast<TColor>(GetPixel(dc_, x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(dc_, x, y, ColorToRGB(color));
  Changed();
}

void TCanvas::MoveTo(int x, int y) {
  RequiredState({csHandleValid});
  MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(dc_, x, y);
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FillRect(dc_, &r, brush_->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(dc_, &r, brush_->Handle());
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Rectangle(dc_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::RoundRect(dc_, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(dc_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polygon(dc_, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polyline(dc_, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::DrawFocusRect(dc_, &r);
  Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  // A null or empty graphic draws nothing and fires no change events.
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  // The DC's background colour is set from the brush before the graphic draws itself at its own
  // size.
  SetBkColor(dc_, ColorToRGB(brush_->Color()));
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // Both DCs must exist; the source canvas's brush is realised as well.
  canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, canvas->dc_, source.left,
             source.top, source.right - source.left, source.bottom - source.top, copyMode_);
  Changed();
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // Right-to-left text moves x by the text width plus one: x 10 with a width of 40 starts at 51.
  if (CanvasOrientation() == coRightToLeft) x += TextWidth(text) + 1;
  ExtTextOutA(dc_, x, y, textFlags_, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // The current position is left after the text, e.g. at x + 40 for text 40 pixels wide.
  MoveTo(x + TextWidth(text), y);
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED | textFlags_;
  // A non-clear brush fills r behind the text with the background colour set in SelectBrush.
  if (brush_->Style() != bsClear) options |= ETO_OPAQUE;
  if ((textFlags_ & ETO_RTLREADING) && CanvasOrientation() == coRightToLeft) x += TextWidth(text) + 1;
  ExtTextOutA(dc_, x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
  RequiredState({csHandleValid, csFontValid});
  // size stays {0, 0} if the measurement fails.
  TSize size{0, 0};
  GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

bool DrawTextAtMeasuredAdvances(HDC dc, const WideString& text, const RECT& rect, UINT flags) {
  // Any of these flags needs DrawText's layout. In that case the function returns false, and false
  // always means nothing was drawn.
  constexpr UINT notPlain = DT_CALCRECT | DT_WORDBREAK | DT_SINGLELINE | DT_TABSTOP | DT_RTLREADING | DT_PATH_ELLIPSIS |
                            DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_EDITCONTROL | DT_HIDEPREFIX |
                            DT_PREFIXONLY | DT_INTERNAL;
  // Text aligned otherwise than at its top left corner is DrawText's too.
  if ((flags & notPlain) || text.empty() || GetTextAlign(dc) != (TA_LEFT | TA_TOP | TA_NOUPDATECP)) return false;
  const bool prefixes = !(flags & DT_NOPREFIX);
  for (const wchar_t c : text)
    if (c == L'\r' || c == L'\n' || c == L'\t' || (prefixes && c == L'&')) return false;
  const int count = static_cast<int>(text.size());
  // Shaped scripts need the placement DrawText gives them.
  if (ScriptIsComplex(text.c_str(), count, SIC_COMPLEX) != S_FALSE) return false;
  std::vector<int> advances(text.size());
  SIZE size{};
  // advances comes back cumulative: entry i is the width of characters 0..i.
  if (!GetTextExtentExPointW(dc, text.c_str(), count, 0, nullptr, advances.data(), &size)) return false;
  // The loop runs backwards, so each subtraction reads an untouched cumulative value: {7, 14, 22}
  // becomes {7, 7, 8}.
  for (int i = count - 1; i > 0; --i) advances[i] -= advances[i - 1];
  int x = rect.left;
  // Centring uses the total width: a rect from 0 to 100 and cx 40 give x = 30, and DT_RIGHT would
  // give 60.
  if (flags & DT_CENTER) x = (rect.left + rect.right - size.cx) / 2;
  else if (flags & DT_RIGHT) x = rect.right - size.cx;
  // The text is clipped to rect unless DT_NOCLIP is set; the measured advances are passed, so the
  // glyphs land where they were measured.
  return ExtTextOutW(dc, x, rect.top, (flags & DT_NOCLIP) ? 0 : ETO_CLIPPED, &rect, text.c_str(),
                     static_cast<UINT>(count), advances.data()) != FALSE;
}

// ---- graphics ----

IMPLEMENT_CLASS(TGraphic)

void TGraphic::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed(this);
}

void TGraphic::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  // The file is opened for reading with writes by others denied; TOwn closes it whether loading
  // returns or throws.
  TOwn<TFileStream> stream = Make<TFileStream>(fileName, static_cast<Word>(fmOpenRead | fmShareDenyWrite));
  LoadFromStream(*stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) {
  TOwn<TFileStream> stream = Make<TFileStream>(fileName, fmCreate);
  SaveToStream(*stream);
}

void TGraphic::DefineProperties(TFiler& filer) {
  // The binary property "Data" is read back through ReadData; !Empty() tells the filer whether
  // this graphic has data.
  filer.DefineBinaryProperty("Data", MakeEvent<&TGraphic::ReadData>(this), TStreamProc(), !Empty());
}

TGraphic* CreateGraphic(TGraphicClass cls) {
  // A null class, or one not derived from TGraphic, throws with the class name or "nil".
  if (!cls || !cls->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(Format("%s is not a graphic class", {cls ? cls->ClassName() : "nil"}));
  auto* g = static_cast<TGraphic*>(cls->NewInstance());
  // Same pattern as NewForm: a failing Create is undone with Destroy and delete, and
  // AfterConstruction runs only on success.
  try {
    g->Create();
  } catch (...) {
    g->Destroy();
    delete g;
    throw;
  }
  g->AfterConstruction();
  return g;
}

// ---- bitmaps ----

TMemoryDC::TMemoryDC(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
  if (!dc_) RaiseLastOSError();
  // old_ is remembered so the destructor can put it back before deleting the DC; GDI lets a bitmap
  // sit in only one DC at a time.
  old_ = SelectObject(dc_, bitmap);
}

TMemoryDC::~TMemoryDC() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
}

namespace {

class TScreenDC {
 public:
  // The screen DC serves the GetDIBits and SetDIBits calls below and is released when the object
  // goes out of scope.
  TScreenDC() : dc_(GetDC(nullptr)) {}
  ~TScreenDC() { ReleaseDC(nullptr, dc_); }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HDC dc_;
};

// A BITMAPINFO with room for any colour table or the three bit-field masks.
struct TDibInfo {
  // Laid out as a BITMAPINFO with 256 colour slots; bit-field masks are written into the first
  // three slots.
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256]{};
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

constexpr DWORD mask565[3] = {0xF800, 0x07E0, 0x001F};

// pf15bit and pf16bit both use 16 bits per pixel and are told apart by rgb565; any other format
// gets 32.
int BitCountOf(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
  }
}

std::uint64_t RowBytes(int width, int bitCount) {
  // Rows are padded to whole 32-bit words, computed in 64 bits: width 10 at 24 bits gives (240 +
  // 31) / 32 = 8 words, so 32 bytes.
  return ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
}

// RGBQUAD stores blue first, so the arguments are reordered.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The table a new bitmap of an indexed format starts with; white last,
// so a white fill is all bits set.
std::vector<RGBQUAD> DefaultColorTable(int bitCount) {
  std::vector<RGBQUAD> t;
  if (bitCount == 1) {
    t = {Quad(0, 0, 0), Quad(255, 255, 255)};
  } else if (bitCount == 4) {
    for (COLORREF c : {0x000000u, 0x000080u, 0x008000u, 0x008080u, 0x800000u, 0x800080u, 0x808000u, 0x808080u,
                       0xC0C0C0u, 0x0000FFu, 0x00FF00u, 0x00FFFFu, 0xFF0000u, 0xFF00FFu, 0xFFFF00u, 0xFFFFFFu})
      t.push_back(Quad(GetRValue(c), GetGValue(c), GetBValue(c)));
  } else if (bitCount == 8) {
    // For 8 bits: a 6x6x6 colour cube in steps of 51 (216 entries), then 40 greys from 0 to 255,
    // 256 in all; the last grey, i = 39, is white.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t.push_back(Quad(BYTE(r * 51), BYTE(g * 51), BYTE(b * 51)));
    for (int i = 0; i < 40; ++i) {
      BYTE v = static_cast<BYTE>(i * 255 / 39);
      t.push_back(Quad(v, v, v));
    }
  }
  // Formats above 8 bits get an empty table.
  return t;
}

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Little-endian reads, done byte by byte, so they work at any alignment inside the data.
std::uint32_t ReadLE32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t ReadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Largest picture accepted from a file: 256 MB of pixels.
constexpr std::uint64_t maxDibBytes = 256u << 20;

}  // namespace

// The DIB section of a bitmap with what describes its pixels.
struct TBitmap::TDib {
  TGdiHandle<HBITMAP> handle;
  // The pixel memory belongs to the DIB section in handle and lives as long as it does.
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int bitCount = 32;
  // Set only for pf16bit: 16-bit pixels then use 5-6-5 masks instead of 5-5-5.
  bool rgb565 = false;
  // For indexed formats this holds 2^bitCount entries once New has run; it is empty otherwise.
  std::vector<RGBQUAD> colors;

  std::size_t Stride() const { return static_cast<std::size_t>(RowBytes(width, bitCount)); }
  // Row y counted from the top; rows are stored bottom-up.
  std::uint8_t* Row(int y) const { return bits + (height - 1 - y) * Stride(); }

  // The positive height makes the DIB bottom-up, matching Row; 565 images carry masks instead of a
  // table.
  TDibInfo MakeInfo() const {
    TDibInfo info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bitCount);
    info.header.biCompression = rgb565 ? BI_BITFIELDS : BI_RGB;
    info.header.biSizeImage = static_cast<DWORD>(Stride() * height);
    if (rgb565) std::memcpy(info.colors, mask565, sizeof mask565);
    else {
      info.header.biClrUsed = static_cast<DWORD>(colors.size());
      std::copy(colors.begin(), colors.end(), info.colors);
    }
    return info;
  }

  COLORREF Pixel(int x, int y) const {
    const std::uint8_t* row = Row(y);
    auto fromTable = [&](unsigned index) -> COLORREF {
      // An index past the end of the table reads as black (0).
      if (index >= colors.size()) return 0;
      return RGB(colors[index].rgbRed, colors[index].rgbGreen, colors[index].rgbBlue);
    };
    switch (bitCount) {
      // With 1 bit, the leftmost pixel sits in the high bit: x = 10 reads byte 1 at shift 5.
      case 1: return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
      // With 4 bits, an even x sits in the high nibble.
      case 4: return fromTable((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
      case 8: return fromTable(row[x]);
      case 16: {
        unsigned v = ReadLE16(row + 2 * x);
        // The fields are scaled to 0..255: a 5-bit 31 gives 255, and 16 gives 131.
        if (rgb565) return RGB(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31);
        return RGB(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
      }
      // 24- and 32-bit pixels store blue, green and red in that order.
      case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      default: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
  }

  static std::unique_ptr<TDib> New(int width, int height, TPixelFormat format, std::vector<RGBQUAD> table = {}) {
    auto dib = std::make_unique<TDib>();
    dib->width = width;
    dib->height = height;
    dib->bitCount = BitCountOf(format);
    dib->rgb565 = format == pf16bit;
    if (dib->bitCount <= 8) {
      // A given table is used, otherwise the default one; it is then padded with black entries or
      // cut to exactly 2^bitCount.
      dib->colors = table.empty() ? DefaultColorTable(dib->bitCount) : std::move(table);
      dib->colors.resize(std::size_t(1) << dib->bitCount, RGBQUAD{});
    }
    // The size limit is checked before GDI is asked for memory; both failures throw
    // EOutOfResources.
    if (RowBytes(width, dib->bitCount) * height > maxDibBytes) throw EOutOfResources("Out of system resources");
    TDibInfo info = dib->MakeInfo();
    void* bits = nullptr;
    dib->handle.reset(CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib->handle) throw EOutOfResources("Out of system resources");
    dib->bits = static_cast<std::uint8_t*>(bits);
    return dib;
  }
};

IMPLEMENT_CLASS(TBitmap)

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::Destroy() {
  if (canvas_) {
    // The canvas's memory DC lets go of the DIB before the DIB itself is freed.
    canvas_->FreeContext();
    FreeAndNil(canvas_);
  }
  dib_.reset();
  TGraphic::Destroy();
}

// Unlike Handle(), this leaves the canvas DC alone; TBitmapCanvas uses it to select the image.
HBITMAP TBitmap::ImageHandle() const { return dib_ ? dib_->handle.get() : nullptr; }

void TBitmap::FreeContext() {
  if (canvas_) canvas_->FreeContext();
}

HBITMAP TBitmap::Handle() {
  // The bitmap is first taken out of the canvas's DC, so the caller can select it elsewhere.
  FreeContext();
  return ImageHandle();
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = New<TBitmapCanvas>(this);
    canvas_->OnChange = MakeEvent<&TBitmap::CanvasChanged>(this);
  }
  return canvas_;
}

void TBitmap::ReplaceImage(std::unique_ptr<TDib> image, TPixelFormat format) {
  // Any canvas DC is released before its bitmap is replaced. Width and height are taken only from
  // a non-null image; callers that clear the image set them to 0 themselves.
  FreeContext();
  dib_ = std::move(image);
  pixelFormat_ = format;
  if (dib_) {
    width_ = dib_->width;
    height_ = dib_->height;
  }
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes clamp to 0, and a zero dimension leaves no image at all.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Released before a TMemoryDC below selects the old DIB.
  FreeContext();
  std::unique_ptr<TDib> image;
  if (width > 0 && height > 0) {
    // The new DIB keeps the old colour table when there is one.
    image = TDib::New(width, height, pixelFormat_, dib_ ? dib_->colors : std::vector<RGBQUAD>{});
    std::memset(image->bits, 0xFF, image->Stride() * height);  // white in every format
    if (dib_) {
      TMemoryDC from(dib_->handle.get()), to(image->handle.get());
      // The old picture goes to the top-left corner, cut to the smaller size: 10x10 resized to
      // 20x5 copies a 10x5 block.
      BitBlt(to.Handle(), 0, 0, std::min(width, width_), std::min(height, height_), from.Handle(), 0, 0, SRCCOPY);
    }
  }
  ReplaceImage(std::move(image), pixelFormat_);
  // Set here as well, since ReplaceImage leaves them alone for a null image.
  width_ = width;
  height_ = height;
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // pfCustom requests are ignored.
  if (format == pixelFormat_ || format == pfCustom) return;
  if (!dib_) {
    // Without an image only the format is recorded; the next SetSize builds the DIB with it.
    pixelFormat_ = format;
    return;
  }
  FreeContext();
  // GdiFlush finishes queued drawing on the old DIB before its bits are read.
  GdiFlush();
  // The system converts: indexed formats get its colour table for the
  // picture (its own table when the depth stays, else a standard one).
  auto image = TDib::New(width_, height_, format);
  TDibInfo info = image->MakeInfo();
  TScreenDC screen;
  if (!GetDIBits(screen.Handle(), dib_->handle.get(), 0, height_, image->bits, info.Info(), DIB_RGB_COLORS))
    throw EInvalidGraphicOperation("Cannot convert the bitmap");
  if (image->bitCount <= 8) {
    // GetDIBits filled info.colors with the table it used; that table is copied into the DIB so
    // the indices keep their meaning.
    image->colors.assign(info.colors, info.colors + (std::size_t(1) << image->bitCount));
    TMemoryDC dc(image->handle.get());
    SetDIBColorTable(dc.Handle(), 0, static_cast<UINT>(image->colors.size()), image->colors.data());
  }
  ReplaceImage(std::move(image), format);
  Changed(this);
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  if (!bitmap) {
    ReplaceImage(nullptr, pixelFormat_);
    width_ = height_ = 0;
    Changed(this);
    return;
  }
  // The handle is held in a TGdiHandle for the rest of the call and only its pixels are copied, so
  // this bitmap does not keep it.
  TGdiHandle<HBITMAP> owned(bitmap);
  BITMAP bm;
  if (GetObjectW(bitmap, sizeof bm, &bm) == 0) throw EInvalidGraphicOperation("Invalid bitmap handle");
  TPixelFormat format;
  switch (bm.bmBitsPixel * bm.bmPlanes) {
    case 1: format = pf1bit; break;
    case 4: format = pf4bit; break;
    case 8: format = pf8bit; break;
    case 16: format = pf16bit; break;
    case 24: format = pf24bit; break;
    default: format = pf32bit;
  }
  // A negative height marks a top-down bitmap; the DIB is made bottom-up with the absolute height.
  auto image = TDib::New(bm.bmWidth, std::abs(bm.bmHeight), format);
  TDibInfo info = image->MakeInfo();
  TScreenDC screen;
  if (!GetDIBits(screen.Handle(), bitmap, 0, image->height, image->bits, info.Info(), DIB_RGB_COLORS))
    throw EInvalidGraphicOperation("Cannot convert the bitmap");
  if (image->bitCount <= 8) {
    image->colors.assign(info.colors, info.colors + (std::size_t(1) << image->bitCount));
    TMemoryDC dc(image->handle.get());
    SetDIBColorTable(dc.Handle(), 0, static_cast<UINT>(image->colors.size()), image->colors.data());
  }
  ReplaceImage(std::move(image), format);
  Changed(this);
}

void* TBitmap::ScanLine(int y) {
  // Row y counts from the top, from 0 to Height-1; anything else, or no image, throws. GdiFlush
  // makes pending GDI drawing visible in the returned memory.
  if (!dib_ || y < 0 || y >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  GdiFlush();
  return dib_->Row(y);
}

void TBitmap::Assign(TPersistent* source) {
  // Self-assignment does nothing, and a null source clears the image.
  if (source == this) return;
  if (!source) {
    ReplaceImage(nullptr, pixelFormat_);
    width_ = height_ = 0;
    Changed(this);
    return;
  }
  if (auto* b = Cast<TBitmap>(source)) {
    std::unique_ptr<TDib> image;
    if (b->dib_) {
      GdiFlush();
      image = TDib::New(b->width_, b->height_, b->pixelFormat_, b->dib_->colors);
      // A deep copy: the pixels go into a new DIB, so the two bitmaps change independently.
      std::memcpy(image->bits, b->dib_->bits, image->Stride() * image->height);
    }
    ReplaceImage(std::move(image), b->pixelFormat_);
    width_ = b->width_;
    height_ = b->height_;
    transparentMode_ = b->transparentMode_;
    transparentColor_ = b->transparentColor_;
    TGraphic::SetTransparent(b->Transparent());
    Changed(this);
    return;
  }
  if (auto* g = Cast<TGraphic>(source)) {
    // Other graphics are drawn onto white.
    ReplaceImage(nullptr, pixelFormat_);
    width_ = height_ = 0;
    // width_ and height_ are zeroed first, so SetSize builds a fresh white image even when the
    // size is unchanged.
    SetSize(g->Width(), g->Height());
    Canvas()->Draw(0, 0, g);
    return;
  }
  TGraphic::Assign(source);
}

TColor TBitmap::TransparentColor() const {
  // In tmAuto the colour is the pixel at (0, Height-1), the bottom-left corner, read on each call.
  if (transparentMode_ == tmFixed) return transparentColor_;
  if (!dib_) return clDefault;
  GdiFlush();
  return static_cast<TColor>(dib_->Pixel(0, height_ - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  // clDefault selects tmAuto and any other colour tmFixed; nothing happens when the colour and the
  // mode already match.
  if (color == transparentColor_ && (color == clDefault) == (transparentMode_ == tmAuto)) return;
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  transparentColor_ = color;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  if (mode == tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(TransparentColor());
}

void TBitmap::Mask(TColor transparentColor) {
  if (!dib_) return;
  GdiFlush();
  const COLORREF key = ColorToRGB(transparentColor);
  // A 1-bit image whose bits are set where a pixel equals the key; with the default 1-bit table
  // those pixels show white and the rest black. The bitmap itself becomes this mask.
  auto mask = TDib::New(width_, height_, pf1bit);
  // Cleared first, so every pixel starts unset.
  std::memset(mask->bits, 0, mask->Stride() * height_);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* out = mask->Row(y);
    for (int x = 0; x < width_; ++x)
      if (dib_->Pixel(x, y) == key) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  ReplaceImage(std::move(mask), pf1bit);
  Changed(this);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!dib_) return;
  // The source is this bitmap's own canvas DC, made on demand.
  HDC source = Canvas()->Handle();
  HDC dest = canvas->Handle();
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (Transparent()) {
    // Transparent drawing always goes through TransparentBlt, stretched and keyed on
    // TransparentColor.
    TransparentBlt(dest, rect.left, rect.top, w, h, source, 0, 0, width_, height_, ColorToRGB(TransparentColor()));
  } else if (w == width_ && h == height_) {
    BitBlt(dest, rect.left, rect.top, w, h, source, 0, 0, canvas->CopyMode());
  } else {
    // COLORONCOLOR is used for stretching, then the DC's previous mode goes back.
    int oldMode = SetStretchBltMode(dest, COLORONCOLOR);
    StretchBlt(dest, rect.left, rect.top, w, h, source, 0, 0, width_, height_, canvas->CopyMode());
    SetStretchBltMode(dest, oldMode);
  }
}

void TBitmap::LoadFromPackedDib(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset) {
  // data is a DIB without the 14-byte file header, and a non-zero bitsOffset counts from its
  // start; 12 bytes is the smallest header.
  if (size < 12) InvalidBitmap();
  const std::uint32_t headerSize = ReadLE32(data);
  TDibInfo info;
  std::size_t colorBytes;  // size of one colour-table entry
  // Core headers have 16-bit width and height and 3-byte colour entries; they are widened into a
  // BITMAPINFOHEADER.
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = ReadLE16(data + 4);
    info.header.biHeight = ReadLE16(data + 6);
    info.header.biPlanes = ReadLE16(data + 8);
    info.header.biBitCount = ReadLE16(data + 10);
    info.header.biCompression = BI_RGB;
    colorBytes = 3;
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size) {
    std::memcpy(&info.header, data, sizeof(BITMAPINFOHEADER));
    // Larger headers are cut to their first 40 bytes, and biSize is set so GDI reads just those.
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    colorBytes = 4;
  } else InvalidBitmap();

  BITMAPINFOHEADER& h = info.header;
  const int width = h.biWidth;
  const bool topDown = h.biHeight < 0;
  const std::int64_t height = topDown ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const int bitCount = h.biBitCount;
  const DWORD compression = h.biCompression;
  // Width and height must be positive after a negative biHeight is taken as top-down rows; heights
  // above INT_MAX are refused.
  if (width <= 0 || height <= 0 || height > 0x7FFFFFFF) InvalidBitmap();
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    InvalidBitmap();
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Run-length data is accepted only bottom-up and with its matching bit depth.
  if (compression == BI_RLE8 && (bitCount != 8 || topDown)) InvalidBitmap();
  if (compression == BI_RLE4 && (bitCount != 4 || topDown)) InvalidBitmap();
  if (compression == BI_BITFIELDS && bitCount != 16 && bitCount != 32) InvalidBitmap();
  if (compression != BI_RGB && compression != BI_BITFIELDS && !rle) InvalidBitmap();
  const std::uint64_t stride = RowBytes(width, bitCount);
  // The uncompressed size must stay within maxDibBytes, even for run-length data.
  if (stride * height > maxDibBytes) InvalidBitmap();

  // Bit-field masks follow a plain info header; later headers hold them.
  std::size_t pos = headerSize;
  if (compression == BI_BITFIELDS) {
    // pos moves past the masks only when they follow a 40-byte header.
    if (headerSize == sizeof(BITMAPINFOHEADER)) {
      if (pos + 12 > size) InvalidBitmap();
      std::memcpy(info.colors, data + pos, 12);
      pos += 12;
    } else std::memcpy(info.colors, data + sizeof(BITMAPINFOHEADER), 12);
  }
  std::size_t colorCount = 0;
  if (bitCount <= 8) {
    // A biClrUsed of 0, or one above 2^bitCount, means a full table.
    colorCount = h.biClrUsed == 0 || h.biClrUsed > (1u << bitCount) ? (1u << bitCount) : h.biClrUsed;
    // A file's pixel offset may tell of a shorter table (core headers have no count).
    if (bitsOffset > pos) colorCount = std::min<std::size_t>(colorCount, (bitsOffset - pos) / colorBytes);
    // For example, an 8-bit file with a 40-byte header and pixels at offset 104 keeps (104 - 40) /
    // 4 = 16 entries; that table must then fit in the data.
    if (pos + colorCount * colorBytes > size) InvalidBitmap();
    for (std::size_t i = 0; i < colorCount; ++i) {
      const std::uint8_t* c = data + pos + i * colorBytes;
      // Entries are stored blue, green, red, the RGBQUAD order, in both the 3-byte and the 4-byte
      // form.
      info.colors[i] = RGBQUAD{c[0], c[1], c[2], 0};
    }
    h.biClrUsed = static_cast<DWORD>(colorCount);
  } else if (compression != BI_BITFIELDS) {
    pos += std::min<std::size_t>(h.biClrUsed, 256) * colorBytes;  // an optional table is skipped
    h.biClrUsed = 0;
  }
  pos += colorCount * colorBytes;
  // A pixel offset is honoured only if it lies at or after the table and inside the data.
  if (bitsOffset >= pos && bitsOffset < size) pos = bitsOffset;
  if (pos > size) InvalidBitmap();
  const std::uint8_t* bits = data + pos;
  const std::size_t available = size - pos;
  if (rle) {
    // Run-length data takes what is there, bounded by biSizeImage. Uncompressed data must hold
    // every row, and a biSizeImage of 0 lets GDI compute the size.
    if (h.biSizeImage == 0 || h.biSizeImage > available) h.biSizeImage = static_cast<DWORD>(available);
  } else {
    if (stride * height > available) InvalidBitmap();
    h.biSizeImage = 0;
  }

  TPixelFormat format;
  switch (bitCount) {
    case 1: format = pf1bit; break;
    case 4: format = pf4bit; break;
    case 8: format = pf8bit; break;
    case 16: {
      DWORD masks[3];
      std::memcpy(masks, info.colors, sizeof masks);
      // Only 16-bit bit fields with exactly the 5-6-5 masks become pf16bit; plain 16-bit data and
      // other masks become pf15bit.
      format = compression == BI_BITFIELDS && std::equal(masks, masks + 3, mask565) ? pf16bit : pf15bit;
      break;
    }
    case 24: format = pf24bit; break;
    default: format = pf32bit;
  }
  auto image = TDib::New(width, static_cast<int>(height), format,
                         std::vector<RGBQUAD>(info.colors, info.colors + colorCount));
  // Rows are copied as stored when the file's encoding is the DIB's own: BI_RGB, or BI_BITFIELDS
  // for pf16bit.
  const bool sameLayout = compression == (format == pf16bit ? BI_BITFIELDS : BI_RGB);
  if (sameLayout) {
    for (int y = 0; y < height; ++y) {
      // Top-down files are read in order and bottom-up ones from the end, since Row(y) counts from
      // the top.
      const std::uint8_t* src = bits + (topDown ? y : height - 1 - y) * stride;
      std::memcpy(image->Row(y), src, static_cast<std::size_t>(stride));
    }
  } else {
    // Run-length and bit-field pixels are converted by the system.
    TScreenDC screen;
    if (!SetDIBits(screen.Handle(), image->handle.get(), 0, static_cast<UINT>(height), bits, info.Info(),
                   DIB_RGB_COLORS))
      InvalidBitmap();
  }
  ReplaceImage(std::move(image), format);
  Changed(this);
}

void TBitmap::LoadFromStream(TStream& stream) {
  BITMAPFILEHEADER fh;
  // At least a 14-byte file header must remain in the stream.
  if (stream.Size() - stream.Position() < static_cast<std::int64_t>(sizeof fh)) InvalidBitmap();
  stream.ReadBuffer(&fh, sizeof fh);
  if (fh.bfType != 0x4D42) InvalidBitmap();  // "BM"
  const std::int64_t rest = stream.Size() - stream.Position();
  // The declared file size bounds the image, so data may follow it.
  std::int64_t size = rest;
  // bfSize is used only when it covers a header and fits in the stream; otherwise every remaining
  // byte is taken.
  if (fh.bfSize >= sizeof fh + sizeof(BITMAPCOREHEADER) && fh.bfSize - sizeof fh <= static_cast<std::uint64_t>(rest))
    size = fh.bfSize - sizeof fh;
  // The extra 2048 bytes over the pixel limit leave room for headers and a colour table.
  if (size <= 0 || static_cast<std::uint64_t>(size) > maxDibBytes + 2048) InvalidBitmap();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  stream.ReadBuffer(data.data(), static_cast<std::int32_t>(size));
  // bfOffBits counts from the start of the file; minus the 14-byte header it counts from data, so
  // 54 becomes 40, right after a 40-byte info header. 0 places the pixels after the table.
  const std::size_t offset = fh.bfOffBits > sizeof fh ? fh.bfOffBits - sizeof fh : 0;
  LoadFromPackedDib(data.data(), data.size(), offset);
}

void TBitmap::SaveToStream(TStream& stream) {
  if (!dib_) return;
  GdiFlush();
  TDibInfo info = dib_->MakeInfo();
  // The file gets the masks for 565 images and the whole table otherwise.
  const std::size_t tableBytes = dib_->rgb565 ? sizeof mask565 : dib_->colors.size() * sizeof(RGBQUAD);
  const std::size_t imageBytes = dib_->Stride() * height_;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  // For an 8-bit image with 256 entries the pixels start at 14 + 40 + 1024 = 1078.
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof(BITMAPINFOHEADER) + tableBytes);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + imageBytes);
  stream.WriteBuffer(&fh, sizeof fh);
  stream.WriteBuffer(&info.header, sizeof info.header);
  if (tableBytes) stream.WriteBuffer(info.colors, static_cast<std::int32_t>(tableBytes));
  // Rows are written bottom-up as stored, matching the positive height in the header.
  stream.WriteBuffer(dib_->bits, static_cast<std::int32_t>(imageBytes));
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const AnsiString& name) {
  // Bitmap resources are DIBs without a file header, so with offset 0 the pixels are found after
  // the colour table.
  HRSRC res = FindResourceA(instance, name.c_str(), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  HGLOBAL g = res ? LoadResource(instance, res) : nullptr;
  const void* p = g ? LockResource(g) : nullptr;
  if (!p) throw EResNotFound(Format("Resource %s not found", {name}));
  LoadFromPackedDib(static_cast<const std::uint8_t*>(p), SizeofResource(instance, res), 0);
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
  HRSRC res = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  HGLOBAL g = res ? LoadResource(instance, res) : nullptr;
  const void* p = g ? LockResource(g) : nullptr;
  if (!p) throw EResNotFound(Format("Resource %d not found", {id}));
  LoadFromPackedDib(static_cast<const std::uint8_t*>(p), SizeofResource(instance, res), 0);
}

IMPLEMENT_CLASS(TBitmapCanvas)

void TBitmapCanvas::Create(TBitmap* bitmap) {
  TCanvas::Create();
  bitmap_ = bitmap;
}

void TBitmapCanvas::Destroy() {
  FreeContext();
  TCanvas::Destroy();
}

void TBitmapCanvas::CreateHandle() {
  // A memory DC with the bitmap's DIB selected; without an image the DC keeps its default bitmap.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) RaiseLastOSError();
  if (HBITMAP image = bitmap_->ImageHandle()) savedBitmap_ = SelectObject(dc, image);
  memoryDC_ = dc;
  SetHandle(dc);
}

void TBitmapCanvas::FreeContext() {
  if (!memoryDC_) return;
  // Order matters: the canvas puts its tools back first, then the DIB is selected out, then the DC
  // is deleted.
  SetHandle(nullptr);
  if (savedBitmap_) SelectObject(memoryDC_, savedBitmap_);
  savedBitmap_ = nullptr;
  DeleteDC(memoryDC_);
  memoryDC_ = nullptr;
}

// ---- icons ----

IMPLEMENT_CLASS(TIcon)

namespace {

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic("Icon image is not valid"); }

}  // namespace

void TIcon::Destroy() {
  if (handle_) DestroyIcon(handle_);
  handle_ = nullptr;
  TGraphic::Destroy();
}

void TIcon::NewImage(HICON icon, std::string image) {
  // The icon takes ownership of the new handle and destroys the old one, unless both are the same.
  if (handle_ && handle_ != icon) DestroyIcon(handle_);
  handle_ = icon;
  image_ = std::move(image);
  width_ = height_ = 0;
  ICONINFO ii;
  // GetIconInfo makes copies of the icon's bitmaps; they are deleted below once their size has
  // been read.
  if (icon && GetIconInfo(icon, &ii)) {
    BITMAP bm{};
    if (ii.hbmColor) {
      GetObjectW(ii.hbmColor, sizeof bm, &bm);
      width_ = bm.bmWidth;
      height_ = bm.bmHeight;
    } else if (GetObjectW(ii.hbmMask, sizeof bm, &bm)) {
      width_ = bm.bmWidth;
      height_ = bm.bmHeight / 2;  // mask and image stacked
    }
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
  }
  Changed(this);
}

int TIcon::Width() const { return width_; }

int TIcon::Height() const { return height_; }

// An icon's size comes from its image and cannot be set.
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHandle(HICON icon) {
  // The same handle does nothing; a different one replaces the icon, which then owns it and has no
  // file bytes.
  if (icon == handle_) return;
  NewImage(icon, {});
}

void TIcon::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    NewImage(nullptr, {});
    return;
  }
  if (auto* icon = Cast<TIcon>(source)) {
    // CopyIcon gives this icon a handle of its own, and the file bytes are copied too, so
    // SaveToStream still works.
    HICON copy = icon->handle_ ? CopyIcon(icon->handle_) : nullptr;
    if (icon->handle_ && !copy) RaiseLastOSError();
    NewImage(copy, icon->image_);
    return;
  }
  TGraphic::Assign(source);
}

void TIcon::LoadFromStream(TStream& stream) {
  const std::int64_t size = stream.Size() - stream.Position();
  // The smallest valid file is a 6-byte header plus one 16-byte entry; files over 16 MB are
  // refused.
  if (size < 6 + 16 || size > (16 << 20)) InvalidIcon();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // ICONDIR: reserved 0, type 1, count; then 16-byte entries.
  const unsigned count = ReadLE16(data + 4);
  if (ReadLE16(data) != 0 || ReadLE16(data + 2) != 1 || count == 0 || 6 + 16 * std::size_t(count) > bytes.size())
    InvalidIcon();
  // The entry closest to the system icon size wins, and ties go to more bits per pixel. With 32x32
  // wanted, entries of 16x16, 32x32 at 4 bits and 32x32 at 32 bits score 32, 0 and 0, so the
  // 32-bit one is chosen.
  const int wantX = GetSystemMetrics(SM_CXICON), wantY = GetSystemMetrics(SM_CYICON);
  int best = -1, bestScore = 0, bestBits = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* e = data + 6 + 16 * i;
    const std::uint32_t bytesInRes = ReadLE32(e + 8), offset = ReadLE32(e + 12);
    // Every entry must point inside the data, even the ones not chosen.
    if (bytesInRes == 0 || offset > bytes.size() || bytesInRes > bytes.size() - offset) InvalidIcon();
    // A size byte of 0 stands for 256.
    const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bits = ReadLE16(e + 6);
    const int score = std::abs(w - wantX) + std::abs(h - wantY);
    if (best < 0 || score < bestScore || (score == bestScore && bits > bestBits)) {
      best = static_cast<int>(i);
      bestScore = score;
      bestBits = bits;
    }
  }
  const std::uint8_t* e = data + 6 + 16 * best;
  HICON icon = CreateIconFromResourceEx(const_cast<std::uint8_t*>(data + ReadLE32(e + 12)), ReadLE32(e + 8), TRUE,
                                        0x00030000, e[0] ? e[0] : 256, e[1] ? e[1] : 256, LR_DEFAULTCOLOR);
  if (!icon) InvalidIcon();
  // image_ keeps the whole file, so SaveToStream writes it back unchanged, with every entry.
  NewImage(icon, std::move(bytes));
}

void TIcon::SaveToStream(TStream& stream) {
  if (image_.empty()) {
    // An icon made from a handle has no file bytes and cannot be saved; an empty icon writes
    // nothing.
    if (handle_) throw EInvalidGraphicOperation("Cannot save an icon without its file image");
    return;
  }
  stream.WriteBuffer(image_.data(), static_cast<std::int32_t>(image_.size()));
}

void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  if (!handle_) return;
  // DrawIconEx scales the icon to rect.
  DrawIconEx(canvas->Handle(), rect.left, rect.top, handle_, rect.right - rect.left, rect.bottom - rect.top, 0,
             nullptr, DI_NORMAL);
}

// ---- pictures ----

namespace {

struct TFileFormat {
  AnsiString extension;  // without the dot
  AnsiString description;
  TGraphicClass graphicClass;
};

std::vector<TFileFormat>& FileFormats() {
  // A function-local static, built on first use.
  static std::vector<TFileFormat> formats;
  return formats;
}

AnsiString NormalExtension(const AnsiString& ext) {
  // ".BMP" and "bmp" both become "bmp".
  return !ext.empty() && ext[0] == '.' ? LowerCase(ext.substr(1)) : LowerCase(ext);
}

struct TPattern {
  // The cache of checkerboard bitmaps by colour pair: AllocPatternBitmap fills it and
  // FinalizeGraphics frees it.
  TColor background;
  TColor foreground;
  TBitmap* bitmap;
};

std::vector<TPattern>& Patterns() {
  static std::vector<TPattern> patterns;
  return patterns;
}

}  // namespace

IMPLEMENT_CLASS(TPicture)

void TPicture::Destroy() {
  FreeAndNil(graphic_);
  TPersistent::Destroy();
}

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::ReplaceGraphic(TGraphic* graphic) {
  // The old graphic is freed before the change is announced, and the new one's OnChange is routed
  // to the picture.
  TGraphic* old = graphic_;
  graphic_ = graphic;
  Free(old);
  if (graphic_) graphic_->OnChange = MakeEvent<&TPicture::Changed>(this);
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* graphic) {
  if (!graphic) {
    ReplaceGraphic(nullptr);
    return;
  }
  // The picture owns a copy of the same class, so the caller keeps its graphic.
  TOwn<TGraphic> copy(CreateGraphic(graphic->ClassType()));
  copy->Assign(graphic);
  ReplaceGraphic(copy.release());
}

TBitmap* TPicture::Bitmap() {
  // A graphic of any other kind is discarded and replaced by an empty bitmap.
  if (!Is<TBitmap>(graphic_)) ReplaceGraphic(New<TBitmap>());
  return static_cast<TBitmap*>(graphic_);
}

TIcon* TPicture::Icon() {
  if (!Is<TIcon>(graphic_)) ReplaceGraphic(New<TIcon>());
  return static_cast<TIcon*>(graphic_);
}

void TPicture::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) SetGraphic(nullptr);
  else if (auto* p = Cast<TPicture>(source)) SetGraphic(p->graphic_);
  else if (auto* g = Cast<TGraphic>(source)) SetGraphic(g);
  else TPersistent::Assign(source);
}

void TPicture::LoadFromFile(const AnsiString& fileName) {
  const AnsiString ext = NormalExtension(ExtractFileExt(fileName));
  TGraphicClass cls = FileFormatClass(ext);
  // Extensions compare in lower case and without the dot.
  if (!cls) throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", {ext}));
  TOwn<TGraphic> graphic(CreateGraphic(cls));
  // The file is loaded into a new graphic before the swap, so a failed load leaves the current
  // picture as it was.
  graphic->LoadFromFile(fileName);
  ReplaceGraphic(graphic.release());
}

void TPicture::SaveToFile(const AnsiString& fileName) {
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description, TGraphicClass cls) {
  const AnsiString ext = NormalExtension(extension);
  auto& formats = FileFormats();
  auto it = std::find_if(formats.begin(), formats.end(), [&](const TFileFormat& f) { return f.extension == ext; });
  // A second registration of an extension replaces the first one.
  if (it != formats.end()) *it = TFileFormat{ext, description, cls};
  else formats.push_back(TFileFormat{ext, description, cls});
}

void TPicture::UnregisterGraphicClass(TGraphicClass cls) {
  auto& formats = FileFormats();
  // Removes every extension registered to the class.
  std::erase_if(formats, [&](const TFileFormat& f) { return f.graphicClass == cls; });
}

TGraphicClass TPicture::FileFormatClass(const AnsiString& extension) {
  const AnsiString ext = NormalExtension(extension);
  for (const TFileFormat& f : FileFormats())
    if (f.extension == ext) return f.graphicClass;
  return nullptr;
}

void TPicture::DefineProperties(TFiler& filer) {
  // The property is stored only while a graphic is set.
  filer.DefineBinaryProperty("Data", MakeEvent<&TPicture::ReadData>(this), TStreamProc(), graphic_ != nullptr);
}

void TPicture::ReadData(TStream& stream) {
  // The data is laid out as one length byte, that many bytes of class name, then the graphic's own
  // stream data; a length of 0 means no graphic.
  std::uint8_t length = 0;
  stream.ReadBuffer(&length, 1);
  if (length == 0) {
    ReplaceGraphic(nullptr);
    return;
  }
  AnsiString name(length, '\0');
  stream.ReadBuffer(name.data(), length);
  TGraphicClass cls = nullptr;
  for (const TFileFormat& f : FileFormats())
    if (SameText(f.graphicClass->ClassName(), name)) cls = f.graphicClass;
  if (!cls) cls = GetClass(name);
  if (!cls || !cls->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(Format("Unknown picture class %s", {name}));
  TOwn<TGraphic> graphic(CreateGraphic(cls));
  graphic->LoadFromStream(stream);
  ReplaceGraphic(graphic.release());
}

TBitmap* AllocPatternBitmap(TColor background, TColor foreground) {
  // A pair already made returns the same cached bitmap. The cache owns it and FinalizeGraphics
  // frees it, so callers must not.
  for (const TPattern& p : Patterns())
    if (p.background == background && p.foreground == foreground) return p.bitmap;
  TOwn<TBitmap> b = Make<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(8, 8);
  const COLORREF bk = ColorToRGB(background), fg = ColorToRGB(foreground);
  for (int y = 0; y < 8; ++y) {
    auto* row = static_cast<std::uint8_t*>(b->ScanLine(y));
    for (int x = 0; x < 8; ++x) {
      // Foreground goes where x and y have the same parity: (0,0) and (1,1) are foreground, (1,0)
      // is background.
      COLORREF c = (x & 1) == (y & 1) ? fg : bk;
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  // The cache keeps the pointer; release only stops TOwn from freeing it.
  Patterns().push_back(TPattern{background, foreground, b.get()});
  return b.release();
}

void InitializeGraphics() {
  RegisterClasses({TBitmap::StaticClass(), TIcon::StaticClass(), TPicture::StaticClass(), TFont::StaticClass(),
                   TPen::StaticClass(), TBrush::StaticClass(), TImageList::StaticClass()});
  // Extensions are stored without the dot, matching NormalExtension.
  TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
  TPicture::RegisterFileFormat("ico", "Icons", TIcon::StaticClass());
}

void FinalizeGraphics() {
  FinalizeThemes();
  // Cached patterns are freed, then both registries are emptied.
  for (const TPattern& p : Patterns()) Free(p.bitmap);
  Patterns().clear();
  FileFormats().clear();
}
