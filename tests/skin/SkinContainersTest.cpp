// Container skinners: panels recoloured and given back their colour,
// group boxes with the rounded ButtonShadow frame and the caption over
// it, tab sheets filled with their labels on top, raw dialog-like
// windows and size boxes in the face colour, and status bars drawn from
// "StatusBarEdges" with the size grip.
#include <gtest/gtest.h>

#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "SkinContainers.h"
#include "SkinControlSupport.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

// The three bevels select frames of the skin's "StatusBarEdges" strip: in
// StatusBarPanelsFromTheSkin a lowered panel shows frame 1, a raised one frame 2 and one with no
// bevel frame 3.
DECLARE_ENUM(TStatusProbeBevel, pbNone, pbLowered, pbRaised)
DECLARE_ENUM(TStatusProbeStyle, psText, psOwnerDraw)

// A panel of the test status bar, as the skinner reads it.
class TStatusProbePanel : public TCollectionItem {
  DECLARE_CLASS(TStatusProbePanel, TCollectionItem)
 public:
  AnsiString Text;
  TStatusProbeBevel Bevel = pbLowered;
  TAlignment Alignment = taLeftJustify;
  TStatusProbeStyle Style = psText;
  TBiDiMode BiDiMode = bdLeftToRight;
};
BEGIN_PUBLISHED(TStatusProbePanel)
  PUBLISH(Text, &TStatusProbePanel::Text, &TStatusProbePanel::Text)
  PUBLISH(Bevel, &TStatusProbePanel::Bevel, &TStatusProbePanel::Bevel)
  PUBLISH(Alignment, &TStatusProbePanel::Alignment, &TStatusProbePanel::Alignment)
  PUBLISH(Style, &TStatusProbePanel::Style, &TStatusProbePanel::Style)
  PUBLISH(BiDiMode, &TStatusProbePanel::BiDiMode, &TStatusProbePanel::BiDiMode)
END_PUBLISHED

// The system's status bar with published panels, laid out at the given
// right edges.
class TStatusProbeBar : public TWinControl {
  DECLARE_CLASS(TStatusProbeBar, TWinControl)
 public:
  // The collection is made with this item class, so every Panels()->Add() returns a
  // TStatusProbePanel, which the static_casts in the tests rely on.
  void Create(TComponent* owner) override {
    TWinControl::Create(owner);
    panels_ = New<TCollection>(TStatusProbePanel::StaticClass());
  }
  // The collection is freed before the base class is torn down, and FreeAndNil leaves panels_ null
  // afterwards.
  void Destroy() override {
    FreeAndNil(panels_);
    TWinControl::Destroy();
  }
  TCollection* Panels() const { return panels_; }
  // Set SimplePanel and SimpleText at any time; the skinner reads them when it paints, as the
  // simple-mode check shows after a plain redraw.
  bool SimplePanel = false;
  AnsiString SimpleText;
  // SizeGrip is read only in CreateParams, so set it before the window exists; the test sets it
  // before SetParent.
  bool SizeGrip = false;
  // Right edges of the parts, sent to the window only in CreateWnd; set them before the window
  // exists, because later changes do not reach the control.
  std::vector<int> Edges;
  TSkinDrawPanelEvent OnDrawPanel;

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    CreateSubClass(params, STATUSCLASSNAMEA);
    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the status control at the bounds it is given instead
    // of docking it to the parent's bottom at its default height; the pixel checks depend on the
    // bar lying at 0..360 by 24.
    params.Style |= CCS_NORESIZE | CCS_NOPARENTALIGN | (SizeGrip ? SBARS_SIZEGRIP : 0);
  }
  void CreateWnd() override {
    TWinControl::CreateWnd();
    // The part count is the number of edges. For {80, 160, 200} there are three parts, and the
    // control stretches the last one to the bar's right edge.
    SendMessageA(WindowHandle(), SB_SETPARTS, Edges.size(), reinterpret_cast<LPARAM>(Edges.data()));
  }

 private:
  TCollection* panels_ = nullptr;
};
BEGIN_PUBLISHED(TStatusProbeBar)
  b.template Property<&TStatusProbeBar::Panels>("Panels");
  PUBLISH(SimplePanel, &TStatusProbeBar::SimplePanel, &TStatusProbeBar::SimplePanel)
  PUBLISH(SimpleText, &TStatusProbeBar::SimpleText, &TStatusProbeBar::SimpleText)
  PUBLISH(OnDrawPanel, &TStatusProbeBar::OnDrawPanel, &TStatusProbeBar::OnDrawPanel)
END_PUBLISHED

namespace {

class SkinContainersTest : public SkinControlFixture {
 protected:
  // Rgb turns a TColor into the same 0xRRGGBB form as Image pixels, where red reads 0xFF0000.
  static std::uint32_t Face() { return Rgb(Skin()->ColorButtonFace); }
  static std::uint32_t Shadow() { return Rgb(Skin()->ColorButtonShadow); }
  // The first row of the column that shows the colour, or -1.
  static int FirstRowOf(const Image& image, int x, std::uint32_t color) {
    for (int y = 0; y < image.height; ++y)
      if (image.At(x, y) == color) return y;
    return -1;
  }
  // Counts over the half-open range [from, to).
  static int CountInRow(const Image& image, int y, int from, int to, std::uint32_t color) {
    int n = 0;
    for (int x = from; x < to; ++x) n += image.At(x, y) == color;
    return n;
  }
  // With AutoSize off and Transparent false, the label fills its whole 40 by 16 rectangle with
  // red. The point (left + 37, top + 14) lies inside it, so red there proves the label was painted
  // over the container's fill.
  TLabel* RedLabel(TWinControl* parent, int left, int top) {
    TLabel* label = New<TLabel>(form_.get());
    label->SetParent(parent);
    label->SetAutoSize(false);
    label->SetTransparent(false);
    label->SetColor(clRed);
    label->SetBounds(left, top, 40, 16);
    label->SetCaption("label");
    return label;
  }
};

// Records each OnDrawPanel call with the panel and the rectangle offered for drawing.
struct TPanelDrawRecorder : TObject {
  std::vector<std::pair<TCollectionItem*, TRect>> calls;
  void Draw(TObject*, TCollectionItem* panel, const TRect& rect) { calls.emplace_back(panel, rect); }
};

}  // namespace

TEST_F(SkinContainersTest, PanelRecolouredWhileSkinned) {
  TPanel* panel = New<TPanel>(form_.get());
  panel->SetParent(form_.get());
  panel->SetBounds(10, 10, 120, 60);
  panel->SetColor(clTeal);
  auto* box = Attach<TSkinBox>(panel, true);
  EXPECT_EQ(panel->Color(), Skin()->ColorButtonFace);
  // Nothing of the panel's message stream is taken over.
  EXPECT_EQ(SendMessageA(panel->Handle(), SKM_ISSKINNED, 0, 0), 0);
  EXPECT_EQ(ClientPixel(panel->Handle(), 60, 30), Face());

  // Detaching gives the panel back the colour it had before it was attached.
  box->Detach();
  EXPECT_EQ(panel->Color(), clTeal);
  EXPECT_EQ(box->StateCode(), kControlDetached);
}

TEST_F(SkinContainersTest, GroupBoxFrameAndCaptionOverIt) {
  TGroupBox* group = New<TGroupBox>(form_.get());
  group->SetParent(form_.get());
  group->SetBounds(10, 10, 200, 120);
  group->SetCaption("Options");
  RedLabel(group, 20, 40);
  auto* skinner = Attach<TSkinGroupBox>(group);
  // For a group box with a control object the skinner paints everything. The raw window below
  // reports FullPaint false.
  EXPECT_TRUE(skinner->FullPaint());

  const Image image = WindowPixels(group->Handle());
  const int line = FirstRowOf(image, 180, Shadow());
  ASSERT_GT(line, 0);
  // The frame line sits partway down the caption's height: below the top edge but above row 12.
  ASSERT_LT(line, 12);
  EXPECT_EQ(image.At(1, 60), Shadow());
  EXPECT_EQ(image.At(198, 60), Shadow());
  EXPECT_EQ(image.At(100, 118), Shadow());
  EXPECT_EQ(image.At(100, 60), Face());
  // The caption, opaque, interrupts the line from x = 8.
  EXPECT_EQ(CountInRow(image, line, 8, 30, Shadow()), 0);
  // Left of the caption the line is still drawn.
  EXPECT_EQ(image.At(4, line), Shadow());
  // Its graphic children are painted on top.
  EXPECT_EQ(image.At(20 + 37, 40 + 14), 0xFF0000u);
}

TEST_F(SkinContainersTest, RightToLeftRawGroupBoxCaptionEndsEightPixelsIn) {
  // WS_EX_RIGHT right-aligns the caption, so the gap in the frame line moves to its right end. The
  // gap runs over 172..192, and the line shows again at x = 195.
  const HWND group = CreateWindowExW(WS_EX_RIGHT, L"BUTTON", L"Options", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10,
                                     200, 120, form_->Handle(), nullptr, nullptr, nullptr);
  // Gives the raw window the font its caption is measured and drawn with.
  SendMessageW(group, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  auto* skinner = AttachRaw<TSkinGroupBox>(group);
  EXPECT_FALSE(skinner->FullPaint());
  RedrawWindow(group, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

  const Image image = WindowPixels(group);
  const int line = FirstRowOf(image, 20, Shadow());
  ASSERT_GT(line, 0);
  EXPECT_EQ(image.At(1, 60), Shadow());
  EXPECT_EQ(CountInRow(image, line, 200 - 8 - 20, 200 - 8, Shadow()), 0);
  EXPECT_EQ(image.At(200 - 5, line), Shadow());
}

TEST_F(SkinContainersTest, TabSheetFilledWithItsLabelsOnTop) {
  InitCommonControl(ICC_TAB_CLASSES);
  TPageControl* pages = New<TPageControl>(form_.get());
  pages->SetParent(form_.get());
  pages->SetBounds(10, 10, 300, 200);
  TTabSheet* sheet = New<TTabSheet>(form_.get());
  sheet->SetPageControl(pages);
  sheet->SetCaption("Page");
  RedLabel(sheet, 10, 10);
  pages->SetActivePage(sheet);
  PumpSkinned();
  Attach<TSkinTabSheet>(sheet);
  RedrawWindow(sheet->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

  EXPECT_EQ(ClientPixel(sheet->Handle(), 150, 100), Face());
  EXPECT_EQ(ClientPixel(sheet->Handle(), 10 + 37, 10 + 14), 0xFF0000u);
}

TEST_F(SkinContainersTest, RawDialogChildAndSizeBoxInTheFaceColour) {
  const HWND dialog = CreateWindowExW(0, L"#32770", L"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, form_->Handle(),
                                      nullptr, nullptr, nullptr);
  const HWND text = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | WS_VISIBLE, 10, 10, 120, 30, dialog, nullptr,
                                    nullptr, nullptr);
  const HWND sizer = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 240, 150, 20, 20,
                                     form_->Handle(), nullptr, nullptr, nullptr);
  AttachRaw<TSkinBoxH>(dialog);
  AttachRaw<TSkinSizer>(sizer);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RedrawWindow(sizer, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

  EXPECT_EQ(ClientPixel(dialog, 180, 80), Face());
  // The static inside the dialog-like window is painted in the face colour too, since the redraw
  // reaches all children.
  EXPECT_EQ(ClientPixel(text, 100, 20), Face());
  EXPECT_EQ(ClientPixel(sizer, 10, 10), Face());
  EXPECT_EQ(ClientPixel(sizer, 18, 18), Face());
}

TEST_F(SkinContainersTest, StatusBarPanelsFromTheSkin) {
  InitCommonControl(ICC_BAR_CLASSES);
  TPanelDrawRecorder recorder;
  auto* bar = New<TStatusProbeBar>(form_.get());
  bar->SizeGrip = true;
  bar->Edges = {80, 160, 200};
  bar->SetBounds(0, 200, 360, 24);
  bar->SetParent(form_.get());
  for (TStatusProbeBevel bevel : {pbLowered, pbRaised, pbNone}) {
    auto* panel = static_cast<TStatusProbePanel*>(bar->Panels()->Add());
    panel->Bevel = bevel;
  }
  static_cast<TStatusProbePanel*>(bar->Panels()->Items(0))->Text = "Ready";
  bar->OnDrawPanel = MakeEvent<&TPanelDrawRecorder::Draw>(&recorder);
  Attach<TSkinStatusBar>(bar);
  // Drops the calls made while attaching, so only the explicit redraw below is counted.
  recorder.calls.clear();
  RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

  TBitmap* edges = Skin()->SkinStatusBarEdges->Bitmap.get();
  TBitmap* extra = Skin()->SkinExtraImages->Bitmap.get();
  const Image image = WindowPixels(bar->Handle());
  const int bottom = 24 - 4;  // inside the edges' centre part, below the text
  EXPECT_EQ(image.At(70, bottom), StripCentre(edges, 1, 3));
  EXPECT_EQ(image.At(120, bottom), StripCentre(edges, 2, 3));
  // The last panel has no bevel and reaches the bar's right edge.
  EXPECT_EQ(image.At(250, bottom), StripCentre(edges, 3, 3));
  // The size grip: frame 5 of the extra images at the bottom right.
  const int grip = extra->Width() / Skin()->SkinExtraImages->FrameCount;
  EXPECT_EQ(image.At(360 - 1 - grip + grip / 2, 24 - 1 - extra->Height() / 2), StripCentre(extra, 5, 5));

  // Every panel with a rectangle is offered for drawing, 2 pixels in.
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0].first, bar->Panels()->Items(0));
  // The first part starts at 0, so its rectangle starts at 2.
  EXPECT_EQ(recorder.calls[0].second.left, 2);
  // The last part ends at the bar's right edge, 360, not at the edge 200 given for it, so its
  // rectangle ends at 358.
  EXPECT_EQ(recorder.calls[2].second.right, 360 - 2);

  // Simple mode: one lowered panel over the whole bar.
  bar->SimplePanel = true;
  // With SimplePanel on, x = 250, which lay in the panel with no bevel, also shows frame 1: the
  // lowered frame now covers the whole bar.
  RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const Image simple = WindowPixels(bar->Handle());
  EXPECT_EQ(simple.At(120, bottom), StripCentre(edges, 1, 3));
  EXPECT_EQ(simple.At(250, bottom), StripCentre(edges, 1, 3));
}
