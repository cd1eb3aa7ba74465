// Check box and radio button skinners: the box from the skin's check and
// radio strips of "Buttons", and for library controls the caption too;
// and the glyph strips handed to check controls that paint themselves
// from published glyph properties.
#pragma once

#include "SkinControl.h"

// The frame of a check strip of FrameCount frames for the basic frame
// (1 unchecked, 2 checked, 3 unchecked disabled, 4 checked disabled or
// indeterminate, as chosen from the control's state).
int CheckFrameFor(int basicFrame, bool indeterminate, bool disabled, int frameCount);
// Likewise for a radio strip (no indeterminate state).
int RadioFrameFor(int basicFrame, int frameCount);

// Shared by both: layout of box and caption, and the full paint.
class TSkinCheckControl : public TSkinControl {
  DECLARE_CLASS(TSkinCheckControl, TSkinControl)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

  // The skinner paints the whole control, not only the box over it.
  bool FullPaint() const { return subclassOption_ == 1; }
  bool Transparent() const { return transparent_; }
  // The frame drawn for the current state; 0 when the skin has no strip.
  virtual int CurrentFrame() = 0;

 protected:
  virtual TBitmap* Strip() const = 0;
  virtual int StripFrames() const = 0;
  // The box sits one pixel further in from the right edge.
  virtual int RightInset() const = 0;
  void Repaint(TMessage& m);

  bool transparent_ = false;
};

class TSkinCheckBox : public TSkinCheckControl {
  DECLARE_CLASS(TSkinCheckBox, TSkinCheckControl)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void AfterMessage(TMessage& m) override;
  int CurrentFrame() override;

 protected:
  TBitmap* Strip() const override;
  int StripFrames() const override;
  int RightInset() const override { return 0; }

 private:
  int lastCheck_ = 0;  // wParam + 1 of the last BM_SETCHECK
};

class TSkinRadioButton : public TSkinCheckControl {
  DECLARE_CLASS(TSkinRadioButton, TSkinCheckControl)
 public:
  void AfterMessage(TMessage& m) override;
  int CurrentFrame() override;

 protected:
  TBitmap* Strip() const override;
  int StripFrames() const override;
  int RightInset() const override { return 1; }
};

// Kinds of glyph strips handed to a control.
constexpr int kObjImageCheck = 1;        // "CustomGlyphs", 9 frames
constexpr int kObjImageRadio = 2;        // "CustomGlyphs", 6 frames
constexpr int kObjImageProperties = 3;  // the "Properties" object's "Glyph", 6 frames

// Gives a self-painting check or radio control a glyph strip made from
// the skin's images; no message of the control is taken over.
class TSkinObjImage : public TSkinControl {
  DECLARE_CLASS(TSkinObjImage, TSkinControl)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void Detach() override;
  void SkinChanged() override;
  void BuildGlyphs();

  int Kind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }

 private:
  int kind_ = kObjImageCheck;
};
