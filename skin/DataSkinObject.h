// Skin elements: an image strip of equal frames with its nine-grid
// margins, transparency and tiling flags and text colours, as the skin
// description gives them, and the element kinds with more fields.
#pragma once

#include "Graphics.h"

constexpr TColor clNotGiven = static_cast<TColor>(-1);

class TDataSkinObject {
 public:
  explicit TDataSkinObject(const AnsiString& name) : Name(name) {}
  virtual ~TDataSkinObject() = default;
  TDataSkinObject(const TDataSkinObject&) = delete;
  TDataSkinObject& operator=(const TDataSkinObject&) = delete;

  TRect Margins() const { return Rect(LeftWidth, TopHeight, RightWidth, BottomHeight); }

  int LeftWidth = 0;
  int TopHeight = 0;
  int RightWidth = 0;
  int BottomHeight = 0;
  TOwn<TBitmap> Bitmap = Make<TBitmap>();
  int Trans = 0;  // non-zero: magenta is transparent
  int Tile = 0;   // 1: the middle parts are tiled, 0: stretched
  AnsiString Name;
  int FrameCount = 0;
  int Style = 0;
  TColor NormalColour = clNotGiven;
  TColor MouseOverColour = clNotGiven;
  TColor PressedColour = clNotGiven;
  TColor NormalColour2 = clBtnText;
  TColor MouseOverColour2 = clBtnText;
  TColor PressedColour2 = clBtnText;
};

// An element that is there and has a picture.
inline bool HasImage(const TDataSkinObject* element) { return element && !element->Bitmap->Empty(); }

class TDataSkinBorder : public TDataSkinObject {
 public:
  using TDataSkinObject::TDataSkinObject;
  TOwn<TBitmap> Bitmap2 = Make<TBitmap>();
};

class TDataSkinBoxLabel : public TDataSkinObject {
 public:
  using TDataSkinObject::TDataSkinObject;
  int BackgroundLeftShift = 0;
  int BackgroundRightShift = 0;
  int BackgroundAlignment = 0;
};

class TDataSkinButton : public TDataSkinObject {
 public:
  using TDataSkinObject::TDataSkinObject;
  TOwn<TBitmap> CheckBitmap = Make<TBitmap>();
  TOwn<TBitmap> RadioBitmap = Make<TBitmap>();
  int RadioButtonFrame = 0;
  int CheckButtonFrame = 0;
  bool HasNormalColour2 = false;
  bool HasMouseOverColour2 = false;
  bool HasPressedColour2 = false;
};

// One caption button.
class TDataSkinSysButton : public TDataSkinObject {
 public:
  using TDataSkinObject::TDataSkinObject;
  int Action = 0;
  int Align = 0;
  int Xcoord = 0;
  int Ycoord = 0;
  int CombineOp = 0;
  int Visibility = 0;
  int Visibility1 = 0;
};

// The caption text: LeftWidth, TopHeight and RightWidth hold the text's
// shift, vertical shift and right clip; the image is its background.
class TDataSkinTitle : public TDataSkinObject {
 public:
  using TDataSkinObject::TDataSkinObject;
  int TextAlignment = 0;
  int Textbackground = 0;
  int FontHeight = 0;
  int TXTBackleft = 0;
  int TXTBackRight = 0;
  TColor ActiveTextColor = clNone;
  TColor InActiveTextColor = clNone;
};
