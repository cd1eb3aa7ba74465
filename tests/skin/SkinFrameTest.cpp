// The frame of skinned windows: sizes, borders, caption and caption
// buttons painted from the skin, the region, hit-testing, the caption
// buttons' states and actions by the mouse, and a skin change.
#include <gtest/gtest.h>

#include "ImportSwap.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "SkinWindowSupport.h"
#include "TestEnvironment.h"

namespace {

class SkinFrameTest : public PatternSkinTest {
 protected:
  static TDataSkinSysButton* ButtonOf(int action, int visibility1) {
    for (const auto& b : Skin()->SkinCaptionButtons)
      if (b->Action == action && b->Visibility1 == visibility1) return b.get();
    return nullptr;
  }
  static TWinSysButton* CaptionButton(TSkinForm* s, int action) {
    for (const auto& b : s->CaptionButtons())
      if (b->Element.Action == action && b->Visible) return b.get();
    return nullptr;
  }
};

struct TCloseRecorder : TObject {
  int queries = 0;
  void CloseQuery(TObject*, bool& canClose) {
    ++queries;
    canClose = false;
  }
};

RECT FrameOf(HWND w) {
  RECT wr{}, cr{};
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  return RECT{origin.x - wr.left, origin.y - wr.top, wr.right - origin.x - cr.right, wr.bottom - origin.y - cr.bottom};
}

}  // namespace

TEST_F(SkinFrameTest, FrameSizesByBorderStyle) {
  struct TCase {
    TFormBorderStyle border;
    int kind;
    RECT frame;  // left, caption, right, bottom
  };
  const TCase cases[] = {
      {bsSizeable, kBorderSizeable, {4, 26, 4, 4}},
      {bsSingle, kBorderSingle, {4, 26, 4, 4}},
      {bsDialog, kBorderDialog, {4, 26, 4, 4}},
      {bsNone, kBorderNone, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    TOwn<TForm> form = MakeForm(c.border, 60, 60, 260, 150);
    TSkinForm* s = ShowSkinned(form.get());
    ASSERT_NE(s, nullptr) << c.border;
    EXPECT_EQ(s->BorderKind(), c.kind) << c.border;
    const RECT f = FrameOf(form->Handle());
    EXPECT_TRUE(EqualRect(&f, &c.frame)) << c.border << ": " << f.left << "," << f.top << "," << f.right << ","
                                         << f.bottom;
    EXPECT_EQ(form->ClientWidth(), 260) << c.border;
    EXPECT_EQ(form->ClientHeight(), 150) << c.border;
    TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(form->Handle(), region.get()) != ERROR, c.border != bsNone) << c.border;
  }
}

TEST_F(SkinFrameTest, FramePaintedFromTheSkin) {
  TOwn<TForm> form = MakeForm(bsSingle, 120, 120, 300, 160);
  form->SetBorderIcons({biSystemMenu, biMinimize});
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();
  const Image shot = SaveWindowScreenshot(w, "skin-frame-active");
  ASSERT_EQ(shot.width, 308);
  ASSERT_EQ(shot.height, 190);
  TBitmap* top = Skin()->SkinBorderTop->Bitmap.get();
  TBitmap* left = Skin()->SkinBorderLeft->Bitmap.get();
  TBitmap* bottom = Skin()->SkinBorderBottom->Bitmap.get();
  // The caption's stretched middle, the left border's middle, the bottom.
  EXPECT_EQ(shot.At(200, 13), FramePixel(top, 1, 2, true, 60, 13));
  EXPECT_EQ(shot.At(1, 100), FramePixel(left, 1, 2, false, 1, 40));
  EXPECT_EQ(shot.At(150, 188), FramePixel(bottom, 1, 2, true, 20, 2));
  // Close (enabled) and maximize (disabled: no maximize box) buttons.
  const TWinSysButton* close = CaptionButton(s, 0);
  const TWinSysButton* maximize = CaptionButton(s, 1);
  ASSERT_NE(close, nullptr);
  ASSERT_NE(maximize, nullptr);
  EXPECT_EQ(close->Bounds.left, 308 - 25);
  EXPECT_FALSE(maximize->Enabled);
  EXPECT_EQ(shot.At(close->Bounds.left + 10, 3 + 10), FramePixel(close->Element.Bitmap.get(), 1, 6, false, 10, 10));
  EXPECT_EQ(shot.At(maximize->Bounds.left + 10, 3 + 10),
            FramePixel(maximize->Element.Bitmap.get(), 4, 6, false, 10, 10));
  // No system caption buttons: the system menu style is cleared.
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_SYSMENU);

  // The region leaves out the rounded corners of the side borders.
  TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetWindowRgn(w, region.get()), ERROR);
  EXPECT_FALSE(PtInRegion(region.get(), 0, 0));
  EXPECT_TRUE(PtInRegion(region.get(), 0, 100));
  EXPECT_TRUE(PtInRegion(region.get(), 150, 0));
  EXPECT_TRUE(PtInRegion(region.get(), 307, 189));

  // Inactive: the second frames.
  TOwn<TForm> other = MakeForm(bsSingle, 600, 500, 100, 60);
  ASSERT_NE(ShowSkinned(other.get()), nullptr);
  EXPECT_FALSE(s->IsActive());
  const Image inactive = SaveWindowScreenshot(w, "skin-frame-inactive");
  EXPECT_EQ(inactive.At(200, 13), FramePixel(top, 2, 2, true, 60, 13));
  EXPECT_EQ(inactive.At(1, 100), FramePixel(left, 2, 2, false, 1, 40));
  EXPECT_EQ(inactive.At(close->Bounds.left + 10, 13), FramePixel(close->Element.Bitmap.get(), 4, 6, false, 10, 10));
}

TEST_F(SkinFrameTest, WithoutFrameSkinningTheSystemFrameStays) {
  TOwn<TForm> plain = MakeForm(bsSizeable, 100, 100, 300, 200);
  plain->Show();
  const RECT systemFrame = FrameOf(plain->Handle());
  plain.reset();
  Skin()->SkinControls.Exclude(xcMainMenu);
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TSkinForm* s = ShowSkinned(form.get());
  Skin()->SkinControls.Include(xcMainMenu);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->FrameSkinning());
  const RECT frame = FrameOf(form->Handle());
  EXPECT_TRUE(EqualRect(&frame, &systemFrame));
  EXPECT_TRUE(GetWindowLongA(form->Handle(), GWL_STYLE) & WS_SYSMENU);
  TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(GetWindowRgn(form->Handle(), region.get()), ERROR);
}

// A window unskinned before its start message (here: its skin component
// goes as soon as the window is shown) never had the skinned frame: it
// keeps its size and its client area.
TEST_F(SkinFrameTest, UnskinnedBeforeItsStartAWindowKeepsItsSize) {
  for (TFormBorderStyle border : {bsSizeable, bsSingle, bsDialog}) {
    TOwn<TComponent> holder = ReadSkinComponent("PATTERN_SKN");
    TOwn<TForm> form = MakeForm(border, 60, 60, 240, 120);
    const HWND w = form->Handle();
    form->Show();
    SetForegroundWindow(w);
    const TSkinForm* s = SkinManager->FindSkinForm(w);
    ASSERT_NE(s, nullptr) << border;
    ASSERT_EQ(s->Stage(), kStageAttached) << border;
    ASSERT_EQ(s->SkinData(), SkinDataOf(holder)) << border;
    RECT before{}, after{};
    GetWindowRect(w, &before);
    holder.reset();
    EXPECT_EQ(SkinManager->FindSkinForm(w), nullptr) << border;
    GetWindowRect(w, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << border;
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << border;
    EXPECT_EQ(form->ClientWidth(), 240) << border;
    EXPECT_EQ(form->ClientHeight(), 120) << border;
    PumpMessages(50);
  }
}

TEST_F(SkinFrameTest, OnWindows2000TheCaptionStyleGoesWhileSkinned) {
  const DWORD version = SkinManager->SystemVersion;
  SkinManager->SystemVersion = 0x00000005;  // NT 5.0
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TSkinForm* s = ShowSkinned(form.get());
  SkinManager->SystemVersion = version;
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();
  EXPECT_TRUE(s->CaptionFlags() & kCaptionRemoved);
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_EQ(form->ClientWidth(), 300);
  Skin()->SetActive(false);
  ASSERT_TRUE(PumpUntil([&] { return !SkinManager->FindSkinForm(w); }, 2000));
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
  Skin()->SetActive(true);
  EXPECT_NE(WaitSkinned(w), nullptr);
}

TEST_F(SkinFrameTest, ANewCaptionIsPaintedAtOnce) {
  TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 120, "Short");
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const int before = s->CaptionTextRect().right;
  const std::uint32_t face = WindowPixels(form->Handle()).At(before + 40, 13);
  form->SetCaption("A caption that is a good deal longer");
  PumpMessages(100);
  EXPECT_GT(s->CaptionTextRect().right, before + 40);
  EXPECT_NE(WindowPixels(form->Handle()).At(before + 40, 13), face);  // the text plate reaches there now
  EXPECT_EQ(GetWindowTextLengthA(form->Handle()), 36);
}

namespace {

// Window handles given to SetWindowPos that name no window.
int positionedNonWindows = 0;
TImportSwap* positionSwap = nullptr;
BOOL __stdcall CountingSetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!IsWindow(window)) ++positionedNonWindows;
  return positionSwap->Original<decltype(&SetWindowPos)>()(window, after, x, y, cx, cy, flags);
}

}  // namespace

// A new caption of an 8-bit window lets pending messages run; when the
// skin is switched off there (its manager's timer is due), the skinner is
// freed and the caption change ends without using it: nothing is done to
// a window handle read from its freed memory (which this test program
// fills).
TEST_F(SkinFrameTest, ACaptionChangeThatUnskinsTheWindowEndsWithoutItsSkinner) {
  TImportSwap swap("user32.dll", "SetWindowPos", reinterpret_cast<const void*>(&CountingSetWindowPos));
  positionSwap = &swap;
  ASSERT_TRUE(swap.Installed());
  TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 120, "Short");
  const HWND w = form->Handle();
  ASSERT_FALSE(IsWindowUnicode(w));
  ASSERT_NE(ShowSkinned(form.get()), nullptr);
  Skin()->SetActive(false);
  Sleep(400);  // the manager's timer falls due, unserved
  positionedNonWindows = 0;
  form->SetCaption("Unskinned on the way");
  EXPECT_EQ(SkinManager->FindSkinForm(w), nullptr);
  EXPECT_EQ(positionedNonWindows, 0);
  EXPECT_EQ(GetWindowTextLengthA(w), 20);
  Skin()->SetActive(true);
  EXPECT_NE(WaitSkinned(w), nullptr);
}

TEST_F(SkinFrameTest, HitTestsOfCaptionBordersAndClient) {
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  ASSERT_NE(ShowSkinned(form.get()), nullptr);
  const HWND w = form->Handle();
  struct TCase {
    int x, y;
    LRESULT hit;
  } const cases[] = {
      {150, 13, HTCAPTION},  {308 - 25 + 10, 13, HTCAPTION}, {1, 120, HTLEFT},
      {306, 120, HTRIGHT},   {150, 228, HTBOTTOM},            {150, 120, HTCLIENT},
      {306, 228, HTBOTTOMRIGHT},
  };
  for (const TCase& c : cases) EXPECT_EQ(HitTestAt(w, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(SkinFrameTest, CaptionButtonsFollowTheMouse) {
  TCloseRecorder recorder;
  TOwn<TForm> form = MakeForm(bsSingle, 140, 140, 300, 160);
  form->SetBorderIcons({biSystemMenu, biMinimize});
  form->OnCloseQuery = MakeEvent<&TCloseRecorder::CloseQuery>(&recorder);
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();
  RECT wr{};
  GetWindowRect(w, &wr);
  TWinSysButton* close = CaptionButton(s, 0);
  ASSERT_NE(close, nullptr);
  TBitmap* image = close->Element.Bitmap.get();
  const int cx = wr.left + close->Bounds.left + 10, cy = wr.top + close->Bounds.top + 10;

  // Hot under the mouse, pressed while the button is down.
  MouseMoveTo(cx, cy);
  EXPECT_EQ(s->HotObject(), close);
  EXPECT_EQ(WindowPixels(w).At(close->Bounds.left + 10, 13), FramePixel(image, 3, 6, false, 10, 10));
  SendMessageA(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cx, cy));
  EXPECT_EQ(close->State, kNCPressed);
  EXPECT_EQ(WindowPixels(w).At(close->Bounds.left + 10, 13), FramePixel(image, 2, 6, false, 10, 10));
  // Left: the hover timer lets the button go.
  MouseMoveTo(wr.left + 150, wr.top + 100);
  PumpUntil([&] { return !s->HotObject(); }, 1000);
  EXPECT_EQ(close->State, kNCNormal);

  // A click closes: the form is asked.
  MouseClickAt(cx, cy);
  EXPECT_TRUE(PumpUntil([&] { return recorder.queries == 1; }, 1000));
  EXPECT_TRUE(IsWindowVisible(w));

  // Double-clicking the icon closes as well.
  TWinSysButton* icon = CaptionButton(s, 3);
  ASSERT_NE(icon, nullptr);
  SendMessageA(w, WM_NCLBUTTONDBLCLK, HTCAPTION, ScreenPointAt(w, icon->Bounds.left + 4, icon->Bounds.top + 4));
  EXPECT_TRUE(PumpUntil([&] { return recorder.queries == 2; }, 1000));

  // The minimize button minimizes.
  TWinSysButton* minimize = CaptionButton(s, 2);
  ASSERT_NE(minimize, nullptr);
  MouseClickAt(wr.left + minimize->Bounds.left + 10, wr.top + minimize->Bounds.top + 10);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(w) != FALSE; }, 1000));
  EXPECT_EQ(s->WindowState(), kStateMinimized);
  // The disabled maximize button does nothing.
  ShowWindow(w, SW_RESTORE);
  PumpMessages(100);
  TWinSysButton* maximize = CaptionButton(s, 1);
  ASSERT_NE(maximize, nullptr);
  MouseClickAt(wr.left + maximize->Bounds.left + 10, wr.top + maximize->Bounds.top + 10);
  PumpMessages(150);
  EXPECT_FALSE(IsZoomed(w));
  form->OnCloseQuery.Clear();
}

TEST_F(SkinFrameTest, DialogCaptionHasNoIconAndNoBoxes) {
  TOwn<TForm> single = MakeForm(bsSingle, 100, 100, 300, 120);
  TOwn<TForm> dialog = MakeForm(bsDialog, 100, 300, 300, 120);
  TSkinForm* s = ShowSkinned(single.get());
  TSkinForm* d = ShowSkinned(dialog.get());
  ASSERT_NE(s, nullptr);
  ASSERT_NE(d, nullptr);
  for (int action : {1, 2, 3}) EXPECT_EQ(CaptionButton(d, action), nullptr) << action;
  EXPECT_NE(CaptionButton(d, 0), nullptr);
  EXPECT_NE(CaptionButton(s, 3), nullptr);
  EXPECT_EQ(s->CaptionTextRect().left - d->CaptionTextRect().left, 16);
  SaveWindowScreenshot(dialog->Handle(), "skin-frame-dialog");
}

TEST_F(SkinFrameTest, SkinChangeWhileAButtonIsHot) {
  TempDir dir;
  WriteFileBytes(dir.File(L"velquin.skn"), ResourceBytes("VELQUIN_SKN"));
  WriteFileBytes(dir.File(L"pattern.skn"), ResourceBytes("PATTERN_SKN"));
  TOwn<TForm> form = MakeForm(bsSingle, 160, 160, 300, 160);
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  const HWND w = form->Handle();
  TWinSysButton* close = CaptionButton(s, 0);
  ASSERT_NE(close, nullptr);
  close->Hover();
  ASSERT_EQ(s->HotObject(), close);

  Skin()->SetSkinFile(dir.AnsiPath() + "velquin.skn");
  EXPECT_FALSE(Skin()->NoSkin());
  EXPECT_TRUE(s->CaptionButtons().empty());  // freed at once, the hot one too
  EXPECT_EQ(s->HotObject(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !s->CaptionButtons().empty(); }, 2000));
  PumpMessages(100);
  EXPECT_EQ(WindowPixels(w).At(200, 13), FramePixel(Skin()->SkinBorderTop->Bitmap.get(), 1, 2, true, 60, 13));
  SaveWindowScreenshot(w, "skin-frame-production");
  EXPECT_EQ(form->ClientWidth(), 300);

  Skin()->SetSkinFile(dir.AnsiPath() + "pattern.skn");
  EXPECT_TRUE(PumpUntil([&] { return !s->CaptionButtons().empty(); }, 2000));
  PumpMessages(100);
}
