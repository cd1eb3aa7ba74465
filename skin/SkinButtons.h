// Button skinners: push buttons, bit buttons, menu buttons and windowless
// speed buttons drawn whole from the skin's "Buttons" strip (1 normal,
// 2 pressed, 3 disabled, 4 hot, 5 focused). The skinner keeps the
// mouse-down from the button and makes the click itself on button-up.
#pragma once

#include "SkinControl.h"

// Frames of the "Buttons" strip.
constexpr int kButtonFrames = 5;
constexpr int kButtonNormal = 1;
constexpr int kButtonPressed = 2;
constexpr int kButtonDisabled = 3;
constexpr int kButtonHot = 4;
constexpr int kButtonFocused = 5;

// A control with this Tag shows its parent's background.
constexpr int kTransparentTag = 5555;

// Glyph layouts by the lower-cased names of the button-layout values.
constexpr int kGlyphLeft = 0, kGlyphRight = 1, kGlyphTop = 2, kGlyphBottom = 3;
int GlyphLayoutByName(const AnsiString& lowerCaseName);

// Where glyph and caption go in a client area of ClientSize. Margin and
// Spacing of -1 are computed; Centred (the caption alignment is centre)
// spreads the free room like Margin -1. MarginBias is added to a margin
// computed from a given spacing (the speed button's rule).
struct TGlyphTextLayout {
  TPoint Glyph{};
  TPoint Text{};
  UINT TextFlags = DT_WORDBREAK;
};
TGlyphTextLayout ArrangeGlyphAndText(TPoint clientSize, TPoint glyphSize, TPoint textSize, int layout, int margin,
                                     int spacing, bool centred, int marginBias = 0);

class TSkinButton : public TSkinControl {
  DECLARE_CLASS(TSkinButton, TSkinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  bool BeforeMessage(TMessage& m) override;
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  // The caption with its first "||" as a line break, aligned in the
  // rectangle; a focus rectangle around it while focused.
  void DrawCaption(TCanvas* canvas, const TRect& rect, UINT alignment, const WideString& text);

  bool Transparent() const { return transparent_; }
  // The frame for the current state.
  virtual int ButtonFrame() const;

 protected:
  // Focus, enabled state and caption read afresh before painting.
  void RefreshState();
  // The bitmap sized to the rectangle, with the background and the frame.
  TCanvas* BeginButtonBitmap(const TRect& rect, int frame);
  void EndButtonBitmap(HDC dc, const TRect& rect);
  // The canvas's font and the text colour of the frame.
  void SelectButtonFont(TCanvas* canvas, int frame);
  void DrawFocusAround(TCanvas* canvas, TRect textRect) const;

  TOwn<TBitmap> paintBitmap_;
  bool transparent_ = false;
};

class TSkinBitButton : public TSkinButton {
  DECLARE_CLASS(TSkinBitButton, TSkinButton)
 public:
  void PaintSkin(HDC dc, const TRect& rect) override;
  // Frame Number of a Count-frame glyph (frame 1 when Number exceeds
  // Count; greyed for number 2), drawn transparent at the position.
  static void DrawGlyph(TCanvas* canvas, TPoint position, int count, int number, TBitmap* glyph);
  void PaintGraphicButton(HDC dc, const TRect& rect);

  // A published graphic property that replaces Glyph (empty: Glyph).
  const AnsiString& GraphicProperty() const { return graphicProperty_; }
  void SetGraphicProperty(const AnsiString& name) { graphicProperty_ = name; }

 private:
  AnsiString graphicProperty_;
};

class TSkinMenuButton : public TSkinButton {
  DECLARE_CLASS(TSkinMenuButton, TSkinButton)
 public:
  int ButtonFrame() const override;
  void PaintSkin(HDC dc, const TRect& rect) override;
};

// A windowless button: painted on its own canvas when its parent paints it.
class TSkinSpeedButton : public TSkinBitButton {
  DECLARE_CLASS(TSkinSpeedButton, TSkinBitButton)
 public:
  void AttachToSpeedButton(TSkinForm* windowSkinner, TSkinData* skinData, TCanvas* canvas);
  bool BeforeMessage(TMessage& m) override;
  void AfterMessage(TMessage& m) override;
  void PaintWindow(HDC dc) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

 private:
  void RestoreWindowProc();
  bool painting_ = false;
};
