/*
 * Draws glyph buttons whose face carries a wide caption. LayoutGlyphAndCaption measures the
 * caption and places it next to the glyph, then PaintGlyph and PaintCaption draw them, and
 * PaintButtonFace runs the three steps in that order. Glyph images come from the library's glyph
 * object. When the image for a state is unprepared, GlyphIndexForState asks the button to prepare
 * it. For TUcBitBtn this repaints through the library with drawThrough_ set, then throws
 * EAbortPaint to end the current owner drawing; PaintItem swallows that exception, and the queued
 * invalidation draws the face again.
 */
#include "UcButtons.h"

#include "Themes.h"
#include "UcPropertyFilers.h"

IUcGlyphButton& GlyphButtonOf(TControl* button) {
  auto* glyphButton = button->As<IUcGlyphButton>();
  // Every control passed here must implement IUcGlyphButton; anything else is treated as an
  // internal error.
  if (!glyphButton) throw EUcInternalError("Internal Error: Control does not support IUcGlyphButton.");
  return *glyphButton;
}

int GlyphIndexForState(TControl* button, TButtonState state) {
  IUcGlyphButton& glyphButton = GlyphButtonOf(button);
  TButtonGlyph* glyph = glyphButton.GetGlyphObject();
  // With fewer than three images there is no down image, so the down state uses the up image. For
  // example, NumGlyphs 2 with bsDown draws image bsUp.
  if (state == bsDown && glyph->NumGlyphs() < 3) state = bsUp;
  // An index of -1 marks an unprepared image. PrepareGlyphImages can throw EAbortPaint, so the
  // second lookup runs only if preparation returns normally.
  if (glyph->ImageIndex(state) == -1) glyphButton.PrepareGlyphImages();
  return glyph->ImageIndex(state);
}

namespace {

// The size of one image of the glyph; empty without glyph.
TSize GlyphImageSize(TControl* button) {
  TButtonGlyph* glyph = GlyphButtonOf(button).GetGlyphObject();
  TBitmap* bitmap = glyph->Glyph();
  if (bitmap->Empty()) return TSize{0, 0};
  // One image is the bitmap width divided by the glyph count, at full height. For example, a 64×16
  // bitmap with 4 glyphs gives 16×16.
  return TSize{bitmap->Width() / glyph->NumGlyphs(), bitmap->Height()};
}

}  // namespace

TUcFacePlacement LayoutGlyphAndCaption(TControl* button, TCanvas* canvas, const TRect& client, TPoint offset,
                                       const TUcButtonFace& face) {
  TButtonLayout layout = face.Layout;
  // With right-to-left drawing, the left and right glyph layouts swap sides. Top and bottom
  // layouts are unchanged.
  if (face.BiDiFlags & DT_RIGHT) {
    if (layout == blGlyphLeft) layout = blGlyphRight;
    else if (layout == blGlyphRight) layout = blGlyphLeft;
  }
  const TPoint clientSize{client.right - client.left, client.bottom - client.top};
  const TSize glyphSize = GlyphImageSize(button);
  TRect text{0, 0, 0, 0};
  if (!face.Caption.empty()) {
    // The caption may use the client width less the glyph and 3 pixels. For example, 100 − 16 − 3
    // gives 81. DT_CALCRECT only measures, setting the rectangle's final extent without drawing.
    text.right = clientSize.x - glyphSize.cx - 3;
    DrawTextWideOrAnsi(canvas->Handle(), face.Caption.c_str(), static_cast<int>(face.Caption.size()), &text,
                       DT_CALCRECT | face.BiDiFlags | (face.WordWrap ? DT_WORDBREAK : 0));
  }
  const TButtonFaceLayout at =
      ArrangeButtonFace(clientSize, TPoint{glyphSize.cx, glyphSize.cy},
                        TPoint{text.right - text.left, text.bottom - text.top}, layout, face.Margin, face.Spacing);
  TUcFacePlacement placement;
  placement.GlyphPos = TPoint{at.GlyphPos.x + client.left + offset.x, at.GlyphPos.y + client.top + offset.y};
  placement.TextBounds = text;
  OffsetRect(&placement.TextBounds, at.TextPos.x + client.left, at.TextPos.y + client.top);
  // With themes on, the offset moves only the glyph. With themes off, the caption moves by it too.
  if (!ThemeServices()->ThemesEnabled()) OffsetRect(&placement.TextBounds, offset.x, offset.y);
  return placement;
}

void PaintGlyph(TControl* button, TCanvas* canvas, TPoint glyphPos, bool transparent, TButtonState state) {
  const TSize size = GlyphImageSize(button);
  // A button without a glyph returns before GlyphIndexForState, so no image preparation or aborted
  // paint is triggered.
  if (size.cx <= 0 || size.cy <= 0) return;
  const int index = GlyphIndexForState(button, state);
  TCustomImageList* images = GlyphButtonOf(button).GetGlyphObject()->GlyphList();
  if (index == -1 || !images) return;
  DrawButtonGlyphImage(canvas, images->Handle(), index, glyphPos, size, state, transparent);
}

void PaintCaption(TCanvas* canvas, TRect textBounds, TButtonState state, const TUcButtonFace& face) {
  const WideString& caption = face.Caption;
  const int length = static_cast<int>(caption.size());
  canvas->Brush()->SetStyle(bsClear);
  if (state == bsDisabled) {
    // A disabled caption is drawn twice: first in the highlight colour one pixel down and right,
    // then in the shadow colour at its own place on top, which gives the embossed look.
    OffsetRect(&textBounds, 1, 1);
    canvas->Font()->SetColor(clBtnHighlight);
    DrawTextWideOrAnsi(canvas->Handle(), caption.c_str(), length, &textBounds,
                       face.BiDiFlags | DT_CENTER | DT_VCENTER | (face.WordWrap ? DT_WORDBREAK : 0));
    OffsetRect(&textBounds, -1, -1);
    canvas->Font()->SetColor(clBtnShadow);
  }
  // Wrapped text is drawn with DT_WORDBREAK and DT_CENTER only. Unwrapped text uses the bidi flags
  // and is centred both ways.
  DrawTextWideOrAnsi(canvas->Handle(), caption.c_str(), length, &textBounds,
                     face.WordWrap ? DT_WORDBREAK | DT_CENTER : face.BiDiFlags | DT_CENTER | DT_VCENTER);
}

TRect PaintButtonFace(TControl* button, TCanvas* canvas, const TRect& client, TPoint offset, TButtonState state,
                      const TUcButtonFace& face) {
  const TUcFacePlacement at = LayoutGlyphAndCaption(button, canvas, client, offset, face);
  PaintGlyph(button, canvas, at.GlyphPos, face.Transparent, state);
  PaintCaption(canvas, at.TextBounds, state, face);
  return at.TextBounds;
}

// ---- TUcBitBtn ----

BEGIN_PUBLISHED(TUcBitBtn)
  PUBLISH_STORED(Caption, &TUcBitBtn::Caption, &TUcBitBtn::SetCaption, &TUcBitBtn::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcBitBtn::Hint, &TUcBitBtn::SetHint, &TUcBitBtn::IsHintStored)
END_PUBLISHED

void TUcBitBtn::DefineProperties(TFiler& filer) {
  TBitBtn::DefineProperties(filer);
  DefineWideProperties(filer, this);
}

void TUcBitBtn::CreateWindowHandle(const TCreateParams& params) { CreateUnicodeHandle(this, params, L"BUTTON"); }

bool TUcBitBtn::IsCaptionStored() const {
  // A custom kind looks up Caption on TButton, other kinds on TBitBtn. IsStoredProp then applies
  // that class's stored rule to this button.
  const TClass rule = Kind() == bkCustom ? TButton::StaticClass() : TBitBtn::StaticClass();
  const TPropInfo* caption = GetPropInfo(rule, "Caption");
  if (!caption) throw EPropertyError(Format("Property %s does not exist", {"Caption"}));
  return IsStoredProp(this, caption);
}

void TUcBitBtn::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Dialog characters are handled by UcButtonDialogChar and do not reach the library's Dispatch.
    case CM_DIALOGCHAR: return UcButtonDialogChar(this, m);
    // The hover flag is kept for PaintItem; the message still goes on to the library.
    case CM_MOUSEENTER: mouseInControl_ = true; break;
    case CM_MOUSELEAVE: mouseInControl_ = false; break;
    case CN_DRAWITEM:
      // While drawThrough_ is set, the library draws the item itself, which prepares the glyph
      // images for the state shown.
      if (drawThrough_) break;
      PaintItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
      // Returning TRUE reports the item as drawn, so the library's handler is skipped.
      m.Result = TRUE;
      return;
  }
  TBitBtn::Dispatch(m);
}

void TUcBitBtn::PaintItem(const DRAWITEMSTRUCT& item) {
  try {
    DrawPushButtonItem(this, item, Focused(), mouseInControl_,
                       [this](TCanvas* canvas, const TRect& rect, TPoint offset, TButtonState state) {
                         TUcButtonFace face;
                         face.Caption = Caption();
                         face.Layout = Layout();
                         face.Margin = Margin();
                         face.Spacing = Spacing();
                         face.WordWrap = WordWrap();
                         face.BiDiFlags = DrawTextBiDiModeFlags(0);
                         PaintButtonFace(this, canvas, rect, offset, state, face);
                       });
  } catch (const EAbortPaint&) {
  }
}

void TUcBitBtn::PrepareGlyphImages() {
  // The guard raises the flag for the library repaint and lowers it when the block ends, including
  // when Repaint throws.
  struct TDrawThrough {
    bool& flag;
    explicit TDrawThrough(bool& f) : flag(f) { flag = true; }
    ~TDrawThrough() { flag = false; }
  };
  {
    TDrawThrough drawThrough(drawThrough_);
    Repaint();
  }
  // The window is invalidated so that a new paint follows with the images prepared. The current
  // paint is then abandoned.
  if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, TRUE);
  throw EAbortPaint("");
}

void TUcBitBtn::ActionChange(TObject* sender, bool checkDefaults) {
  // The wide texts are applied before the library's ActionChange, which then handles the remaining
  // properties.
  ApplyWideActionChange(this, sender, checkDefaults);
  TBitBtn::ActionChange(sender, checkDefaults);
}

TClass TUcBitBtn::GetActionLinkClass() const {
  // The const_cast is needed only because GetWideActionLinkClass takes a non-const control.
  return GetWideActionLinkClass(const_cast<TUcBitBtn*>(this), TBitBtn::GetActionLinkClass());
}

void InitializeUcButtons() { RegisterClasses({TUcBitBtn::StaticClass()}); }
