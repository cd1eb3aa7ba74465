// Push buttons with a glyph: a bitmap of up to four state images beside,
// above or below the caption, drawn by the button itself.
#pragma once

#include <functional>

#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"

DECLARE_ENUM(TButtonLayout, blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom)
// The states a glyph has an image for, in the order of the glyph's images.
DECLARE_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)
DECLARE_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew)
DECLARE_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)

constexpr TModalResult mrAll = mrNo + 1;

// Where glyph and text go in a client area of ClientSize: positions
// relative to its top left. Margin (from the edge to the glyph) and
// Spacing (between glyph and text) of -1 are computed.
struct TButtonFaceLayout {
  TPoint GlyphPos{};
  TPoint TextPos{};
};
TButtonFaceLayout ArrangeButtonFace(TPoint clientSize, TPoint glyphSize, TPoint textSize, TButtonLayout layout,
                                    int margin, int spacing);

// Draws image Index of a glyph's prepared images at Pos: themed through
// the push button's icon drawing, else over clBtnFace (transparently when
// asked and in the exclusive state).
void DrawButtonGlyphImage(TCanvas* canvas, HIMAGELIST images, int index, TPoint pos, TSize size, TButtonState state,
                          bool transparent);

// Paints an owner-drawn push button: themed background or frame, the face
// (glyph and caption, in the rectangle and with the offset given), and the
// focus rectangle. Focused decides the default frame and the focus
// rectangle; the canvas holds the item's context only meanwhile.
using TButtonFacePainter = std::function<void(TCanvas* canvas, const TRect& rect, TPoint offset, TButtonState state)>;
void DrawPushButtonItem(TWinControl* button, const DRAWITEMSTRUCT& item, bool focused, bool mouseInControl,
                        const TButtonFacePainter& paintFace);

// A button's glyph: the bitmap as assigned, split into NumGlyphs images
// (up, disabled, down, exclusive). The image of a state is prepared into
// an image list when it is first drawn; the disabled image is made from
// the up image when the bitmap holds fewer than two. The transparent
// colour is the bitmap's (its bottom-left pixel unless fixed).
class TButtonGlyph : public TObject {
  DECLARE_CLASS(TButtonGlyph, TObject)
 public:
  void Create();
  void Destroy() override;

  TBitmap* Glyph() const { return original_; }
  // A width that is a multiple (up to 4) of the height sets NumGlyphs.
  void SetGlyph(TBitmap* value);
  int NumGlyphs() const { return numGlyphs_; }
  // Kept within 1 to 4.
  void SetNumGlyphs(int value);
  // The prepared images (null before the first) and each state's index
  // among them, -1 while not prepared.
  TCustomImageList* GlyphList() const { return glyphList_.get(); }
  int ImageIndex(TButtonState state) const { return indexes_[state]; }

  // The index of a state's image, prepared when missing; the down state
  // with fewer than three images shows the up image. -1 without glyph.
  int CreateButtonGlyph(TButtonState state);
  // Glyph and caption laid out in Client and drawn; returns where the
  // caption went.
  TRect Draw(TCanvas* canvas, const TRect& client, TPoint offset, const AnsiString& caption, TButtonLayout layout,
             int margin, int spacing, TButtonState state, bool transparent, UINT biDiFlags, bool wordWrap);

  TNotifyEvent OnChange;

 private:
  void Invalidate();
  void GlyphChanged(TObject*);
  void Changed();

  TBitmap* original_ = nullptr;
  TOwn<TImageList> glyphList_;
  int indexes_[4] = {-1, -1, -1, -1};
  int numGlyphs_ = 1;
};

class TBitBtn : public TButton {
  DECLARE_CLASS(TBitBtn, TButton)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Dispatch(TMessage& m) override;
  void Click() override;

  TBitmap* Glyph() const { return glyph_->Glyph(); }
  void SetGlyph(TBitmap* value);
  // Changing Default, Cancel, ModalResult or the glyph makes a kind custom.
  TBitBtnKind Kind() const;
  // A kind other than bkCustom sets the caption (unless one was read),
  // the modal result and the Default and Cancel switches of its kind.
  void SetKind(TBitBtnKind value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return margin_; }
  void SetMargin(int value);
  int NumGlyphs() const { return glyph_->NumGlyphs(); }
  void SetNumGlyphs(int value) { glyph_->SetNumGlyphs(value); }
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);
  TButtonStyle Style() const { return style_; }
  void SetStyle(TButtonStyle value);
  // The glyph with its prepared state images.
  TButtonGlyph* GlyphObject() const { return glyph_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void SetButtonStyle(bool isDefault) override;
  // Without a glyph of its own the button shows the action's image.
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  // The caption is stored unless it is the caption of the kind.
  bool IsCustomCaption() const;
  bool IsCustom() const { return Kind() == bkCustom; }

 private:
  void GlyphChanged(TObject*);
  void DrawItem(const DRAWITEMSTRUCT& item);
  void InvalidateButton();

  TButtonGlyph* glyph_ = nullptr;
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  TButtonStyle style_ = bsAutoDetect;
  bool modifiedGlyph_ = false;
  bool isFocused_ = false;  // shown as the default button
  bool mouseInControl_ = false;
};

void InitializeButtons();
