// Bit buttons with a UTF-16 caption. The button draws its whole face
// itself (frame or themed background, glyph, wide caption, focus
// rectangle); the class library's glyph object prepares the glyph images
// during the library's own drawing.
#pragma once

#include "Buttons.h"
#include "UcStdCtrls.h"

// Silent: abandons a painting that found the glyph images unprepared.
DECLARE_EXCEPTION(EAbortPaint, EAbort)

// A button whose glyph the wide painting shows
// ({15D7E501-1E33-4293-8B45-716FB3B14504}).
class IUcGlyphButton {
 public:
  virtual ~IUcGlyphButton() = default;
  virtual TButtonGlyph* GetGlyphObject() = 0;
  // Has the class library prepare the glyph images; may end the current
  // painting with EAbortPaint.
  virtual void PrepareGlyphImages() = 0;
};

// The glyph button of a control; EUcInternalError when it is none.
IUcGlyphButton& GlyphButtonOf(TControl* button);

// How a glyph button's face is drawn.
struct TUcButtonFace {
  WideString Caption;
  TButtonLayout Layout = blGlyphLeft;
  int Margin = -1;
  int Spacing = 4;
  bool WordWrap = false;
  UINT BiDiFlags = 0;
  bool Transparent = false;
};

struct TUcFacePlacement {
  TPoint GlyphPos{};
  TRect TextBounds{};
};

// The prepared image of a state (down with fewer than three images is
// up); prepares the images first when they are missing.
int GlyphIndexForState(TControl* button, TButtonState state);
// Where glyph and caption go in Client; the offset moves the glyph, and
// the caption only while themes are off.
TUcFacePlacement LayoutGlyphAndCaption(TControl* button, TCanvas* canvas, const TRect& client, TPoint offset,
                                       const TUcButtonFace& face);
void PaintGlyph(TControl* button, TCanvas* canvas, TPoint glyphPos, bool transparent, TButtonState state);
// The wide caption; disabled, embossed in the button highlight and shadow.
void PaintCaption(TCanvas* canvas, TRect textBounds, TButtonState state, const TUcButtonFace& face);
// Glyph and caption laid out and drawn; returns where the caption went.
TRect PaintButtonFace(TControl* button, TCanvas* canvas, const TRect& client, TPoint offset, TButtonState state,
                      const TUcButtonFace& face);

class TUcBitBtn : public TBitBtn, public IUcGlyphButton {
  DECLARE_CLASS(TUcBitBtn, TBitBtn)
 public:
  void DefineProperties(TFiler& filer) override;
  void Dispatch(TMessage& m) override;
  WideString Caption() { return GetControlWideText(this); }
  void SetCaption(const WideString& v) { SetControlWideText(this, v); }
  WideString Hint() { return GetControlWideHint(this); }
  void SetHint(const WideString& v) { SetControlWideHint(this, v); }

  TButtonGlyph* GetGlyphObject() override { return GlyphObject(); }
  // The library draws the button once at once, which prepares the images
  // of the state shown; the current painting is abandoned and repeated.
  void PrepareGlyphImages() override;

 protected:
  void CreateWindowHandle(const TCreateParams& params) override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  virtual void PaintItem(const DRAWITEMSTRUCT& item);
  // A custom kind stores its caption by the plain button's rule, the
  // other kinds by the bit button's.
  bool IsCaptionStored() const;
  bool IsHintStored() const { return IsControlWideHintStored(const_cast<TUcBitBtn*>(this)); }

 private:
  bool drawThrough_ = false;  // owner drawing goes to the library's drawing
  bool mouseInControl_ = false;
};

void InitializeUcButtons();
