// Skinned scroll bars. A replacement bar (TWScrollbar) is a small window
// laid exactly over a real scroll bar: it paints the bar from the skin
// and hands every click to the real bar, so scrolling, auto-repeat and
// thumb tracking stay the system's. The skinners below give scrolling
// controls such bars and a flat border, a list view its header, and a
// combo box's drop-down list a bar painted in its own frame.
//
// Creation (the classification and the combo-box skinner):
//   auto* s = New<TSkinScrollbar>(control);   // or TSkinListView
//   s->SetSubclassOption(1);                   // only for a control that keeps its own border
//   s->AttachScrollbars(control, skinData, windowSkinner, canvas);
//
//   auto* c = New<TSkinScControl>(scrollBarControl);
//   c->AttachToScrollBar(scrollBarControl, skinData, windowSkinner, canvas);
//
//   New<TSkinScrollbarH>(owner)->AttachToHandle(window, skinData, windowSkinner, canvas);
//   New<TComboxScrollBar>(owner)->AttachToHandle(dropDownList, skinData, windowSkinner, canvas);
//   New<TSkinHeader>(owner)->AttachToHandle(header, skinData, windowSkinner, canvas);
#pragma once

#include <vector>

#include "ExtCtrls.h"
#include "SkinControl.h"

// Parts of a bar, named by the scroll request that a click on them makes.
constexpr int kBarNoPart = -1;
constexpr int kBarFirstArrow = SB_LINEUP;
constexpr int kBarSecondArrow = SB_LINEDOWN;
constexpr int kBarTrackBefore = SB_PAGEUP;
constexpr int kBarTrackAfter = SB_PAGEDOWN;
constexpr int kBarThumb = SB_THUMBTRACK;

// What a replacement bar lies over.
constexpr int kBarWindowHorizontal = 0;  // the horizontal bar of a window
constexpr int kBarWindowVertical = 1;    // the vertical bar of a window
constexpr int kBarControl = 2;           // a scroll-bar control

struct TBarThumb {
  int start = 0;
  int end = 0;
};
// The thumb of a scroll-bar control Length pixels long with arrows of
// Arrow pixels, from its scroll information (range, page, position).
TBarThumb ControlBarThumb(int length, int arrow, const SCROLLINFO& info);
// The position a drag of a drop-down list's thumb asks for: the thumb N
// pixels below the first arrow, on a track of Track pixels with a thumb
// of Thumb pixels.
int ListThumbDragPosition(int n, int track, int thumb, const SCROLLINFO& info);

// One bar as the painter sees it.
struct TBarLook {
  bool vertical = false;
  bool enabled = true;
  int arrow = 0;
  int thumbStart = 0;
  int thumbEnd = 0;
  int hotPart = kBarNoPart;
  bool pressed = false;
  bool operator==(const TBarLook&) const = default;
};

class TWScrollbar : public TCustomPanel {
  DECLARE_CLASS(TWScrollbar, TCustomPanel)
 public:
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

  // Lays the bar over a bar of the control (Kind as above; for a
  // scroll-bar control the orientation comes from its "Kind").
  void AttachToControl(TSkinControl* skinner, TWinControl* control, int kind);
  // The same for a raw window.
  void AttachToWindow(TSkinControl* skinner, HWND window, int kind);
  void HideBar();
  // Follows the real bar: its place and size, or hidden when it is gone.
  void Reposition();
  // The part under a point of the bar (kBar* part codes).
  int HitTest(TPoint point) const;

  int Kind() const { return kind_; }
  bool Vertical() const { return vertical_; }
  bool Shown() const { return shown_; }
  bool Pressed() const { return pressed_; }
  // The real bar in the target's client coordinates.
  const TRect& BarRect() const { return barRect_; }
  int HotPart() const { return hotPart_; }
  // The skinners light the part that the system is scrolling with.
  void SetHotPart(int part) { hotPart_ = part; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;

 private:
  void Attach(TSkinControl* skinner, HWND window, int kind);
  bool ReadBar(SCROLLBARINFO& info);
  void MouseMoved(const TMessage& m);
  // Returns only when the system has tracked the click to its release.
  void ButtonDown(const TMessage& m, const TFreeWatch& watch);
  void ButtonUp(const TMessage& m);
  // The message's point for the real bar: screen coordinates for a
  // window's bar, the control's own client coordinates otherwise.
  LPARAM TargetPoint(const TMessage& m) const;

  int length_ = 0;
  int thumbStart_ = 0;
  int thumbEnd_ = 0;
  TPoint dragOrigin_{};
  int dragThumbStart_ = 0;
  bool pressed_ = false;
  bool vertical_ = false;
  int hotPart_ = kBarNoPart;
  int arrowSize_ = 0;
  HWND target_ = nullptr;
  TWinControl* targetControl_ = nullptr;
  TSkinControl* skinner_ = nullptr;
  int kind_ = kBarWindowHorizontal;
  TRect barRect_{};
  bool shown_ = false;
  // The bar as last composed, and from what.
  struct TComposedFrom {
    const TSkinData* skin = nullptr;
    unsigned generation = 0;
    COLORREF face = 0;
    int width = 0;
    int height = 0;
    TBarLook look;
    bool operator==(const TComposedFrom&) const = default;
  };
  TOwn<TBitmap> composed_;
  TComposedFrom composedFrom_;
};

// Both system bars of a class-library control covered by replacement
// bars, and a flat border (unless the subclass option is 1).
class TSkinScrollbar : public TSkinControl {
  DECLARE_CLASS(TSkinScrollbar, TSkinControl)
 public:
  void Destroy() override;
  virtual void AttachScrollbars(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner,
                                TCanvas* canvas);
  bool BeforeMessage(TMessage& m) override;
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void SkinChanged() override;
  void Detach() override;

  TWScrollbar* HorizontalBar() const { return horizontal_; }
  TWScrollbar* VerticalBar() const { return vertical_; }
  bool HasBorder() const { return border_; }

 private:
  void PaintBorder(HDC dc) const;
  void RecolourFixed();
  void FreeBars();

  TWScrollbar* horizontal_ = nullptr;  // owned
  TWScrollbar* vertical_ = nullptr;    // owned
  bool border_ = false;
};

// A list view's bars and, when it has one, its header.
class TSkinListView : public TSkinScrollbar {
  DECLARE_CLASS(TSkinListView, TSkinScrollbar)
 public:
  void AttachScrollbars(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner,
                        TCanvas* canvas) override;
};

// A header control painted from "Headerbar"; the section under the
// mouse is hot.
class TSkinHeader : public TSkinControl {
  DECLARE_CLASS(TSkinHeader, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  int HotSection() const { return hotSection_; }

 private:
  void PaintSection(TBitmap* target, TCustomImageList* images, int index, const TRect& section);

  std::vector<TRect> hitRects_;
  int hotSection_ = -1;
};

// Both bars of a raw window (the list of a simple combo box).
class TSkinScrollbarH : public TSkinControl {
  DECLARE_CLASS(TSkinScrollbarH, TSkinControl)
 public:
  void Destroy() override;
  void AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) override;
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void Detach() override;

  TWScrollbar* HorizontalBar() const { return horizontal_; }
  TWScrollbar* VerticalBar() const { return vertical_; }

 private:
  void FreeBars();

  TWScrollbar* horizontal_ = nullptr;  // owned
  TWScrollbar* vertical_ = nullptr;    // owned
};

// The vertical bar of a combo box's drop-down list, painted in the
// list's own frame; its thumb is dragged here.
class TComboxScrollBar : public TSkinControl {
  DECLARE_CLASS(TComboxScrollBar, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;

 private:
  // True when the click was on the thumb and the drag ran, also when what
  // ran meanwhile freed this skinner (the caller then touches nothing of it).
  bool DragThumb(const TMessage& m);

  int arrowSize_ = GetSystemMetrics(SM_CXHSCROLL);
};

// A scroll-bar control covered by one replacement bar.
class TSkinScControl : public TSkinControl {
  DECLARE_CLASS(TSkinScControl, TSkinControl)
 public:
  void Destroy() override;
  void AttachToScrollBar(TWinControl* control, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas);
  void AfterMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void Detach() override;

  TWScrollbar* Bar() const { return bar_; }

 private:
  TWScrollbar* bar_ = nullptr;  // owned
};
