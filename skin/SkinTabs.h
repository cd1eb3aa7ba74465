// Tab skinners: the tab strip and page frame of tab controls and page
// controls drawn from the skin's "Tabs" element (on any side, with close
// boxes on request), button-style page controls drawn from "Buttons",
// tab sets, and page controls of other libraries that take their tab
// pictures through published properties.
//
// Creation (the classification):
//   auto* s = New<TSkinTab>(control);
//   s->SetSubclassOption(kTabPaintGraphicChildren);   // a tab control that is not a page control
//   s->AttachToControl(windowSkinner, skinData, false, canvas);
//   New<TSkinTab>(windowSkinner)->AttachToHandle(window, skinData, windowSkinner, canvas);
//   auto* a = New<TSkinAdvPage>(control); a->SetKind(kAdvPageBuildTabs); a->AttachToControl(...);
#pragma once

#include <vector>

#include "SkinControl.h"

class TSkinUpDown;

// Sent to the skinned window before a close box frees a page (wParam =
// the tab control's window, lParam = the tab index); non-zero keeps it.
constexpr UINT SKM_CLOSETABPAGE = 0x3507;
// A page control with this Tag and tabs at the top gets close boxes.
constexpr int kTabCloseBoxTag = 7777;
// Subclass option of TSkinTab: the control's graphic children are
// painted after the frame.
constexpr int kTabPaintGraphicChildren = 2;
// Kind of TSkinAdvPage that hands tab pictures to its control.
constexpr int kAdvPageBuildTabs = 4;

// Where the tabs are.
constexpr int kTabsTop = 0, kTabsBottom = 1, kTabsLeft = 2, kTabsRight = 3;

// The side of the tabs from a tab control's window style.
int TabOrientationOfStyle(DWORD style);

// Base of the tab skinners: keeps the up-down skinner of a scroller it
// made, forgetting it when it goes.
class TSkinTabBase : public TSkinControl {
  DECLARE_CLASS(TSkinTabBase, TSkinControl)
 public:
  TSkinUpDown* ScrollerSkinner() const { return scroller_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  // A skinner for the up-down window, once.
  void SkinScroller(HWND upDown, bool horizontal);

  TSkinUpDown* scroller_ = nullptr;
};

class TSkinTab : public TSkinTabBase {
  DECLARE_CLASS(TSkinTab, TSkinTabBase)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void AttachToHandle(HWND window, TSkinData* skinData, TSkinForm* windowSkinner, TCanvas* canvas) override;
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void SkinChanged() override;

  // The tab and pane pictures turned for the side of the tabs.
  void PrepareImages();
  // Skins the tab scroller once; true when it is showing.
  bool FindScroller();
  // A click on a close box asks the skinned window and frees the page it
  // allows; true when a close box was hit.
  bool HitCloseBox(const TMessage& m);

  int Orientation() const { return orientation_; }
  bool CloseBoxMode() const { return closeBoxMode_; }
  // One per tab, in client coordinates, rebuilt at every paint.
  const std::vector<TRect>& CloseBoxes() const { return closeBoxes_; }

 private:
  void FinishAttach();
  // The strip of tabs drawn into the work bitmap (unturned).
  void DrawStrip(const TRect& rect, const TRect& page, const TRect& strip);
  void DrawCloseBox(TCanvas* canvas, const TRect& tab, int index, const TRect& strip);

  std::vector<TRect> closeBoxes_;
  int orientation_ = kTabsTop;
  bool unicodeTabs_ = false;
  bool closeBoxMode_ = false;
  TOwn<TBitmap> tabImage_ = Make<TBitmap>();
  TOwn<TBitmap> paneImage_ = Make<TBitmap>();
  TOwn<TBitmap> work_ = Make<TBitmap>();
};

// A page control whose tabs are buttons.
class TSkinTabBtn : public TSkinControl {
  DECLARE_CLASS(TSkinTabBtn, TSkinControl)
 public:
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
};

// A tab set: a strip of tabs without pages, read from its published
// properties "Tabs", "FirstIndex", "StartMargin", "EndMargin",
// "TabIndex" and "Font"; its first owned component, when windowed, is
// its scroller.
class TSkinTab31 : public TSkinTabBase {
  DECLARE_CLASS(TSkinTab31, TSkinTabBase)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  bool BeforeMessage(TMessage& m) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void SkinChanged() override;

  // The tabs drawn at the last paint, by index.
  const std::vector<std::pair<int, TRect>>& DrawnTabs() const { return drawnTabs_; }

 private:
  void PrepareImage();
  TWinControl* ScrollerControl() const;

  TOwn<TBitmap> tabImage_ = Make<TBitmap>();
  std::vector<std::pair<int, TRect>> drawnTabs_;
};

// A page control of another library: the "Tabs" pictures go to its
// published bitmaps "TabBackGround" and "TabBackGroundActive".
class TSkinAdvPage : public TSkinTabBase {
  DECLARE_CLASS(TSkinAdvPage, TSkinTabBase)
 public:
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  void PaintSkin(HDC dc, const TRect& rect) override;
  void SkinChanged() override;
  void Detach() override;

  int Kind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  void BuildTabImages();

 private:
  int kind_ = 0;
};
