// Skinners of track bars, up-down buttons and progress bars. The track
// bar keeps its own painting and only has its channel and thumb drawn
// through the custom-draw notification; the up-down and the progress bar
// are painted whole.
//
// Creation (the classification, the edit and the tab skinners):
//   New<TSkinTrackBar>(control)->AttachToControl(windowSkinner, skinData, false, canvas);
//   New<TSkinProgress>(control)->AttachToControl(windowSkinner, skinData, false, canvas);
//   New<TSkinUpDown>(control)->AttachToControl(windowSkinner, skinData, false, canvas);
//
//   auto* u = New<TSkinUpDown>(owner);   // an up-down window of an edit or a tab strip
//   u->SetEmbedded(true);                // inside an edit: white, 3 pixels inside its frame
//   u->SetHorizontal(true);              // a tab strip's scroller
//   u->AttachToHandle(upDown, skinData, windowSkinner, canvas);
#pragma once

#include "SkinControl.h"

#include <commctrl.h>

// The channel and thumb of a track bar from "Track" / "TRACKVERT" and
// "Trackbar.ThumbHorz" / "Trackbar.ThumbVert".
class TSkinTrackBar : public TSkinControl {
  DECLARE_CLASS(TSkinTrackBar, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;

  // The answer to one custom-draw notification of the track bar.
  LRESULT CustomDraw(const NMCUSTOMDRAW& draw);
  // False when the skin has no channel image (the bar draws its own).
  bool DrawChannel(HDC dc);
  void DrawThumb(HDC dc);
};

// Up-down buttons from "UpDown.Vert" / "UpDown.Horz", or plain shapes in
// the skin's colours without them. Directions: 0 up, 1 down, 2 left,
// 3 right; button states: 1 normal, 2 pressed, 3 disabled, 4 hot.
class TSkinUpDown : public TSkinControl {
  DECLARE_CLASS(TSkinUpDown, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

  void DrawSkinButton(HDC dc, const TRect& rect, int direction, int state);
  void DrawPlainButton(TCanvas* canvas, const TRect& rect, int direction, int state);

  // Sits inside an edit: white background, kept 3 pixels inside the
  // parent's frame.
  bool Embedded() const { return embedded_; }
  void SetEmbedded(bool on) { embedded_ = on; }
  // Left and right buttons even without UDS_HORZ (a tab strip's scroller).
  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool on) { horizontal_ = on; }

 private:
  bool embedded_ = false;
  bool horizontal_ = false;
};

// A progress bar from "Progress" (its frame 1 the empty bar, frame 2 the
// filled part) or, with Style 1, the bar and "Progress.Chunk" pieces.
class TSkinProgress : public TSkinControl {
  DECLARE_CLASS(TSkinProgress, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

  // Style 1 onto the work bitmap: the one-frame bar and, over its first
  // Filled pixels, the chunks.
  void PaintChunks(HDC dc, const TRect& bar, int filled);
};

// The frame of an up-down image for a button: buttons up and left take
// frames 1-4, down and right 5-8, each by state.
int UpDownFrame(int direction, int state);
// The filled width of a progress bar of Width pixels at Position of the
// range Min..Max; 0 at or below the minimum, or for an empty range.
int ProgressFill(int width, int position, int min, int max);
