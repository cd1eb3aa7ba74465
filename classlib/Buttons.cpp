/*
 * Paints owner-drawn push buttons that show a glyph beside the caption. ArrangeButtonFace places
 * the glyph and text inside the client area. DrawButtonGlyphImage draws one image-list image,
 * themed or plain. DrawPushButtonItem paints the frame and hands the inner rectangle to a face
 * painter. TButtonGlyph cuts a bitmap strip into up to four state images and caches them in an
 * image list until the bitmap or count changes. TBitBtn is a TButton created with BS_OWNERDRAW
 * that paints itself through these functions when Dispatch gets CN_DRAWITEM. Its Kind sets
 * caption, Default, Cancel and ModalResult together.
 */
#include "Buttons.h"

#include <algorithm>

#include "ActnList.h"
#include "Forms.h"
#include "Themes.h"

namespace {

// Both tables are indexed by a TBitBtnKind value, so their order must match that enumeration;
// SetKind, Kind and IsCustomCaption read them with the same index.
const char* const kKindCaptions[] = {"",      "OK",     "Cancel", "&Help",   "&Yes",  "&No",
                                     "&Close", "Abort", "&Retry", "&Ignore", "&All"};
const TModalResult kKindModalResults[] = {mrNone, mrOk,    mrCancel, mrNone,   mrYes, mrNo,
                                          mrNone, mrAbort, mrRetry,  mrIgnore, mrAll};

TPoint operator+(TPoint a, TPoint b) { return TPoint{a.x + b.x, a.y + b.y}; }

}  // namespace

// ---- layout and drawing shared by the glyph buttons ----

TButtonFaceLayout ArrangeButtonFace(TPoint clientSize, TPoint glyphSize, TPoint textSize, TButtonLayout layout,
                                    int margin, int spacing) {
  // Fills only one axis per branch: the cross axis centres glyph and text, and the layout axis is
  // set by the switch below.
  TButtonFaceLayout at;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    // Centring rounds up: client 25, glyph 16 gives (25-16+1)/2 = 5.
    at.GlyphPos.y = (clientSize.y - glyphSize.y + 1) / 2;
    at.TextPos.y = (clientSize.y - textSize.y + 1) / 2;
  } else {
    at.GlyphPos.x = (clientSize.x - glyphSize.x + 1) / 2;
    at.TextPos.x = (clientSize.x - textSize.x + 1) / 2;
  }
  // With no text or no glyph there is no gap, even when spacing was -1.
  if (textSize.x == 0 || glyphSize.x == 0) spacing = 0;
  // Sizes along the layout's axis.
  const int client = horizontal ? clientSize.x : clientSize.y;
  const int glyph = horizontal ? glyphSize.x : glyphSize.y;
  const int text = horizontal ? textSize.x : textSize.y;
  // -1 means automatic. Example: client 75 wide, glyph 16, text 30. Both -1: margin = spacing =
  // (75-46)/3 = 9. Spacing 4 only: margin = (75-50+1)/2 = 13. Margin given only: the rest is split
  // in half as spacing.
  if (margin == -1) {
    if (spacing == -1) {
      margin = (client - (glyph + text)) / 3;
      spacing = margin;
    } else {
      margin = (client - (glyph + spacing + text) + 1) / 2;
    }
  } else if (spacing == -1) {
    spacing = (client - (margin + glyph) - text) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      at.GlyphPos.x = margin;
      // Continuing the example with margin 13 and spacing 4: glyph at x 13, text at 13+16+4 = 33.
      at.TextPos.x = at.GlyphPos.x + glyphSize.x + spacing;
      break;
    case blGlyphRight:
      at.GlyphPos.x = clientSize.x - margin - glyphSize.x;
      // Glyph on the right edge, and the text placed to its left, spacing pixels away.
      at.TextPos.x = at.GlyphPos.x - spacing - textSize.x;
      break;
    case blGlyphTop:
      at.GlyphPos.y = margin;
      at.TextPos.y = at.GlyphPos.y + glyphSize.y + spacing;
      break;
    case blGlyphBottom:
      at.GlyphPos.y = clientSize.y - margin - glyphSize.y;
      // Mirror of blGlyphTop: the text sits above a glyph held margin pixels from the bottom.
      at.TextPos.y = at.GlyphPos.y - spacing - textSize.y;
      break;
  }
  return at;
}

void DrawButtonGlyphImage(TCanvas* canvas, HIMAGELIST images, int index, TPoint pos, TSize size, TButtonState state,
                          bool transparent) {
  TThemeServices* themes = ThemeServices();
  HDC dc = canvas->Handle();
  if (themes->ThemesEnabled()) {
    // Disabled picks the disabled look; down or exclusive the pressed look; anything else the
    // normal look.
    const TThemedButton look = state == bsDisabled                       ? TThemedButton::tbPushButtonDisabled
                               : state == bsDown || state == bsExclusive ? TThemedButton::tbPushButtonPressed
                                                                         : TThemedButton::tbPushButtonNormal;
    themes->DrawIcon(dc, themes->GetElementDetails(look), Bounds(pos.x, pos.y, size.cx, size.cy), images, index);
  } else if (transparent || state == bsExclusive) {
    // Transparent, or exclusive, draws with no background colour, so only the image's opaque
    // pixels reach the canvas.
    ImageList_DrawEx(images, index, dc, pos.x, pos.y, 0, 0, static_cast<COLORREF>(clNone),
                     static_cast<COLORREF>(clNone), ILD_TRANSPARENT);
  } else {
    // Otherwise the image's background is the button-face colour.
    ImageList_DrawEx(images, index, dc, pos.x, pos.y, 0, 0, ColorToRGB(clBtnFace), static_cast<COLORREF>(clNone),
                     ILD_NORMAL);
  }
}

void DrawPushButtonItem(TWinControl* button, const DRAWITEMSTRUCT& item, bool focused, bool mouseInControl,
                        const TButtonFacePainter& paintFace) {
  // The context goes back to the button however the face ends.
  const TBoundCanvas bound(item.hDC);
  TCanvas* canvas = bound.Get();
  // Text measured and drawn by the face painter uses the button's font.
  canvas->Font()->Assign(button->Font());

  const TRect client = button->ClientRect();
  // Down when the item is selected, and drawn pressed.
  const bool down = (item.itemState & ODS_SELECTED) != 0;
  // True when the item state carries ODS_FOCUS.
  const bool isDefault = (item.itemState & ODS_FOCUS) != 0;
  const TButtonState state = !button->Enabled() ? bsDisabled : down ? bsDown : bsUp;
  auto focusRect = [canvas](const TRect& r) {
    canvas->Pen()->SetColor(clWindowFrame);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->DrawFocusRect(r);
  };

  TThemeServices* themes = ThemeServices();
  if (themes->ThemesEnabled()) {
    // Checked in order, so disabled beats pressed, pressed beats hot, and hot beats defaulted.
    const TThemedButton look = !button->Enabled()     ? TThemedButton::tbPushButtonDisabled
                               : down                 ? TThemedButton::tbPushButtonPressed
                               : mouseInControl       ? TThemedButton::tbPushButtonHot
                               : focused || isDefault ? TThemedButton::tbPushButtonDefaulted
                                                      : TThemedButton::tbPushButtonNormal;
    const TThemedElementDetails details = themes->GetElementDetails(look);
    // The parent's background goes in first, under any parts of the themed element that are not
    // opaque.
    themes->DrawParentBackground(button->Handle(), item.hDC, &details, true);
    themes->DrawElement(item.hDC, details, item.rcItem);
    const TRect content = themes->ContentRect(item.hDC, details, item.rcItem);
    // The pressed look shifts the face one pixel to the right.
    const TPoint offset = look == TThemedButton::tbPushButtonPressed ? TPoint{1, 0} : TPoint{0, 0};
    paintFace(canvas, content, offset, state);
    // The focus rectangle needs both the focused flag and ODS_FOCUS.
    if (focused && isDefault) focusRect(content);
    return;
  }

  TRect r = client;
  UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
  if (down) flags |= DFCS_PUSHED;
  if (item.itemState & ODS_DISABLED) flags |= DFCS_INACTIVE;
  // The system draws no default frame: a dark line around the button.
  if (focused || isDefault) {
    canvas->Pen()->SetColor(clWindowFrame);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(r);
    InflateRect(&r, -1, -1);
  }
  if (down) {
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Pen()->SetWidth(1);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Rectangle(r);
    InflateRect(&r, -1, -1);
  } else {
    // DFCS_ADJUSTRECT makes DrawFrameControl shrink r to the area inside the frame.
    DrawFrameControl(canvas->Handle(), &r, DFC_BUTTON, flags);
  }
  if (focused) {
    r = client;
    InflateRect(&r, -1, -1);
  }
  // A pressed face moves one pixel right and down.
  if (down) OffsetRect(&r, 1, 1);
  paintFace(canvas, r, TPoint{0, 0}, state);
  if (focused && isDefault) {
    r = client;
    // The focus rectangle sits 4 pixels inside the client area.
    InflateRect(&r, -4, -4);
    focusRect(r);
  }
}

// ---- TButtonGlyph ----

IMPLEMENT_CLASS(TButtonGlyph)

void TButtonGlyph::Create() {
  original_ = New<TBitmap>();
  // Any edit to the bitmap drops the cached images and raises OnChange.
  original_->OnChange = MakeEvent<&TButtonGlyph::GlyphChanged>(this);
}

void TButtonGlyph::Destroy() {
  // The image list goes before the bitmap; both are owned.
  glyphList_.reset();
  FreeAndNil(original_);
}

void TButtonGlyph::Invalidate() {
  glyphList_.reset();
  // Every cached index becomes -1, so the next CreateButtonGlyph rebuilds from the bitmap.
  for (int& index : indexes_) index = -1;
}

void TButtonGlyph::Changed() {
  if (OnChange) OnChange(this);
}

void TButtonGlyph::GlyphChanged(TObject*) {
  Invalidate();
  Changed();
}

void TButtonGlyph::SetGlyph(TBitmap* value) {
  original_->Assign(value);
  // A width that is an exact multiple of the height sets the glyph count. 64x16 gives 4. 80x16
  // gives 5, which falls back to 1. 40x16 leaves the count unchanged.
  if (value && value->Height() > 0 && value->Width() % value->Height() == 0) {
    const int glyphs = value->Width() / value->Height();
    SetNumGlyphs(glyphs > 4 ? 1 : glyphs);
  }
}

void TButtonGlyph::SetNumGlyphs(int value) {
  // Out-of-range counts are clamped: 0 becomes 1, 7 becomes 4.
  value = std::clamp(value, 1, 4);
  if (value == numGlyphs_) return;
  Invalidate();
  numGlyphs_ = value;
  Changed();
}

int TButtonGlyph::CreateButtonGlyph(TButtonState state) {
  // A strip of fewer than 3 images has no pressed image, so down reuses the up image and its
  // cached slot.
  if (state == bsDown && numGlyphs_ < 3) state = bsUp;
  if (indexes_[state] != -1) return indexes_[state];
  const int width = original_->Width() / numGlyphs_, height = original_->Height();
  // An empty bitmap gives -1, and Draw then draws no image.
  if (width <= 0 || height <= 0) return -1;
  // The list is created lazily at the first image's size. Invalidate resets it, so a new bitmap of
  // another size gets a fresh list.
  if (!glyphList_) {
    glyphList_ = Make<TImageList>(nullptr);
    glyphList_->SetSize(width, height);
  }
  TOwn<TBitmap> image = Make<TBitmap>();
  image->SetSize(width, height);
  TCanvas* canvas = image->Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(Rect(0, 0, width, height));
  if (state == bsDisabled && numGlyphs_ < 2) {
    // The up image's outline, embossed on the button face.
    glyphList_->Draw(canvas, 0, 0, CreateButtonGlyph(bsUp), false);
    indexes_[state] = glyphList_->AddMasked(image.get(), clDefault);
  } else {
    // The strip image at the state's enum position when the strip has that many images, otherwise
    // the up image.
    const int frame = state < numGlyphs_ ? state : bsUp;
    canvas->CopyRect(Rect(0, 0, width, height), original_->Canvas(), Bounds(frame * width, 0, width, height));
    indexes_[state] = glyphList_->AddMasked(image.get(), original_->TransparentColor());
  }
  return indexes_[state];
}

TRect TButtonGlyph::Draw(TCanvas* canvas, const TRect& client, TPoint offset, const AnsiString& caption,
                         TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent,
                         UINT biDiFlags, bool wordWrap) {
  if (biDiFlags & DT_RIGHT) {
    // Right-to-left text swaps the left and right layouts, so the glyph stays on the reading-start
    // side.
    if (layout == blGlyphLeft) layout = blGlyphRight;
    else if (layout == blGlyphRight) layout = blGlyphLeft;
  }
  const TPoint clientSize{client.right - client.left, client.bottom - client.top};
  const TPoint glyphSize =
      original_->Empty() ? TPoint{0, 0} : TPoint{original_->Width() / numGlyphs_, original_->Height()};
  TRect text{0, 0, 0, 0};
  if (!caption.empty()) {
    text.right = clientSize.x;
    // Measures only: DT_CALCRECT fills text's right and bottom with the caption's size, up to the
    // client width.
    DrawTextA(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CALCRECT | biDiFlags | (wordWrap ? DT_WORDBREAK : 0));
  }
  const TButtonFaceLayout at = ArrangeButtonFace(clientSize, glyphSize, TPoint{text.right, text.bottom}, layout,
                                                 margin, spacing);
  // Positions from ArrangeButtonFace are relative to the client's corner, moved by the pressed
  // offset.
  const TPoint origin = TPoint{client.left, client.top} + offset;
  const TPoint glyphPos = at.GlyphPos + origin;
  OffsetRect(&text, at.TextPos.x + origin.x, at.TextPos.y + origin.y);

  // Built or fetched from the cache for this state; -1 skips the glyph.
  const int index = CreateButtonGlyph(state);
  if (index != -1)
    DrawButtonGlyphImage(canvas, glyphList_->Handle(), index, glyphPos, TSize{glyphSize.x, glyphSize.y}, state,
                         transparent);

  canvas->Brush()->SetStyle(bsClear);
  const int length = static_cast<int>(caption.size());
  if (state == bsDisabled) {
    // A disabled caption is drawn twice: in highlight one pixel down and right, then in shadow at
    // the real spot.
    OffsetRect(&text, 1, 1);
    canvas->Font()->SetColor(clBtnHighlight);
    DrawTextA(canvas->Handle(), caption.c_str(), length, &text,
              biDiFlags | DT_CENTER | DT_VCENTER | (wordWrap ? DT_WORDBREAK : 0));
    OffsetRect(&text, -1, -1);
    canvas->Font()->SetColor(clBtnShadow);
  }
  DrawTextA(canvas->Handle(), caption.c_str(), length, &text,
            wordWrap ? DT_WORDBREAK | DT_CENTER : biDiFlags | DT_CENTER | DT_VCENTER);
  // The rectangle the caption was drawn in.
  return text;
}

// ---- TBitBtn ----

BEGIN_PUBLISHED(TBitBtn)
  PUBLISH_STORED(Caption, &TBitBtn::Caption, &TBitBtn::SetCaption, &TBitBtn::IsCustomCaption)
  PUBLISH_STORED(Cancel, &TBitBtn::Cancel, &TBitBtn::SetCancel, &TBitBtn::IsCustom)
  PUBLISH_STORED(Default, &TBitBtn::Default, &TBitBtn::SetDefault, &TBitBtn::IsCustom)
  PUBLISH_STORED(ModalResult, &TBitBtn::ModalResult, &TBitBtn::SetModalResult, &TBitBtn::IsCustom)
  PUBLISH_STORED(Glyph, &TBitBtn::Glyph, &TBitBtn::SetGlyph, &TBitBtn::IsCustom)
  PUBLISH(Kind, &TBitBtn::Kind, &TBitBtn::SetKind)
  PUBLISH(Layout, &TBitBtn::layout_, &TBitBtn::SetLayout)
  PUBLISH(Margin, &TBitBtn::margin_, &TBitBtn::SetMargin)
  PUBLISH(NumGlyphs, &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs)
  PUBLISH(Spacing, &TBitBtn::spacing_, &TBitBtn::SetSpacing)
  PUBLISH(Style, &TBitBtn::style_, &TBitBtn::SetStyle)
END_PUBLISHED

void TBitBtn::Create(TComponent* owner) {
  TButton::Create(owner);
  // The glyph is owned by the button; its OnChange repaints the button.
  glyph_ = New<TButtonGlyph>();
  glyph_->OnChange = MakeEvent<&TBitBtn::GlyphChanged>(this);
  controlStyle_.Include(csReflector);
}

void TBitBtn::Destroy() {
  // The button is destroyed first, then the glyph it paints with.
  TButton::Destroy();
  FreeAndNil(glyph_);
}

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  // Windows then leaves painting to the owner, and Dispatch handles it as CN_DRAWITEM.
  params.Style |= BS_OWNERDRAW;
}

// The button draws its default frame itself: the window keeps its
// owner-drawn style.
void TBitBtn::SetButtonStyle(bool isDefault) {
  if (isDefault == isFocused_) return;
  // Stored as the focused flag for DrawPushButtonItem; the button repaints only on a change.
  isFocused_ = isDefault;
  InvalidateButton();
}

// Gives bit buttons TBitBtnActionLink, which links the check state as well.
TClass TBitBtn::GetActionLinkClass() const { return TBitBtnActionLink::StaticClass(); }

void TBitBtn::ActionChange(TObject* sender, bool checkDefaults) {
  TButton::ActionChange(sender, checkDefaults);
  auto* action = Cast<TCustomAction>(sender);
  TCustomImageList* images = action && action->ActionList() ? action->ActionList()->Images() : nullptr;
  // A glyph is taken from the action only when the button has none and the action's ImageIndex is
  // a valid index in its list's Images.
  if (!images || !Glyph()->Empty() || action->ImageIndex() < 0 || action->ImageIndex() >= images->Count()) return;
  // The image over a colour the glyph then takes as transparent.
  TOwn<TBitmap> image = Make<TBitmap>();
  image->SetSize(images->Width(), images->Height());
  image->Canvas()->Brush()->SetColor(clFuchsia);
  image->Canvas()->FillRect(TRect{0, 0, images->Width(), images->Height()});
  // Fuchsia is left where the image has no pixels.
  images->Draw(image->Canvas(), 0, 0, action->ImageIndex());
  SetGlyph(image.get());
}

void TBitBtn::InvalidateButton() {
  if (HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, TRUE);
}

void TBitBtn::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
      // TRUE tells the sender the item was drawn.
      m.Result = TRUE;
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TButton::Dispatch(m);
      const bool inside = m.Msg == CM_MOUSEENTER;
      // Repeated enters or leaves change nothing.
      if (inside == mouseInControl_) return;
      mouseInControl_ = inside;
      // Only the themed look changes under the mouse.
      if (ThemeServices()->ThemesEnabled()) Repaint();
      return;
    }
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      TButton::Dispatch(m);
      // The owner-drawn face does not redraw itself when font, text or enabled state change, so
      // the whole button is invalidated.
      InvalidateButton();
      return;
  }
  TButton::Dispatch(m);
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
  DrawPushButtonItem(this, item, isFocused_, mouseInControl_,
                     [this](TCanvas* canvas, const TRect& rect, TPoint offset, TButtonState state) {
                       // Glyphs are never drawn transparent here; the caption is laid out with the
                       // button's BiDi and word-wrap settings.
                       glyph_->Draw(canvas, rect, offset, Caption(), layout_, margin_, spacing_, state, false,
                                    DrawTextBiDiModeFlags(0), WordWrap());
                     });
}

void TBitBtn::Click() {
  // A Close button closes its parent form instead of clicking. With no parent form it clicks
  // normally.
  if (kind_ == bkClose)
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  TButton::Click();
}

void TBitBtn::GlyphChanged(TObject*) { InvalidateButton(); }

void TBitBtn::SetGlyph(TBitmap* value) {
  glyph_->SetGlyph(value);
  // Any explicit glyph makes Kind report bkCustom.
  modifiedGlyph_ = true;
  InvalidateButton();
}

TBitBtnKind TBitBtn::Kind() const {
  if (kind_ == bkCustom) return bkCustom;
  const bool defaultKind = kind_ == bkOK || kind_ == bkYes;
  const bool cancelKind = kind_ == bkCancel || kind_ == bkNo;
  // The stored kind is reported only while its Default, Cancel, ModalResult and glyph still match.
  // Example: kind_ bkOK with Default set back to false reports bkCustom, while kind_ stays bkOK.
  if (defaultKind != Default() || cancelKind != Cancel() || ModalResult() != kKindModalResults[kind_] ||
      modifiedGlyph_)
    return bkCustom;
  return kind_;
}

void TBitBtn::SetKind(TBitBtnKind value) {
  if (value == kind_) return;
  // Choosing bkCustom keeps the current caption, flags and modal result.
  if (value != bkCustom) {
    SetDefault(value == bkOK || value == bkYes);
    SetCancel(value == bkCancel || value == bkNo);
    // A caption read from the form before the kind stays.
    if (!IsLoading() || Caption().empty()) SetCaption(kKindCaptions[value]);
    SetModalResult(kKindModalResults[value]);
    // The glyph itself is left in place; only the flag that makes Kind report bkCustom is cleared.
    modifiedGlyph_ = false;
  }
  kind_ = value;
  InvalidateButton();
}

bool TBitBtn::IsCustomCaption() const {
  // The caption counts as custom when it differs from the kind's standard caption; const_cast is
  // needed because Caption is not const.
  return const_cast<TBitBtn*>(this)->Caption() != kKindCaptions[kind_];
}

void TBitBtn::SetLayout(TButtonLayout value) {
  if (value == layout_) return;
  layout_ = value;
  InvalidateButton();
}

void TBitBtn::SetMargin(int value) {
  // Values below -1 are ignored; -1 asks ArrangeButtonFace to centre the face automatically.
  if (value == margin_ || value < -1) return;
  margin_ = value;
  InvalidateButton();
}

void TBitBtn::SetSpacing(int value) {
  // Any value is accepted; -1 asks for automatic spacing.
  if (value == spacing_) return;
  spacing_ = value;
  InvalidateButton();
}

void TBitBtn::SetStyle(TButtonStyle value) {
  if (value == style_) return;
  style_ = value;
  InvalidateButton();
}

// Registers TBitBtn for streaming.
void InitializeButtons() { RegisterClasses({TBitBtn::StaticClass()}); }
