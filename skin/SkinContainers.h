// Container skinners: the skin's face colour for panels, group boxes,
// tab sheets, dialog-like child windows and size boxes, a rounded frame
// for group boxes, and status bars drawn from "StatusBarEdges".
#pragma once

#include "SkinControl.h"

// Recolours a library container; its messages are left alone.
class TSkinBox : public TSkinControl {
  DECLARE_CLASS(TSkinBox, TSkinControl)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void Detach() override;
  void AfterMessage(TMessage&) override {}
};

// A face-coloured group box with a rounded frame in ButtonShadow and the
// caption over the frame line.
class TSkinGroupBox : public TSkinControl {
  DECLARE_CLASS(TSkinGroupBox, TSkinControl)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  // A library control painted whole; a raw group box gets its frame
  // painted over the system's.
  bool FullPaint() const { return subclassOption_ == 1; }
};

// A tab sheet filled with the face colour, its graphic children on top.
class TSkinTabSheet : public TSkinControl {
  DECLARE_CLASS(TSkinTabSheet, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
};

// The panels of a status bar from "StatusBarEdges" (1 lowered, 2 raised,
// 3 no bevel) and its size grip from "ExtraImages" frame 5. The bar is
// read through its published properties: "SimplePanel", "SimpleText",
// "Panels" (a collection whose items have "Alignment", "Bevel",
// "BiDiMode", "Style" and "Text") and "OnDrawPanel".
class TSkinStatusBar : public TSkinControl {
  DECLARE_CLASS(TSkinStatusBar, TSkinControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

 private:
  void DrawEdge(HDC dc, const TRect& rect, int frame) const;
  TOwn<TBitmap> bitmap_;
};

// The status bar's owner-draw event: the bar, the panel and its rectangle.
using TSkinDrawPanelEvent = TEvent<TObject*, TCollectionItem*, const TRect&>;

// A raw dialog-like child window or tool-bar window in the face colour.
class TSkinBoxH : public TSkinControl {
  DECLARE_CLASS(TSkinBoxH, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
};

// A size box covered with the face colour.
class TSkinSizer : public TSkinControl {
  DECLARE_CLASS(TSkinSizer, TSkinControl)
 public:
  void PaintSkin(HDC dc, const TRect& rect) override;
};
