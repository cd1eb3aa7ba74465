// Check box and radio button skinners: the frame of the check and radio
// strips for each state, the box at the right for left-text controls,
// the caption of right-to-left controls, the transparent tag, raw system
// check and radio windows painted over, and the glyph strips handed to
// self-painting check controls.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "SkinButtons.h"
#include "SkinCheckBox.h"
#include "SkinControlSupport.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

// A check control of another library: it paints itself from the glyph
// strip in its published properties.
class TGlyphCheckProbe : public TCustomControl {
  // Its glyphs_ bitmap lives from Create to Destroy; SetCustomGlyphs writes into that bitmap
  // through Assign, so CustomGlyphs keeps handing out the same object.
  DECLARE_CLASS(TGlyphCheckProbe, TCustomControl)
 public:
  void Create(TComponent* owner) override {
    TCustomControl::Create(owner);
    glyphs_ = New<TBitmap>();
  }
  void Destroy() override {
    FreeAndNil(glyphs_);
    TCustomControl::Destroy();
  }
  TBitmap* CustomGlyphs() const { return glyphs_; }
  void SetCustomGlyphs(TBitmap* value) { glyphs_->Assign(value); }
  bool UseCustomGlyphs() const { return use_; }
  // switches counts every write, even one that repeats the old value, so the test can check how
  // many times the skinner set the flag.
  void SetUseCustomGlyphs(bool value) {
    use_ = value;
    ++switches;
  }
  TColor TransparentColor = clNone;
  int switches = 0;

 private:
  TBitmap* glyphs_ = nullptr;
  bool use_ = false;
};
// TransparentColor publishes the field itself for both reading and writing.
BEGIN_PUBLISHED(TGlyphCheckProbe)
  PUBLISH(CustomGlyphs, &TGlyphCheckProbe::CustomGlyphs, &TGlyphCheckProbe::SetCustomGlyphs)
  PUBLISH(UseCustomGlyphs, &TGlyphCheckProbe::UseCustomGlyphs, &TGlyphCheckProbe::SetUseCustomGlyphs)
  PUBLISH(TransparentColor, &TGlyphCheckProbe::TransparentColor, &TGlyphCheckProbe::TransparentColor)
END_PUBLISHED

// The "Properties" object of a check control that holds its glyph there.
class TGlyphPropertiesProbe : public TPersistent {
  // The bitmap it holds lives from Create to Destroy; SetGlyph assigns into it.
  DECLARE_CLASS(TGlyphPropertiesProbe, TPersistent)
 public:
  void Create() { glyph_ = New<TBitmap>(); }
  void Destroy() override { FreeAndNil(glyph_); }
  TBitmap* Glyph() const { return glyph_; }
  void SetGlyph(TBitmap* value) { glyph_->Assign(value); }

 private:
  TBitmap* glyph_ = nullptr;
};
BEGIN_PUBLISHED(TGlyphPropertiesProbe)
  PUBLISH(Glyph, &TGlyphPropertiesProbe::Glyph, &TGlyphPropertiesProbe::SetGlyph)
END_PUBLISHED

class TPropertiesCheckProbe : public TCustomControl {
  DECLARE_CLASS(TPropertiesCheckProbe, TCustomControl)
 public:
  void Create(TComponent* owner) override {
    TCustomControl::Create(owner);
    properties_ = New<TGlyphPropertiesProbe>();
  }
  void Destroy() override {
    FreeAndNil(properties_);
    TCustomControl::Destroy();
  }
  TGlyphPropertiesProbe* Properties() const { return properties_; }

 private:
  TGlyphPropertiesProbe* properties_ = nullptr;
};
// Published read-only, so the skinner reaches the glyph only as Properties.Glyph.
BEGIN_PUBLISHED(TPropertiesCheckProbe)
  b.template Property<&TPropertiesCheckProbe::Properties>("Properties");
END_PUBLISHED

namespace {

class SkinCheckBoxTest : public SkinControlFixture {
 protected:
  // The parent is given (form or panel) but the owner is always the form; 150 x 21 matches
  // LeftBox's 21-pixel row and the 150-pixel widths used in the tests.
  TCheckBox* MakeCheckBox(TWinControl* parent, int left, int top) {
    TCheckBox* box = New<TCheckBox>(form_.get());
    box->SetParent(parent);
    box->SetBounds(left, top, 150, 21);
    box->SetCaption("Confirm");
    return box;
  }
  static TBitmap* CheckStrip() { return Skin()->SkinButtons->CheckBitmap.get(); }
  static TBitmap* RadioStrip() { return Skin()->SkinButtons->RadioBitmap.get(); }
  // The centre of the 13 x 13 box at the left of a 21-pixel-high control.
  static std::uint32_t LeftBox(HWND window) { return ClientPixel(window, 6, 4 + 6); }
  // The columns of the row band where something other than Face is drawn.
  static std::pair<int, int> InkColumns(HWND window, int from, int to, std::uint32_t face) {
    // Scans columns from..to-1 and rows 2..height-3, skipping two rows at the top and bottom, and
    // returns the first and last columns holding any pixel other than face, or (-1, -1) when there
    // are none. Example: text drawn over columns 30..60 gives (30, 60).
    const Image image = WindowPixels(window);
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
      for (int y = 2; y < image.height - 2; ++y)
        if (image.At(x, y) != face) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

}  // namespace

// With a 12-frame strip, unchecked is 1 and checked 5, disabled gives 4 and 8, and indeterminate
// gives 9, or 12 when disabled. With 4 frames, these fold onto frames 1 to 4, and the
// indeterminate rows fall to 4.
TEST(SkinCheckFrames, FrameByStateAndStripSize) {
  struct TCase {
    int basic;
    bool indeterminate, disabled;
    int count, frame;
  };
  const TCase cases[] = {
      {1, false, false, 12, 1}, {2, false, false, 12, 5}, {1, false, true, 12, 4}, {2, false, true, 12, 8},
      {1, true, false, 12, 9},  {1, true, true, 12, 12},  {1, false, false, 4, 1}, {2, false, false, 4, 2},
      {1, false, true, 4, 3},   {2, false, true, 4, 4},   {1, true, false, 4, 4},  {1, true, true, 4, 4},
      // A grayed state read from the control never leaves the strip.
      {4, false, true, 4, 4},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CheckFrameFor(c.basic, c.indeterminate, c.disabled, c.count), c.frame) << &c - cases;

  struct TRadioCase {
    int basic, count, frame;
  };
  // In the 8-frame radio strip, the states give frames 1, 5, 4 and 8; a 4-frame strip gives 2 and
  // 4.
  const TRadioCase radios[] = {{1, 8, 1}, {2, 8, 5}, {3, 8, 4}, {4, 8, 8}, {2, 4, 2}, {4, 4, 4}};
  for (const TRadioCase& c : radios) EXPECT_EQ(RadioFrameFor(c.basic, c.count), c.frame) << &c - radios;
}

TEST_F(SkinCheckBoxTest, LibraryCheckBoxShowsEveryState) {
  // Precondition: the frame numbers below assume a 12-frame check strip.
  ASSERT_EQ(Skin()->SkinButtons->CheckButtonFrame, 12);
  TCheckBox* box = MakeCheckBox(form_.get(), 20, 20);
  box->SetAllowGrayed(true);
  const HWND window = box->Handle();
  auto* skinner = Attach<TSkinCheckBox>(box);
  EXPECT_TRUE(skinner->FullPaint());
  // (148, 1) is the control's top-right corner, away from box and caption; the face colour there
  // shows the skinner paints the whole control.
  EXPECT_EQ(ClientPixel(window, 148, 1), Rgb(Skin()->ColorButtonFace));

  struct TStep {
    TCheckBoxState state;
    bool enabled;
    int frame;
  };
  // State is set before enabled in each step, and each step is pumped, so every row reads a
  // freshly painted box.
  const TStep steps[] = {{cbUnchecked, true, 1}, {cbChecked, true, 5}, {cbChecked, false, 8},
                         {cbUnchecked, false, 4}, {cbGrayed, true, 9}, {cbGrayed, false, 12}};
  for (const TStep& s : steps) {
    box->SetState(s.state);
    box->SetEnabled(s.enabled);
    PumpSkinned();
    EXPECT_EQ(LeftBox(window), StripCentre(CheckStrip(), s.frame, 12)) << &s - steps;
  }

  // A click toggles it through the control's own handling.
  box->SetEnabled(true);
  box->SetAllowGrayed(false);
  box->SetState(cbUnchecked);
  PumpSkinned();
  // (6, 10) is the box itself, inside the 13-pixel box at the left.
  const POINT at = ScreenPointOf(window, 6, 10);
  MouseClickAt(at.x, at.y);
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(LeftBox(window), StripCentre(CheckStrip(), 5, 12));
  MouseMoveTo(1000, 900);
}

TEST_F(SkinCheckBoxTest, LeftTextBoxAtTheRightAndRightToLeftCaption) {
  const std::uint32_t face = Rgb(Skin()->ColorButtonFace);
  TCheckBox* ltr = MakeCheckBox(form_.get(), 20, 20);
  ltr->SetAlignment(taLeftJustify);
  TCheckBox* rtl = MakeCheckBox(form_.get(), 20, 60);
  rtl->SetAlignment(taLeftJustify);
  rtl->SetBiDiMode(bdRightToLeft);
  Attach<TSkinCheckBox>(ltr);
  Attach<TSkinCheckBox>(rtl);
  for (TCheckBox* box : {ltr, rtl}) {
    EXPECT_TRUE(GetWindowLongA(box->Handle(), GWL_STYLE) & BS_LEFTTEXT);
    // With the text on the left, the 13-pixel box ends at the right edge of the 150-pixel control,
    // so its centre is column 150 - 7 = 143.
    EXPECT_EQ(ClientPixel(box->Handle(), 150 - 7, 10), StripCentre(CheckStrip(), 1, 12));
  }
  // The caption starts at the left, or ends two pixels before the box.
  const auto [ltrFirst, ltrLast] = InkColumns(ltr->Handle(), 0, 150 - 13 - 2, face);
  // Scanned only up to column 135, short of the box and the 2-pixel gap before it. The
  // right-to-left caption must end within 8 pixels of that limit and begin past column 40.
  const auto [rtlFirst, rtlLast] = InkColumns(rtl->Handle(), 0, 150 - 13 - 2, face);
  EXPECT_GE(ltrFirst, 0);
  EXPECT_LE(ltrFirst, 3);
  EXPECT_GE(rtlLast, 150 - 13 - 2 - 8);
  EXPECT_GT(rtlFirst, 40);
}

TEST_F(SkinCheckBoxTest, TransparentTagLeavesTheParentBackground) {
  TPanel* panel = New<TPanel>(form_.get());
  panel->SetParent(form_.get());
  panel->SetBounds(10, 10, 300, 100);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clYellow);
  PumpSkinned();
  TCheckBox* plain = MakeCheckBox(panel, 10, 10);
  TCheckBox* see = MakeCheckBox(panel, 10, 50);
  see->SetTag(kTransparentTag);
  Attach<TSkinCheckBox>(plain);
  auto* skinner = Attach<TSkinCheckBox>(see);
  EXPECT_TRUE(skinner->Transparent());
  // Forces an erase and an immediate paint, so the transparent control takes up the parent's
  // yellow before it is read.
  RedrawWindow(see->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(ClientPixel(plain->Handle(), 148, 1), Rgb(Skin()->ColorButtonFace));
  EXPECT_EQ(ClientPixel(see->Handle(), 148, 1), 0xFFFF00u);
  EXPECT_EQ(LeftBox(see->Handle()), StripCentre(CheckStrip(), 1, 12));
}

// BS_AUTO3STATE lets the raw check box reach BST_INDETERMINATE below. FullPaint is false for these
// controls: only the box is painted, over what the system draws.
TEST_F(SkinCheckBoxTest, RawWindowsGetTheBoxPaintedOverTheirOwn) {
  const HWND form = form_->Handle();
  const HWND check = CreateWindowExW(0, L"BUTTON", L"Raw check", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, 20, 20, 150,
                                     21, form, nullptr, nullptr, nullptr);
  const HWND radio = CreateWindowExW(0, L"BUTTON", L"Raw radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 20, 60,
                                     150, 21, form, nullptr, nullptr, nullptr);
  auto* checkSkinner = AttachRaw<TSkinCheckBox>(check);
  auto* radioSkinner = AttachRaw<TSkinRadioButton>(radio);
  EXPECT_FALSE(checkSkinner->FullPaint());
  EXPECT_FALSE(radioSkinner->FullPaint());
  EXPECT_EQ(LeftBox(check), StripCentre(CheckStrip(), 1, 12));
  EXPECT_EQ(LeftBox(radio), StripCentre(RadioStrip(), 1, 8));

  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  PumpSkinned();
  EXPECT_EQ(LeftBox(check), StripCentre(CheckStrip(), 5, 12));
  EXPECT_EQ(LeftBox(radio), StripCentre(RadioStrip(), 5, 8));

  SendMessageW(check, BM_SETCHECK, BST_INDETERMINATE, 0);
  EnableWindow(radio, FALSE);
  PumpSkinned();
  EXPECT_EQ(LeftBox(check), StripCentre(CheckStrip(), 9, 12));
  // A disabled checked radio takes frame 8 of the 8-frame strip, while the indeterminate check
  // takes frame 9 of 12.
  EXPECT_EQ(LeftBox(radio), StripCentre(RadioStrip(), 8, 8));

  // The system's own caption stays: the skinner does not fill the face.
  EXPECT_NE(InkColumns(check, 20, 140, Rgb(Skin()->ColorButtonFace)).first, -1);
}

TEST_F(SkinCheckBoxTest, GlyphStripsForSelfPaintingControls) {
  TBitmap* source = CheckStrip();
  // The width of one frame of the 12-frame check strip; the strips made below use the same width.
  const int fw = source->Width() / 12;
  auto* custom = New<TGlyphCheckProbe>(form_.get());
  custom->SetParent(form_.get());
  custom->SetBounds(20, 20, 100, 20);
  custom->SetColor(clAqua);
  auto* image = New<TSkinObjImage>(custom);
  image->SetKind(kObjImageCheck);
  image->AttachToControl(skinner_, Skin(), true, skinner_->ControlCanvas());
  // Attaching swaps the control's own aqua for the skin's face colour; unskinning must bring aqua
  // back.
  EXPECT_EQ(custom->Color(), Skin()->ColorButtonFace);

  // Nine frames: 0, 3 from the first; 1, 4 from the second; 6, 7 from the
  // third and fourth; 2, 5, 8 stay transparent (the strip has no fifth
  // frame of that meaning with 12 frames).
  TBitmap* glyphs = custom->CustomGlyphs();
  ASSERT_EQ(glyphs->Width(), 9 * fw);
  // A 0 entry marks a frame left in the transparent magenta; the others name the source frame it
  // copies. The pixel read is at column fw / 2, row 6 of frame k + 1.
  const int fromSource[9] = {1, 2, 0, 1, 2, 0, 3, 4, 0};
  for (int k = 0; k < 9; ++k) {
    const std::uint32_t expected = fromSource[k] ? StripCentre(source, fromSource[k], 12) : 0xFF00FFu;
    EXPECT_EQ(FramePixel(glyphs, k + 1, 9, false, fw / 2, 6), expected) << k;
  }
  EXPECT_TRUE(custom->UseCustomGlyphs());
  // The probe counts each write, and attaching writes the flag twice.
  EXPECT_EQ(custom->switches, 2);
  EXPECT_EQ(custom->TransparentColor, clFuchsia);

  auto* holder = New<TPropertiesCheckProbe>(form_.get());
  holder->SetParent(form_.get());
  holder->SetBounds(20, 60, 100, 20);
  auto* propertiesImage = New<TSkinObjImage>(holder);
  propertiesImage->SetKind(kObjImageProperties);
  propertiesImage->AttachToControl(skinner_, Skin(), true, skinner_->ControlCanvas());
  TBitmap* glyph = holder->Properties()->Glyph();
  // The properties glyph is a 6-frame strip; its frame 5 matches source frame 2, with fuchsia as
  // its transparent colour.
  ASSERT_EQ(glyph->Width(), 6 * fw);
  EXPECT_EQ(FramePixel(glyph, 5, 6, false, fw / 2, 6), StripCentre(source, 2, 12));
  EXPECT_EQ(glyph->TransparentColor(), clFuchsia);

  // Unskinned: the controls go back to their own glyphs.
  skinner_->FreeControlSkinners();
  EXPECT_FALSE(custom->UseCustomGlyphs());
  EXPECT_TRUE(glyph->Empty());
  EXPECT_EQ(custom->Color(), clAqua);
}
