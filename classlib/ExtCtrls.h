// Timers, panels and images.
#pragma once

#include "Controls.h"
#include "StdCtrls.h"

// The order of these values matters, because TCustomPanel::Paint indexes its DT_ flag table by
// them.
DECLARE_ENUM(TVerticalAlignment, taAlignTop, taAlignBottom, taVerticalCenter)
DECLARE_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

// A timer on a hidden window of its own: it fires from any message loop
// of its thread, the system's modal loops included.
class TTimer : public TComponent {
  DECLARE_CLASS(TTimer, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal v);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(const TNotifyEvent& e);

 protected:
  virtual void Timer();

 private:
  void WndProc(TMessage& m);
  // Rebuilds timer id 1 on window_ from the current interval, enabled flag and handler.
  void UpdateTimer();
  // A hidden window from AllocateHWnd that receives WM_TIMER, alive from Create to Destroy.
  HWND window_ = nullptr;
  // Milliseconds passed to SetTimer; zero keeps the timer stopped.
  Cardinal interval_ = 1000;
  // On by default, but the timer runs only once OnTimer has a handler.
  bool enabled_ = true;
  TNotifyEvent onTimer_;
};

// Draws Width nested frames, top-left in one colour and bottom-right in
// another, shrinking the rectangle by each.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

class TCustomPanel : public TCustomControl {
  DECLARE_CLASS(TCustomPanel, TCustomControl)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment v);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  bool FullRepaint = true;
  bool Locked = false;

 protected:
  void CreateParams(TCreateParams& params) override;
  void AdjustClientRect(RECT& r) override;
  void Paint() override;

 private:
  TAlignment alignment_ = taCenter;
  TVerticalAlignment verticalAlignment_ = taVerticalCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  // The width of each bevel in pixels; it is also taken off the client area once per bevel.
  int bevelWidth_ = 1;
  // bsSingle adds a border in CreateParams, and changing this value recreates the window.
  TBorderStyle borderStyle_ = bsNone;
};

class TPanel : public TCustomPanel {
  DECLARE_CLASS(TPanel, TCustomPanel)
};

// Shows a picture, stretched to its bounds when asked.
class TImage : public TGraphicControl {
  DECLARE_CLASS(TImage, TGraphicControl)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  TPicture* Picture() const { return picture_; }
  // Assigns p into the picture the image owns instead of replacing it; picture_ is freed in
  // Destroy.
  void SetPicture(TPicture* p) { picture_->Assign(p); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);

 protected:
  void Paint() override;

 private:
  void PictureChanged(TObject*);
  // Created in Create, with its OnChange tied to PictureChanged.
  TPicture* picture_ = nullptr;
  bool stretch_ = false;
  bool center_ = false;
};

// Resizes the control it follows in the alignment by dragging.
class TSplitter : public TGraphicControl {
  DECLARE_CLASS(TSplitter, TGraphicControl)
 public:
  void Create(TComponent* owner) override;
  int MinSize() const { return minSize_; }
  // The smallest width or height a drag may give the neighbour.
  void SetMinSize(int v) { minSize_ = v; }
  TResizeStyle ResizeStyle() const { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle v) { resizeStyle_ = v; }
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TControl* FindResizedControl() const;
  // Left and right splitters resize widths; top and bottom ones resize heights.
  bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
  // The neighbour being dragged, non-null only from a left press that found one until release.
  TControl* resized_ = nullptr;
  // Screen coordinates of the press.
  POINT downAt_{};
  // The neighbour's width or height at the press.
  int startSize_ = 0;
  int minSize_ = 30;
  TResizeStyle resizeStyle_ = rsPattern;
};

void InitializeExtCtrls();
