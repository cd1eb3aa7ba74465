// Track bar, up-down and progress skinners: the track bar's channel and
// thumb drawn through its custom-draw notification, up-down buttons from
// their strips (or plain shapes) following the mouse, the up-down inside
// an edit, and progress bars filled from the skin, also vertically and
// in chunks.
#include <gtest/gtest.h>

#include <memory>

#include "ComCtrls.h"
#include "SkinControlSupport.h"
#include "SkinTrackBars.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

// A common control of the system, made through the class library.
class TCommonControlProbe : public TWinControl {
  DECLARE_CLASS(TCommonControlProbe, TWinControl)
 public:
  const char* SystemClass = TRACKBAR_CLASSA;
  DWORD ExtraStyle = 0;

 protected:
  void CreateParams(TCreateParams& params) override {
    InitCommonControl(ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS);
    TWinControl::CreateParams(params);
    CreateSubClass(params, SystemClass);
    params.Style |= ExtraStyle;
  }
};
IMPLEMENT_CLASS(TCommonControlProbe)

constexpr std::uint32_t kRed = 0xE01010, kGreen = 0x10C010, kBlue = 0x1010E0;

// A bitmap of three bands (left, middle, right, or top, middle, bottom
// when Stacked) in red, green and blue.
TOwn<TBitmap> Bands(int width, int height, int first, int last, bool stacked) {
  TOwn<TBitmap> bitmap = Make<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  const int length = stacked ? height : width;
  const std::uint32_t colours[] = {kRed, kGreen, kBlue};
  const int bounds[] = {0, first, length - last, length};
  for (int i = 0; i < 3; ++i) {
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(RGB(colours[i] >> 16, (colours[i] >> 8) & 0xFF, colours[i] & 0xFF)));
    canvas->FillRect(stacked ? Rect(0, bounds[i], width, bounds[i + 1]) : Rect(bounds[i], 0, bounds[i + 1], height));
  }
  return bitmap;
}

// Puts another element in a slot of the shared skin for as long as it lives.
template <class E> class TElementSwap {
 public:
  TElementSwap(std::unique_ptr<E>& slot, std::unique_ptr<E> replacement) : slot_(slot), saved_(std::move(slot)) {
    slot_ = std::move(replacement);
  }
  ~TElementSwap() { slot_ = std::move(saved_); }
  TElementSwap(const TElementSwap&) = delete;
  TElementSwap& operator=(const TElementSwap&) = delete;

 private:
  std::unique_ptr<E>& slot_;
  std::unique_ptr<E> saved_;
};

// An element of three bands with margins of 3.
std::unique_ptr<TDataSkinObject> BandElement(int width, int height, bool stacked) {
  auto element = std::make_unique<TDataSkinObject>("bands");
  element->Bitmap = Bands(width, height, 3, 3, stacked);
  element->LeftWidth = element->TopHeight = element->RightWidth = element->BottomHeight = 3;
  element->FrameCount = 1;
  return element;
}

class SkinTrackBarsTest : public SkinControlFixture {
 protected:
  TCommonControlProbe* AddControl(const char* systemClass, DWORD style, int left, int top, int width, int height) {
    auto* control = New<TCommonControlProbe>(form_.get());
    control->SystemClass = systemClass;
    control->ExtraStyle = style;
    control->SetParent(form_.get());
    control->SetBounds(left, top, width, height);
    return control;
  }
  // Pixels of a window through its own device context, after painting.
  static Image Shot(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    PumpSkinned();
    return WindowPixels(window);
  }
};

RECT ChannelOf(HWND trackBar) {
  RECT r{};
  SendMessageA(trackBar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

RECT ThumbOf(HWND trackBar) {
  RECT r{};
  SendMessageA(trackBar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

}  // namespace

TEST(SkinTrackBarsGeometry, UpDownFramesAndProgressFill) {
  struct TFrameCase {
    int direction, state, frame;
  };
  const TFrameCase frames[] = {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {1, 1, 5}, {1, 2, 6},
                               {1, 4, 8}, {2, 1, 1}, {2, 2, 2}, {3, 1, 5}, {3, 3, 7}};
  for (const TFrameCase& c : frames)
    EXPECT_EQ(UpDownFrame(c.direction, c.state), c.frame) << c.direction << "/" << c.state;

  struct TFillCase {
    int width, position, min, max, filled;
  };
  const TFillCase fills[] = {
      {200, 50, 0, 100, 100},   // half of the range, half of the width
      {200, 0, 0, 100, 0},      {200, 100, 0, 100, 200}, {200, 100, 50, 150, 100},  // the minimum counts
      {200, 50, 50, 150, 0},    {200, 30, 50, 150, 0},   {200, 5, 5, 5, 0},          // at or below it; no range
      {200, -50, -100, 0, 100},   {100, 0, -2000000000, 2000000000, 50},  // wider than an int
      {3, 1, 0, 2, 2},  // rounded
  };
  for (const TFillCase& c : fills)
    EXPECT_EQ(ProgressFill(c.width, c.position, c.min, c.max), c.filled)
        << c.position << " of " << c.min << ".." << c.max;
}

TEST_F(SkinTrackBarsTest, TrackBarChannelIsCentredInThreePartsAndTheThumbKeepsFrameTwo) {
  // A channel image lower than the channel: left, middle and right bands.
  TElementSwap track(Skin()->SkinTrack, BandElement(16, 2, false));
  TCommonControlProbe* bar = AddControl(TRACKBAR_CLASSA, TBS_NOTICKS, 20, 20, 240, 40);
  Attach<TSkinTrackBar>(bar);
  const HWND window = bar->Handle();
  SendMessageA(window, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(window, TBM_SETPOS, TRUE, 50);
  const RECT c = ChannelOf(window);
  ASSERT_GT(c.bottom - c.top, 2);
  const Image shot = Shot(window);

  const int y = c.top + (c.bottom - c.top - 2) / 2;
  const RECT thumb = ThumbOf(window);
  const int x = c.left + 3 + (thumb.left - c.left - 3) / 2;  // the middle band, left of the thumb
  EXPECT_EQ(shot.At(c.left + 1, y), kRed);
  EXPECT_EQ(shot.At(c.left + 1, y + 1), kRed);
  EXPECT_EQ(shot.At(x, y), kGreen);
  EXPECT_EQ(shot.At(c.right - 2, y), kBlue);
  EXPECT_NE(shot.At(x, y - 1), kGreen);  // the image is not stretched to the channel's height
  EXPECT_NE(shot.At(x, y + 2), kGreen);

  const std::uint32_t thumbFrame2 = StripCentre(Skin()->SkinTrackThumbHorz->Bitmap.get(), 2, 5);
  const int tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
  EXPECT_EQ(shot.At(tx, ty), thumbFrame2);
  // Held down and dragged, the thumb keeps the same frame.
  const POINT at = ScreenPointOf(window, tx, ty);
  MouseMoveTo(at.x, at.y);
  MouseLeftButton(true);
  MouseMoveTo(at.x + 30, at.y);
  const RECT dragged = ThumbOf(window);
  const Image held = WindowPixels(window);
  MouseLeftButton(false);
  EXPECT_GT(dragged.left, thumb.left);
  EXPECT_EQ(held.At((dragged.left + dragged.right) / 2, (dragged.top + dragged.bottom) / 2), thumbFrame2);
}

TEST_F(SkinTrackBarsTest, VerticalTrackBarUsesItsOwnChannelAndThumbImages) {
  TElementSwap track(Skin()->SkinTrackVert, BandElement(2, 16, true));
  TCommonControlProbe* bar = AddControl(TRACKBAR_CLASSA, TBS_VERT | TBS_NOTICKS, 20, 20, 40, 200);
  Attach<TSkinTrackBar>(bar);
  const HWND window = bar->Handle();
  SendMessageA(window, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(window, TBM_SETPOS, TRUE, 50);
  const Image shot = Shot(window);

  // However the system reports it, the channel runs down the bar.
  RECT c = ChannelOf(window);
  if (c.right - c.left > c.bottom - c.top) c = RECT{c.top, c.left, c.bottom, c.right};
  const int x = c.left + (c.right - c.left - 2) / 2;
  EXPECT_EQ(shot.At(x, c.top + 1), kRed);
  EXPECT_EQ(shot.At(x + 1, c.top + 20), kGreen);
  EXPECT_EQ(shot.At(x, c.bottom - 2), kBlue);
  EXPECT_NE(shot.At(x + 2, c.top + 20), kGreen);

  const RECT thumb = ThumbOf(window);
  EXPECT_EQ(shot.At((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2),
            StripCentre(Skin()->SkinTrackThumbVert->Bitmap.get(), 2, 5));
}

TEST_F(SkinTrackBarsTest, TrackBarWithoutSkinImagesDrawsAPlainThumbAndItsOwnChannel) {
  TElementSwap horizontal(Skin()->SkinTrackThumbHorz, std::unique_ptr<TDataSkinObject>());
  TElementSwap vertical(Skin()->SkinTrackThumbVert, std::unique_ptr<TDataSkinObject>());
  TElementSwap track(Skin()->SkinTrack, std::make_unique<TDataSkinObject>("empty"));
  TCommonControlProbe* bar = AddControl(TRACKBAR_CLASSA, TBS_NOTICKS, 20, 20, 240, 40);
  Attach<TSkinTrackBar>(bar);
  const Image shot = Shot(bar->Handle());
  const RECT thumb = ThumbOf(bar->Handle());
  EXPECT_EQ(shot.At(thumb.left, (thumb.top + thumb.bottom) / 2), Rgb(Skin()->ColorButtonShadow));
  EXPECT_EQ(shot.At((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), 0xFFFFFFu);
  // The system's channel is there, right of the thumb.
  const RECT c = ChannelOf(bar->Handle());
  bool drawn = false;
  for (int y = c.top; y < c.bottom; ++y) drawn |= shot.At(c.right - 10, y) != shot.At(c.right - 10, c.top - 3);
  EXPECT_TRUE(drawn);
}

// A skin change through the manager: the bar shows the new skin's thumb,
// also while disabled (it cannot take the focus), and the focus stays
// with the control that had it. Without frame skinning the form is not
// laid out again, so only the bar's own skinner brings the new look.
TEST_F(SkinTrackBarsTest, TrackBarTakesANewSkinAndLeavesTheFocusWhereItWas) {
  TempDir dir;
  WriteFileBytes(dir.File(L"velquin.skn"), ResourceBytes("VELQUIN_SKN"));
  WriteFileBytes(dir.File(L"pattern.skn"), ResourceBytes("PATTERN_SKN"));
  TOwn<TForm> form = MakeForm(bsSingle, 120, 120, 300, 160);
  TSkinForm* skinner = ShowSkinnedWithoutFrame(form.get(), Skin());
  ASSERT_NE(skinner, nullptr);
  ASSERT_FALSE(skinner->FrameSkinning());
  TEdit* edit = New<TEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(20, 100, 120, 24);
  for (bool enabled : {true, false}) {
    auto* bar = New<TCommonControlProbe>(form.get());
    bar->ExtraStyle = TBS_NOTICKS;
    bar->SetParent(form.get());
    bar->SetBounds(20, 20, 240, 40);
    New<TSkinTrackBar>(bar)->AttachToControl(skinner, Skin(), false, skinner->ControlCanvas());
    const HWND window = bar->Handle();
    SendMessageA(window, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageA(window, TBM_SETPOS, TRUE, 50);
    EnableWindow(window, enabled);
    SetFocus(edit->Handle());
    PumpSkinned();
    const RECT thumb = ThumbOf(window);
    const int tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
    ASSERT_EQ(WindowPixels(window).At(tx, ty), StripCentre(Skin()->SkinTrackThumbHorz->Bitmap.get(), 2, 5));

    Skin()->SetSkinFile(dir.AnsiPath() + "velquin.skn");
    const std::uint32_t changed = StripCentre(Skin()->SkinTrackThumbHorz->Bitmap.get(), 2, 5);
    EXPECT_TRUE(PumpUntil([&] { return WindowPixels(window).At(tx, ty) == changed; }, 2000)) << enabled;
    EXPECT_EQ(GetFocus(), edit->Handle()) << enabled;
    Skin()->SetSkinFile(dir.AnsiPath() + "pattern.skn");
    PumpSkinned();
    Free(bar);
  }
}

// 0xBC4E is both the library's reflected notification and the engine's
// notice that a window is skinned, whose lParam is a marker, not an
// address; a notification of another window is not the bar's to draw.
TEST_F(SkinTrackBarsTest, OnlyTheBarsOwnCustomDrawIsTakenForIt) {
  TCommonControlProbe* bar = AddControl(TRACKBAR_CLASSA, TBS_NOTICKS, 20, 20, 240, 40);
  Attach<TSkinTrackBar>(bar);
  const HWND window = bar->Handle();
  EXPECT_EQ(SendMessageA(window, SKM_SKINNED, 0, SKIN_MARKER), 0);

  NMCUSTOMDRAW draw{};
  draw.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
  draw.dwDrawStage = CDDS_PREPAINT;
  struct TCase {
    UINT message;
    HWND from;
    LRESULT result;
  };
  const TCase cases[] = {
      {CN_NOTIFY, window, CDRF_NOTIFYITEMDRAW},
      {WM_NOTIFY, window, CDRF_NOTIFYITEMDRAW},
      {CN_NOTIFY, form_->Handle(), CDRF_DODEFAULT},
      {WM_NOTIFY, form_->Handle(), CDRF_DODEFAULT},
  };
  for (const TCase& c : cases) {
    draw.hdr.hwndFrom = c.from;
    EXPECT_EQ(SendMessageA(window, c.message, 0, reinterpret_cast<LPARAM>(&draw)), c.result)
        << std::hex << c.message << (c.from == window ? " from the bar" : " from another window");
  }
}

TEST_F(SkinTrackBarsTest, UpDownButtonsFollowTheMouseAndTheState) {
  TCommonControlProbe* upDown = AddControl(UPDOWN_CLASSA, 0, 40, 40, 20, 40);
  TSkinUpDown* skinner = Attach<TSkinUpDown>(upDown);
  const HWND window = upDown->Handle();
  SendMessageA(window, UDM_SETRANGE32, 0, 100);
  SendMessageA(window, UDM_SETPOS32, 0, 50);
  TBitmap* strip = Skin()->SkinUpDownVert->Bitmap.get();
  // A point of each half away from the centred glyph, inside the margins.
  auto frameAt = [&](int frame) { return FramePixel(strip, frame, 8, false, 5, 5); };
  MouseMoveTo(5, 5);

  Image shot = Shot(window);
  EXPECT_EQ(shot.At(5, 5), frameAt(1));
  EXPECT_EQ(shot.At(5, 25), frameAt(5));

  // The lower button pressed: its pressed frame, the upper one normal; the
  // press reaches the up-down itself.
  const POINT lower = ScreenPointOf(window, 10, 30);
  MouseMoveTo(lower.x, lower.y);
  MouseLeftButton(true);
  const Image pressed = WindowPixels(window);
  MouseLeftButton(false);
  EXPECT_EQ(pressed.At(5, 25), frameAt(6));
  EXPECT_EQ(pressed.At(5, 5), frameAt(1));
  EXPECT_LT(SendMessageA(window, UDM_GETPOS32, 0, 0), 50);
  EXPECT_FALSE(skinner->Pressed());
  shot = WindowPixels(window);
  EXPECT_EQ(shot.At(5, 25), frameAt(5));

  EnableWindow(window, FALSE);
  shot = Shot(window);
  EXPECT_EQ(shot.At(5, 5), frameAt(3));
  EXPECT_EQ(shot.At(5, 25), frameAt(7));
}

TEST_F(SkinTrackBarsTest, HorizontalUpDownsUseTheirOwnStrip) {
  TBitmap* strip = Skin()->SkinUpDownHorz->Bitmap.get();
  // A tab strip's scroller, and an up-down with UDS_HORZ.
  TCommonControlProbe* flagged = AddControl(UPDOWN_CLASSA, 0, 40, 40, 40, 20);
  TSkinUpDown* scroller = New<TSkinUpDown>(flagged);
  scroller->SetHorizontal(true);
  scroller->AttachToControl(skinner_, Skin(), false, skinner_->ControlCanvas());
  TCommonControlProbe* styled = AddControl(UPDOWN_CLASSA, UDS_HORZ, 40, 80, 40, 20);
  Attach<TSkinUpDown>(styled);
  MouseMoveTo(5, 5);
  for (HWND window : {flagged->Handle(), styled->Handle()}) {
    const Image shot = Shot(window);
    EXPECT_EQ(shot.At(5, 5), FramePixel(strip, 1, 8, false, 5, 5));
    EXPECT_EQ(shot.At(25, 5), FramePixel(strip, 5, 8, false, 5, 5));
  }
}

TEST_F(SkinTrackBarsTest, UpDownWithoutImagesDrawsPlainButtons) {
  TElementSwap vertical(Skin()->SkinUpDownVert, std::unique_ptr<TDataSkinBorder>());
  TCommonControlProbe* upDown = AddControl(UPDOWN_CLASSA, 0, 40, 40, 20, 40);
  Attach<TSkinUpDown>(upDown);
  MouseMoveTo(5, 5);
  const Image shot = Shot(upDown->Handle());
  EXPECT_EQ(shot.At(0, 0), Rgb(Skin()->ColorButtonDkShadow));
  EXPECT_EQ(shot.At(2, 2), Rgb(Skin()->ColorButtonFace));
  EXPECT_EQ(shot.At(2, 22), Rgb(Skin()->ColorButtonFace));
  // The arrow lines in the middle of the upper button.
  EXPECT_EQ(shot.At(10, 8), Rgb(Skin()->ColorButtonDkShadow));

  const POINT upper = ScreenPointOf(upDown->Handle(), 10, 10);
  MouseMoveTo(upper.x, upper.y);
  MouseLeftButton(true);
  const Image pressed = WindowPixels(upDown->Handle());
  MouseLeftButton(false);
  EXPECT_EQ(pressed.At(2, 2), Rgb(Skin()->ColorButtonShadow));
  EXPECT_EQ(pressed.At(2, 22), Rgb(Skin()->ColorButtonFace));
}

TEST_F(SkinTrackBarsTest, UpDownInsideAnEditKeepsClearOfItsFrameOnWhite) {
  TEdit* edit = New<TEdit>(form_.get());
  edit->SetParent(form_.get());
  edit->SetBounds(40, 40, 120, 30);
  RECT client{};
  GetClientRect(edit->Handle(), &client);
  InitCommonControl(ICC_UPDOWN_CLASS);
  const HWND window = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, client.right - 16, 0, 16,
                                      client.bottom, edit->Handle(), nullptr, MainInstance(), nullptr);
  ASSERT_NE(window, nullptr);
  auto* upDown = New<TSkinUpDown>(form_.get());
  upDown->SetEmbedded(true);
  upDown->AttachToHandle(window, Skin(), skinner_, skinner_->ControlCanvas());
  MouseMoveTo(5, 5);
  const Image shot = Shot(window);

  // The edit's frame lies 2 pixels around its client area: the buttons
  // stop 3 pixels inside it, the rest is white.
  const int w = shot.width, h = shot.height;
  EXPECT_EQ(shot.At(w - 1, h / 2), 0xFFFFFFu);
  EXPECT_EQ(shot.At(w / 2, 0), 0xFFFFFFu);
  EXPECT_EQ(shot.At(w / 2, h - 1), 0xFFFFFFu);
  EXPECT_NE(shot.At(w - 2, h / 2), 0xFFFFFFu);
  EXPECT_NE(shot.At(w / 2, 1), 0xFFFFFFu);
  EXPECT_NE(shot.At(w / 2, h - 2), 0xFFFFFFu);
  DestroyWindow(window);
  PumpSkinned();
  EXPECT_EQ(upDown->StateCode(), kControlWindowGone);
}

TEST_F(SkinTrackBarsTest, ProgressBarsFillTheirShareOfTheRange) {
  TBitmap* image = Skin()->SkinProgress->Bitmap.get();
  auto frame = [&](int n) { return FramePixel(image, n, 2, false, 10, 8); };
  struct TCase {
    DWORD style;
    int width, height, min, max, position;
    POINT filled, empty;
  };
  const TCase cases[] = {
      {0, 200, 20, 0, 100, 50, {90, 10}, {110, 10}},
      {0, 200, 20, 50, 150, 100, {90, 10}, {110, 10}},          // from the minimum
      {PBS_VERTICAL, 20, 200, 0, 100, 25, {10, 160}, {10, 140}},  // from the bottom
  };
  for (const TCase& c : cases) {
    TCommonControlProbe* bar = AddControl(PROGRESS_CLASSA, c.style, 20, 20, c.width, c.height);
    SendMessageA(bar->Handle(), PBM_SETRANGE32, c.min, c.max);
    SendMessageA(bar->Handle(), PBM_SETPOS, c.position, 0);
    Attach<TSkinProgress>(bar);
    const Image shot = Shot(bar->Handle());
    EXPECT_EQ(shot.At(c.filled.x, c.filled.y), frame(2)) << c.style << " " << c.min;
    EXPECT_EQ(shot.At(c.empty.x, c.empty.y), frame(1)) << c.style << " " << c.min;
    // The filled part has the frame's margins.
    if (!c.style) {
      EXPECT_EQ(shot.At(1, 10), FramePixel(image, 2, 2, false, 1, 8)) << c.min;
    }
    Free(bar);
  }
}

TEST_F(SkinTrackBarsTest, ProgressBarOfChunksTilesTheChunkOverTheFilledPart) {
  TDataSkinBorder* bar = Skin()->SkinProgress.get();
  const int savedStyle = bar->Style, savedCount = bar->FrameCount;
  bar->Style = 1;
  bar->FrameCount = 1;
  TCommonControlProbe* control = AddControl(PROGRESS_CLASSA, 0, 20, 20, 200, 20);
  SendMessageA(control->Handle(), PBM_SETRANGE32, 0, 100);
  SendMessageA(control->Handle(), PBM_SETPOS, 50, 0);
  Attach<TSkinProgress>(control);
  const Image shot = Shot(control->Handle());
  bar->Style = savedStyle;
  bar->FrameCount = savedCount;

  TBitmap* chunk = Skin()->SkinProgressChunk->Bitmap.get();
  const int top = (20 - chunk->Height()) / 2;
  const int left = 2 + Skin()->SkinProgressChunk->LeftWidth;
  // Chunks 8 pixels apart, their magenta column left out, up to the
  // filled width.
  EXPECT_EQ(shot.At(left + 3, top + 6), PixelOf(chunk, 3, 6));
  EXPECT_EQ(shot.At(left + 8 * 5 + 3, top + 6), PixelOf(chunk, 3, 6));
  EXPECT_NE(shot.At(left + 7, top + 6), PixelOf(chunk, 6, 6));
  EXPECT_NE(shot.At(left + 100 + 3, top + 6), PixelOf(chunk, 3, 6));
}
