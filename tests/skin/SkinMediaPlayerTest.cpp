// The media-player skinner: the panel laid over the player, following
// its bounds and visibility and going with the skinner; the visible
// buttons sharing the width, drawn from the "Buttons" frames with the
// button pictures; real clicks on the panel reaching the player.
#include <gtest/gtest.h>

#include "MPlayer.h"
#include "SkinButtons.h"
#include "SkinControlSupport.h"
#include "SkinMediaPlayer.h"
#include "TestEnvironment.h"

namespace {

struct TButtonClicks : TObject {
  std::vector<TMPBtnType> buttons;
  void Clicked(TObject*, TMPBtnType button, bool& doDefault) {
    buttons.push_back(button);
    doDefault = false;  // no device is open
  }
};

class SkinMediaPlayerTest : public SkinControlFixture {
 protected:
  void SetUp() override {
    SkinControlFixture::SetUp();
    MouseMoveTo(1000, 900);
    player_ = New<TMediaPlayer>(form_.get());
    player_->SetParent(form_.get());
    player_->SetBounds(20, 40, 270, 30);
    player_->OnClick = MakeEvent<&TButtonClicks::Clicked>(&clicks_);
    PumpSkinned();
  }
  TSkinMP* AttachSkinner() {
    auto* skinner = Attach<TSkinMP>(player_);
    panel_ = skinner->Panel();
    return skinner;
  }
  // The panel's pixel at a point of the cell of the visible button Index.
  std::uint32_t CellPixel(int index, int x, int y) const {
    return ClientPixel(panel_->Handle(), index * panel_->ButtonWidth() + x, y);
  }
  // A point of the frame's flat centre, clear of margins and picture.
  std::uint32_t CellFace(int index) const { return CellPixel(index, 12, 15); }
  static std::uint32_t ButtonFrame(int frame) { return StripCentre(Skin()->SkinButtons->Bitmap.get(), frame, 5); }
  // A pixel of the picture's symbol at (gx, gy) where the cell shows it
  // (centred, one pixel further when pressed).
  void ExpectPicture(int index, const char* prefix, TMPBtnType button, int gx, int gy, int shift = 0) const {
    TOwn<TBitmap> glyph = LoadMPButtonGlyph(prefix, button);
    ASSERT_FALSE(glyph->Empty()) << prefix << button;
    const std::uint32_t symbol = PixelOf(glyph.get(), gx, gy);
    ASSERT_NE(symbol, Rgb(clMPGlyphTransparent)) << prefix << button;
    const int x = (panel_->ButtonWidth() - glyph->Width()) / 2 + gx + shift;
    const int y = (panel_->Height() - glyph->Height()) / 2 + gy + shift;
    EXPECT_EQ(CellPixel(index, x, y), symbol) << prefix << button;
  }
  POINT CellPoint(int index, int x = -1) const {
    return ScreenPointOf(panel_->Handle(), index * panel_->ButtonWidth() + (x < 0 ? panel_->ButtonWidth() / 2 : x), 15);
  }

  TMediaPlayer* player_ = nullptr;
  TWMediaPlayer* panel_ = nullptr;
  TButtonClicks clicks_;
};

}  // namespace

TEST_F(SkinMediaPlayerTest, PanelLiesOverThePlayerFollowsItAndGoesWithTheSkinner) {
  TSkinMP* skinner = AttachSkinner();
  ASSERT_NE(panel_, nullptr);
  EXPECT_EQ(panel_->Owner(), skinner_);
  EXPECT_EQ(panel_->Player(), player_);
  EXPECT_EQ(panel_->Parent(), player_->Parent());
  EXPECT_EQ(panel_->Tag(), Skin()->DisableTag);
  // Over the player on the screen: the mouse finds the panel there.
  RECT r{};
  GetWindowRect(player_->Handle(), &r);
  EXPECT_EQ(WindowFromPoint(POINT{r.left + 5, r.top + 5}), panel_->Handle());
  auto samePlace = [&] {
    const RECT p = panel_->BoundsRect(), m = player_->BoundsRect();
    return EqualRect(&p, &m) != FALSE;
  };
  EXPECT_TRUE(samePlace());

  player_->SetBounds(30, 90, 180, 26);
  EXPECT_TRUE(samePlace());
  player_->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(panel_->Handle()));
  player_->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(panel_->Handle()));

  // Detached, the panel is freed and the player shows itself again.
  const HWND panelWindow = panel_->Handle();
  skinner->Detach();
  EXPECT_EQ(skinner->Panel(), nullptr);
  EXPECT_FALSE(IsWindow(panelWindow));
  Free(skinner);

  // A player that goes first takes its panel along.
  AttachSkinner();
  const HWND again = panel_->Handle();
  Free(player_);
  player_ = nullptr;
  EXPECT_FALSE(IsWindow(again));
  PumpSkinned();
}

TEST_F(SkinMediaPlayerTest, VisibleButtonsShareTheWidthInTheirFrames) {
  player_->SetVisibleButtons({btPlay, btPause, btStop});
  player_->SetEnabledButtons({btPlay, btPause});
  player_->SetColoredButtons({btPlay, btStop});
  AttachSkinner();
  PumpSkinned();
  EXPECT_EQ(panel_->VisibleCount(), 3);
  EXPECT_EQ(panel_->ButtonWidth(), 90);
  // Normal buttons in frame 1, the disabled one in frame 3; each with its
  // picture: coloured, plain, disabled.
  EXPECT_EQ(CellFace(0), ButtonFrame(kButtonNormal));
  EXPECT_EQ(CellFace(1), ButtonFrame(kButtonNormal));
  EXPECT_EQ(CellFace(2), ButtonFrame(kButtonDisabled));
  ExpectPicture(0, "CL", btPlay, 8, 6);
  ExpectPicture(1, "EN", btPause, 5, 6);
  ExpectPicture(2, "DI", btStop, 8, 6);
  // What the screen shows over the player is the panel.
  const Image screen = SaveWindowScreenshot(player_->Handle(), "skin-media-player");
  EXPECT_EQ(screen.At(90 + 12, 15), ButtonFrame(kButtonNormal));

  // Pressed: frame 2, the picture a pixel further down and right.
  const POINT play = CellPoint(0);
  MouseMoveTo(play.x, play.y);
  MouseLeftButton(true);
  EXPECT_TRUE(panel_->Pressed());
  EXPECT_EQ(panel_->PressedButton(), btPlay);
  EXPECT_EQ(CellFace(0), ButtonFrame(kButtonPressed));
  ExpectPicture(0, "CL", btPlay, 8, 6, 1);
  EXPECT_EQ(CellFace(1), ButtonFrame(kButtonNormal));
  MouseLeftButton(false);
  EXPECT_EQ(CellFace(0), ButtonFrame(kButtonNormal));

  // One button fills the whole width; none leaves the face colour.
  player_->SetVisibleButtons({btPlay});
  panel_->Repaint();
  EXPECT_EQ(panel_->ButtonWidth(), 270);
  EXPECT_EQ(CellPixel(0, 260, 15), ButtonFrame(kButtonNormal));
  player_->SetVisibleButtons({});
  panel_->Repaint();
  EXPECT_EQ(CellPixel(0, 135, 15), Rgb(Skin()->ColorButtonFace));
}

TEST_F(SkinMediaPlayerTest, ClicksOnTheCellsReachThePlayersButtons) {
  player_->SetVisibleButtons({btPlay, btPause, btStop});
  player_->SetEnabledButtons({btPlay, btPause});
  AttachSkinner();
  // The cell ends belong to the first cell that has them.
  struct TCase {
    int x, button;
  };
  for (const TCase c : {TCase{0, btPlay}, {90, btPlay}, {91, btPause}, {180, btPause}, {181, btStop}, {270, btStop},
                        {271, kMPButtonCount}})
    EXPECT_EQ(panel_->ButtonAt(c.x), c.button) << c.x;

  const POINT pause = CellPoint(1);
  MouseClickAt(pause.x, pause.y);
  EXPECT_EQ(clicks_.buttons, std::vector<TMPBtnType>{btPause});
  // A disabled button does nothing.
  const POINT stop = CellPoint(2);
  MouseClickAt(stop.x, stop.y);
  EXPECT_EQ(clicks_.buttons.size(), 1u);
  // Pressed on one button and released on another: no click.
  const POINT play = CellPoint(0);
  MouseMoveTo(play.x, play.y);
  MouseLeftButton(true);
  MouseMoveTo(pause.x, pause.y);
  MouseLeftButton(false);
  EXPECT_EQ(clicks_.buttons.size(), 1u);
  // Released away from the panel: no click, and the button comes up.
  MouseMoveTo(play.x, play.y);
  MouseLeftButton(true);
  MouseMoveTo(1000, 900);
  MouseLeftButton(false);
  EXPECT_EQ(clicks_.buttons.size(), 1u);
  EXPECT_TRUE(PumpUntil([&] { return !panel_->Pressed(); }, 1000));
  EXPECT_EQ(CellFace(0), ButtonFrame(kButtonNormal));

  MouseClickAt(play.x, play.y);
  EXPECT_EQ(clicks_.buttons, (std::vector<TMPBtnType>{btPause, btPlay}));
}

TEST_F(SkinMediaPlayerTest, APressLetGoOffItsButtonLeavesNothingForALaterRelease) {
  player_->SetVisibleButtons({btPlay, btPause});
  player_->SetEnabledButtons({btPlay, btPause});
  AttachSkinner();
  const POINT play = CellPoint(0), pause = CellPoint(1);
  const LPARAM playInPanel = MAKELPARAM(panel_->ButtonWidth() / 2, 15);
  for (const POINT letGo : {pause, POINT{1000, 900}}) {
    MouseMoveTo(play.x, play.y);
    MouseLeftButton(true);
    MouseMoveTo(letGo.x, letGo.y);
    MouseLeftButton(false);
    EXPECT_TRUE(PumpUntil([&] { return !panel_->Pressed(); }, 1000)) << letGo.x;
    EXPECT_EQ(panel_->PressedButton(), kMPButtonCount) << letGo.x;
    // A release over the button with no press of it (pressed over a
    // window that took no capture): no click.
    SendMessageA(panel_->Handle(), WM_LBUTTONUP, 0, playInPanel);
    EXPECT_TRUE(clicks_.buttons.empty()) << letGo.x;
  }
  // A whole click on it still clicks.
  MouseClickAt(play.x, play.y);
  EXPECT_EQ(clicks_.buttons, std::vector<TMPBtnType>{btPlay});
}
