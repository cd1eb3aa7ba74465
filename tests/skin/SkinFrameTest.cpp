// The frame of skinned windows: sizes, borders, caption and caption
// buttons painted from the skin, the region, hit-testing, the caption
// buttons' states and actions by the mouse, and a skin change.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
  TOwn<TForm> form = MakeForm(bsSizeable, 100, 100, 300, 200);
  TSkinForm* s = ShowSkinnedWithoutFrame(form.get(), Skin());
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

// A caption button of a skinned window while another window is active:
// it does not follow the mouse, and a real click brings the window to the
// front, painted active, and does what the button says.
TEST_F(SkinFrameTest, CaptionButtonsOfAnInactiveWindowAct) {
  struct TCase {
    int action;
    const char* name;
  } const cases[] = {{0, "close"}, {1, "maximize"}, {2, "minimize"}};
  TBitmap* top = Skin()->SkinBorderTop->Bitmap.get();
  for (const TCase& c : cases) {
    TCloseRecorder recorder;
    TOwn<TForm> form = MakeForm(bsSizeable, 140, 140, 300, 160);
    form->OnCloseQuery = MakeEvent<&TCloseRecorder::CloseQuery>(&recorder);
    TSkinForm* s = ShowSkinned(form.get());
    ASSERT_NE(s, nullptr) << c.name;
    const HWND w = form->Handle();
    TOwn<TForm> other = MakeForm(bsSingle, 600, 500, 100, 60);
    ASSERT_NE(ShowSkinned(other.get()), nullptr) << c.name;
    ASSERT_EQ(GetForegroundWindow(), other->Handle()) << c.name;
    ASSERT_FALSE(s->IsActive()) << c.name;
    EXPECT_EQ(WindowPixels(w).At(200, 13), FramePixel(top, 2, 2, true, 60, 13)) << c.name;

    const TWinSysButton* button = CaptionButton(s, c.action);
    ASSERT_NE(button, nullptr) << c.name;
    ASSERT_TRUE(button->Enabled) << c.name;
    RECT wr{};
    GetWindowRect(w, &wr);
    const int bx = (button->Bounds.left + button->Bounds.right) / 2,
              by = (button->Bounds.top + button->Bounds.bottom) / 2;
    // Inactive, the buttons do not follow the mouse.
    MouseMoveTo(wr.left + bx, wr.top + by);
    EXPECT_EQ(s->HotObject(), nullptr) << c.name;
    EXPECT_EQ(WindowPixels(w).At(bx, by), FramePixel(button->Element.Bitmap.get(), 4, 6, false, 10, 10)) << c.name;
    MouseClickAt(wr.left + bx, wr.top + by);
    switch (c.action) {
      case 0:
        EXPECT_TRUE(PumpUntil([&] { return recorder.queries == 1; }, 1000)) << c.name;
        break;
      case 1:
        EXPECT_TRUE(PumpUntil([&] { return IsZoomed(w) != FALSE; }, 1000)) << c.name;
        break;
      case 2:
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(w) != FALSE; }, 1000)) << c.name;
        break;
    }
    PumpMessages(100);
    if (c.action != 2) {
      EXPECT_EQ(GetForegroundWindow(), w) << c.name;
      EXPECT_TRUE(s->IsActive()) << c.name;
      EXPECT_EQ(WindowPixels(w).At(200, 13), FramePixel(top, 1, 2, true, 60, 13)) << c.name;
    }
    EXPECT_EQ(recorder.queries, c.action == 0 ? 1 : 0) << c.name;
    form->OnCloseQuery.Clear();
  }
}

// Minimized (by its caption button or the system command) and restored
// (as the task bar does), a skinned window has the same window and client
// size, the same skinned frame, style and region, and looks the same; also
// on Windows 2000, where its caption style goes while it is skinned and
// comes back while it is minimized.
TEST_F(SkinFrameTest, MinimizedAndRestoredAWindowKeepsItsSizeAndFrame) {
  struct TCase {
    TFormBorderStyle border;
    DWORD version;
  } const cases[] = {{bsSingle, 0}, {bsSizeable, 0}, {bsSingle, 0x00000005}};
  for (const TCase& c : cases) {
    for (bool byButton : {true, false}) {
      const auto where = [&] {
        return testing::Message() << static_cast<int>(c.border) << " " << c.version << " " << byButton;
      };
      TOwn<TForm> form = MakeForm(c.border, 140, 140, 300, 160);
      form->SetBorderIcons({biSystemMenu, biMinimize});
      const DWORD version = SkinManager->SystemVersion;
      if (c.version) SkinManager->SystemVersion = c.version;
      TSkinForm* s = ShowSkinned(form.get());
      SkinManager->SystemVersion = version;
      ASSERT_NE(s, nullptr) << where();
      const HWND w = form->Handle();
      // The mouse away, and the hover timer has let go what it was over.
      const auto away = [&] {
        MouseMoveTo(1000, 900);
        EXPECT_TRUE(PumpUntil([&] { return !s->HotObject(); }, 1000)) << where();
      };
      away();
      RECT window{}, client{};
      GetWindowRect(w, &window);
      GetClientRect(w, &client);
      const RECT frame = FrameOf(w);
      const LONG style = GetWindowLongA(w, GWL_STYLE);
      const Image look = WindowPixels(w);
      TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
      ASSERT_NE(GetWindowRgn(w, region.get()), ERROR) << where();

      if (byButton) {
        const TWinSysButton* minimize = CaptionButton(s, 2);
        ASSERT_NE(minimize, nullptr) << where();
        MouseClickAt(window.left + minimize->Bounds.left + 10, window.top + minimize->Bounds.top + 10);
      } else {
        PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      }
      ASSERT_TRUE(PumpUntil([&] { return IsIconic(w) != FALSE; }, 1000)) << where();
      EXPECT_EQ(s->WindowState(), kStateMinimized) << where();
      if (c.version) {
        EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION)) << where();
      }
      PostMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
      ASSERT_TRUE(PumpUntil([&] { return !IsIconic(w); }, 1000)) << where();
      PumpMessages(150);
      away();

      EXPECT_EQ(s->WindowState(), kStateNormal) << where();
      RECT restored{}, restoredClient{};
      GetWindowRect(w, &restored);
      GetClientRect(w, &restoredClient);
      EXPECT_TRUE(EqualRect(&restored, &window)) << where();
      EXPECT_TRUE(EqualRect(&restoredClient, &client)) << where();
      const RECT restoredFrame = FrameOf(w);
      EXPECT_TRUE(EqualRect(&restoredFrame, &frame)) << where();
      EXPECT_EQ(GetWindowLongA(w, GWL_STYLE), style) << where();
      TGdiHandle<HRGN> restoredRegion(CreateRectRgn(0, 0, 0, 0));
      ASSERT_NE(GetWindowRgn(w, restoredRegion.get()), ERROR) << where();
      EXPECT_TRUE(EqualRgn(restoredRegion.get(), region.get())) << where();
      EXPECT_TRUE(look.pixels == WindowPixels(w).pixels) << where();
    }
  }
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

namespace {

// Where a message box's window, client area and children lie: the
// children in client coordinates.
struct TBoxLayout {
  RECT window{};
  RECT client{};
  RECT frame{};
  std::vector<RECT> children;
};

TBoxLayout LayoutOf(HWND box) {
  TBoxLayout layout;
  GetWindowRect(box, &layout.window);
  GetClientRect(box, &layout.client);
  layout.frame = FrameOf(box);
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    layout.children.push_back(r);
  }
  return layout;
}

HWND FindBox(const wchar_t* caption) {
  const HWND box = FindWindowW(L"#32770", caption);
  return box && IsWindowVisible(box) ? box : nullptr;
}

// A message box as the system lays it out, shown on a thread that skins
// nothing; that thread closes it once it has been looked at.
TBoxLayout UnskinnedMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags) {
  static std::atomic<bool> seen;
  static const wchar_t* shown;
  seen = false;
  shown = caption;
  std::thread shower([&] {
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) __attribute__((stdcall)) {
      if (const HWND box = FindBox(shown); box && seen) PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    MessageBoxW(nullptr, text, caption, flags);
    KillTimer(nullptr, timer);
  });
  HWND box = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return (box = FindBox(caption)) != nullptr; }, 5000));
  PumpMessages(100);
  const TBoxLayout layout = box ? LayoutOf(box) : TBoxLayout{};
  seen = true;
  shower.join();
  return layout;
}

// A message box shown on this (skinned) thread, as the program shows
// its own, laid out once its skinner has started (closed unseen if that
// takes more than about three seconds).
struct TSkinnedBox {
  const wchar_t* caption;
  bool seen = false;
  int ticks = 0;
  TBoxLayout layout;
  static inline TSkinnedBox* current = nullptr;
  static void __stdcall Look(HWND, UINT, UINT_PTR, DWORD) {
    // The screenshot lets this timer run again.
    const HWND box = current && !current->seen ? FindBox(current->caption) : nullptr;
    if (!box) return;
    const TSkinForm* s = SkinManager->FindSkinForm(box);
    if (s && s->Stage() == kStageRunning) {
      current->seen = true;
      current->layout = LayoutOf(box);
      SaveWindowScreenshot(box, "skin-frame-message-box");
    } else if (++current->ticks < 30) {
      return;
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
};

TBoxLayout SkinnedMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
  TSkinnedBox seen{caption};
  TSkinnedBox::current = &seen;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &TSkinnedBox::Look);
  MessageBoxW(owner, text, caption, flags);
  KillTimer(nullptr, timer);
  TSkinnedBox::current = nullptr;
  PumpMessages(50);
  SkinManager->PurgeReleased();
  EXPECT_TRUE(seen.seen);
  return seen.layout;
}

// The width of a caption in the system's caption font.
int CaptionTextWidth(const wchar_t* caption) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  TGdiHandle<HFONT> font(CreateFontIndirectW(&metrics.lfCaptionFont));
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font.get());
  SIZE size{};
  GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

}  // namespace

// Every message box of the program is a dialog-class window: skinned, it
// is widened to show its whole caption and its controls stay centred; a
// box wide enough for its caption only takes the skinned frame.
TEST_F(SkinFrameTest, MessageBoxIsWidenedToItsCaptionWithItsControlsCentred) {
  TOwn<TForm> form = MakeForm(bsSingle, 100, 100, 300, 160);
  ASSERT_NE(ShowSkinned(form.get()), nullptr);
  const RECT frame{4, 26, 4, 4};
  const wchar_t* text = L"Hi";
  const UINT flags = MB_OKCANCEL | MB_ICONWARNING;
  struct TCase {
    const wchar_t* caption;
    bool widened;
  } const cases[] = {
      {L"A caption of a message box that is a good deal wider than its short text", true},
      {L"Short", false},
  };
  for (const TCase& c : cases) {
    const TBoxLayout plain = UnskinnedMessageBox(text, c.caption, flags);
    const TBoxLayout skinned = SkinnedMessageBox(form->Handle(), text, c.caption, flags);
    ASSERT_EQ(skinned.children.size(), plain.children.size()) << c.widened;
    ASSERT_FALSE(plain.children.empty()) << c.widened;
    EXPECT_TRUE(EqualRect(&skinned.frame, &frame)) << c.widened;
    EXPECT_EQ(skinned.client.bottom, plain.client.bottom) << c.widened;

    // Text shift + the caption's width + the right clip.
    const int needed = Skin()->SkinTitle->LeftWidth + CaptionTextWidth(c.caption) + Skin()->SkinTitle->RightWidth;
    const int narrow = plain.client.right + frame.left + frame.right;
    ASSERT_EQ(narrow < needed, c.widened) << narrow << " for " << needed;
    const int width = c.widened ? needed : narrow;
    EXPECT_EQ(skinned.window.right - skinned.window.left, width) << c.widened;
    // Every control moved right by half the increase: still centred.
    for (std::size_t i = 0; i < plain.children.size(); ++i) {
      RECT moved = plain.children[i];
      OffsetRect(&moved, (width - narrow) / 2, 0);
      EXPECT_TRUE(EqualRect(&skinned.children[i], &moved))
          << c.widened << " " << i << ": " << skinned.children[i].left << "," << skinned.children[i].top << " for "
          << moved.left << "," << moved.top;
    }
  }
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
