// Skinned scroll bars: replacement bars laid over a memo's bars and
// painted from the skin, clicks handed to the real bars, the bar of a
// combo box's drop-down list with its thumb dragged, a list view's
// header, a scroll-bar control and the bars of a raw list.
#include <climits>
#include <gtest/gtest.h>

#include "ComCtrls.h"
#include "SkinControlSupport.h"
#include "SkinManager.h"
#include "SkinScrollBars.h"
#include "SkinWindowSupport.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

namespace {

// Fixture shared by every test below: one skin component is read once for the whole suite, and
// each test gets a fresh 460 by 320 form shown skinned, whose window skinner and canvas every
// attach call passes on.
class SkinScrollBarsTest : public testing::Test {
 protected:
  // The component read here is kept in Holder until the last test has run, so Skin() can hand the
  // same skin data to each test without reading it again.
  static void SetUpTestSuite() { Holder() = ReadSkinComponent("PATTERN_SKN"); }
  static void TearDownTestSuite() { Holder().reset(); }
  // The function-local static gives the static setup, the static teardown and Skin() one shared
  // holder without a namespace-scope object.
  static TOwn<TComponent>& Holder() {
    static TOwn<TComponent> holder;
    return holder;
  }
  static TSkinData* Skin() { return SkinDataOf(Holder()); }

  // The assertion stops the test when the form cannot be shown skinned, because every helper and
  // attach call below dereferences windowSkinner_.
  void SetUp() override {
    form_ = MakeForm(bsSingle, 60, 60, 460, 320);
    windowSkinner_ = ShowSkinned(form_.get());
    ASSERT_NE(windowSkinner_, nullptr);
  }
  // The form goes before the suite's component is released in TearDownTestSuite, so controls and
  // skinners created on it never outlive the skin data they were attached with.
  void TearDown() override { form_.reset(); }

  // A memo with more lines, and longer ones, than it shows.
  TMemo* AddMemo(int left, int top) {
    // The memo is created with the form as owner and parent, so it is destroyed with form_ in
    // TearDown.
    TMemo* memo = New<TMemo>(form_.get());
    memo->SetParent(form_.get());
    memo->SetBounds(left, top, 220, 140);
    // With word wrap off each long line stays on one row, so the text is wider than the 220-pixel
    // window and the horizontal bar gets a range as well as the vertical one.
    memo->SetWordWrap(false);
    memo->SetScrollBars(ssBoth);
    AnsiString text;
    // Sixty lines, each ending in CR LF, are far more than a 140-pixel memo shows, so the vertical
    // bar has room to scroll.
    for (int i = 0; i < 60; ++i) text += "line " + IntToStr(i) + " of a memo that is wider than its window\r\n";
    memo->Lines()->SetTextStr(text);
    return memo;
  }
  // The skinner is owned by the memo. The messages pumped afterwards let the replacement bars be
  // placed and painted before a test reads their pixels or rectangles.
  TSkinScrollbar* SkinMemo(TMemo* memo) {
    auto* skinner = New<TSkinScrollbar>(memo);
    skinner->AttachScrollbars(memo, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
    PumpMessages(150);
    return skinner;
  }

  // form_ is rebuilt in SetUp for each test; windowSkinner_ is what ShowSkinned returned for it
  // and is null until then.
  TOwn<TForm> form_;
  TSkinForm* windowSkinner_ = nullptr;
};

// Reads pixel (x, y) of frame `frame` in a strip of `count` frames in the element's bitmap; the
// tests compare window pixels against these to tell which frame a skinner drew, for example frame
// 9 of the 23-frame arrow strip at the top of a vertical bar.
std::uint32_t StripPixel(const TDataSkinObject* element, int frame, int count, int x, int y) {
  return FramePixel(element->Bitmap.get(), frame, count, false, x, y);
}

// cbSize has to be set before GetScrollBarInfo accepts the structure; if the call fails, the
// value-initialised structure comes back all zero. rcScrollBar is in screen coordinates and
// xyThumbTop and xyThumbBottom are offsets from its top or left edge.
SCROLLBARINFO BarInfo(HWND window, LONG object) {
  SCROLLBARINFO info{};
  info.cbSize = sizeof info;
  GetScrollBarInfo(window, object, &info);
  return info;
}

// Screen coordinates, so the result can be compared directly with rcScrollBar from BarInfo.
RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Left button down or up at a screen point, as real input.
void LeftButtonAt(int x, int y, bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP) | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

// Same coordinate scaling as LeftButtonAt but with no button flag, so while the left button is
// held down this is a drag step.
void MouseDragTo(int x, int y) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

// The scroll requests a window receives, recorded ahead of every other
// procedure of it.
struct TScrollRequestLog {
  WNDPROC previous = nullptr;
  std::vector<std::pair<int, int>> requests;  // code, position
};
// A window procedure gets no user pointer, so the log is reached through this global; it must
// point at a live log from the moment RecordScrollRequests is installed until the old procedure is
// put back.
TScrollRequestLog* scrollLog = nullptr;

// Only WM_VSCROLL is recorded; HIWORD is cast to short so that the 16-bit position is
// sign-extended. Every message, recorded or not, then goes on to the previous procedure so the
// list still scrolls.
LRESULT __stdcall RecordScrollRequests(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VSCROLL) scrollLog->requests.emplace_back(LOWORD(wp), static_cast<short>(HIWORD(wp)));
  return CallWindowProcA(scrollLog->previous, w, msg, wp, lp);
}

// The two values the Kind field of TSkinTestScrollBar can take, declared through the library's
// enum macro so that field can be published.
DECLARE_ENUM(TSkinTestBarKind, sbHorizontal, sbVertical)

// A scroll-bar control that moves its position as a scroll-bar control
// of the library does.
class TSkinTestScrollBar : public TWinControl {
  DECLARE_CLASS(TSkinTestScrollBar, TWinControl)
 public:
  TSkinTestBarKind Kind = sbVertical;
  // Line down and line up move the position by one, and thumb track and thumb position take the
  // 16-bit position carried in the high word. Any other code writes the current position back
  // unchanged. The early return keeps these messages from reaching the base Dispatch.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_VSCROLL || m.Msg == CN_HSCROLL) {
      SCROLLINFO info{sizeof info, SIF_ALL};
      GetScrollInfo(Handle(), SB_CTL, &info);
      int pos = info.nPos;
      switch (LOWORD(m.WParam)) {
        case SB_LINEDOWN: ++pos; break;
        case SB_LINEUP: --pos; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(m.WParam)); break;
      }
      SetScrollPos(Handle(), SB_CTL, pos, TRUE);
      return;
    }
    TWinControl::Dispatch(m);
  }

 protected:
  // The orientation style is chosen only here, when the window is created, so Kind has to be set
  // before the control gets its window, as HorizontalScrollBarControlFollowsItsPosition does
  // before SetParent.
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "SCROLLBAR");
    params.Style |= Kind == sbVertical ? SBS_VERT : SBS_HORZ;
  }
};
// Registers Kind in the library's published-property table, read with the same getter and setter
// member.
BEGIN_PUBLISHED(TSkinTestScrollBar)
  PUBLISH(Kind, &TSkinTestScrollBar::Kind, &TSkinTestScrollBar::Kind)
END_PUBLISHED

// A report-style list view.
class TSkinTestListView : public TWinControl {
  DECLARE_CLASS(TSkinTestListView, TWinControl)
 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_LISTVIEWA);
    params.Style |= LVS_REPORT;
  }
};
IMPLEMENT_CLASS(TSkinTestListView)

// A control with a fixed-cell colour and no border, as grids have.
class TSkinTestGrid : public TWinControl {
  DECLARE_CLASS(TSkinTestGrid, TWinControl)
 public:
  TColor FixedColor = clRed;
  TBorderStyle BorderStyle = bsNone;
};
BEGIN_PUBLISHED(TSkinTestGrid)
  PUBLISH(FixedColor, &TSkinTestGrid::FixedColor, &TSkinTestGrid::FixedColor)
  PUBLISH(BorderStyle, &TSkinTestGrid::BorderStyle, &TSkinTestGrid::BorderStyle)
END_PUBLISHED

}  // namespace

// ControlBarThumb(length, arrow, info) returns the thumb's first and last pixel along a bar of
// that length with arrows of that size at both ends; each case sets range, page and position and
// checks both ends.
TEST_F(SkinScrollBarsTest, ThumbOfAScrollBarControl) {
  struct TCase {
    int length, min, max, page, pos;
    TBarThumb expected;
  };
  // Length 217 with 17-pixel arrows: 183 pixels between the arrows.
  const TCase cases[] = {
      {217, 0, 100, 0, 0, {17, 34}},       // no page: an arrow-sized thumb at the start
      {217, 0, 100, 0, 50, {100, 117}},    // no page: (217 - 51) * 50 / 100 + 17
      {217, 0, 100, 21, 0, {17, 54}},      // a page: 183 * 20 / 100 = 36.6, rounded to 37
      {217, 0, 100, 21, 40, {90, 127}},    // 183 * 40 / 100 + 17
      {217, 0, 1000, 2, 500, {105, 113}},  // a thumb under 8 pixels: 8, on 175 pixels
      {217, 5, 5, 0, 5, {17, 34}},         // no range: at the start
      // A full-range bar, whose range is wider than an int.
      {217, INT_MIN, INT_MAX, 0, 0, {100, 117}},
      {217, INT_MIN, INT_MAX, (1 << 30) + 1, 0, {109, 155}},
  };
  // In the full-range cases position 0 lies halfway between INT_MIN and INT_MAX, so the unpaged
  // thumb lands where position 50 of 0..100 does, 100..117. With a page of 2^30 + 1 the thumb
  // covers a quarter of the 183 pixels between the arrows, 45.75, rounded to 46, which gives
  // 109..155.
  for (const TCase& c : cases) {
    // Fields in declaration order: cbSize, fMask, nMin, nMax, nPage, nPos, nTrackPos; the page is
    // cast because nPage is unsigned.
    SCROLLINFO info{sizeof info, SIF_ALL, c.min, c.max, static_cast<UINT>(c.page), c.pos, 0};
    const TBarThumb thumb = ControlBarThumb(c.length, 17, info);
    // The streamed max, page and position identify which case failed.
    EXPECT_EQ(thumb.start, c.expected.start) << c.max << "/" << c.page << "/" << c.pos;
    EXPECT_EQ(thumb.end, c.expected.end) << c.max << "/" << c.page << "/" << c.pos;
  }
}

// ListThumbDragPosition(n, track, thumb, info) turns a thumb dragged n pixels into a 100-pixel
// track with a 27-pixel thumb into a scroll position. Negative offsets give 0, and with a page of
// 8 of 30 items offsets from 72 up to 500 all give the last position, 22.
TEST_F(SkinScrollBarsTest, DragPositionOfADropDownListThumb) {
  // 30 items, 8 shown: positions 0..22 (nMax - nPage + 1).
  const SCROLLINFO paged{sizeof paged, SIF_ALL, 0, 29, 8, 0, 0};
  // The same 0..29 range with no page.
  const SCROLLINFO unpaged{sizeof unpaged, SIF_ALL, 0, 29, 0, 0, 0};
  // Full-range bars: the range is wider than an int.
  const SCROLLINFO fullPaged{sizeof fullPaged, SIF_ALL, INT_MIN, INT_MAX, 1u << 30, 0, 0};
  // A full-range bar with no page: an offset of 50 gives position 0.
  const SCROLLINFO fullUnpaged{sizeof fullUnpaged, SIF_ALL, INT_MIN, INT_MAX, 0, 0, 0};
  // Each case points at one of the four infos above and gives the pixel offset and the position
  // expected for it.
  struct TCase {
    const SCROLLINFO* info;
    int n, expected;
  };
  // A track of 100 pixels with a 27-pixel thumb.
  const TCase cases[] = {
      {&paged, -5, 0},  {&paged, 0, 0},    {&paged, 36, 10}, {&paged, 72, 22},
      {&paged, 73, 22}, {&paged, 500, 22}, {&unpaged, 0, 0}, {&unpaged, 50, 15},
      {&unpaged, 500, 21},
      {&fullPaged, 36, -558934101}, {&fullPaged, 74, INT_MAX - (1 << 30) + 1}, {&fullUnpaged, 50, 0},
  };
  // The message names the offset, range and page of the failing case.
  for (const TCase& c : cases)
    EXPECT_EQ(ListThumbDragPosition(c.n, 100, 27, *c.info), c.expected) << c.n << " range " << c.info->nMin << ".." << c.info->nMax << " page " << c.info->nPage;
}

// Each replacement bar has to be shown, lie exactly over the memo's real bar in screen
// coordinates, be a child of the form rather than of the memo, and carry WS_EX_TOOLWINDOW and no
// other extended style; masking out WS_EX_NOPARENTNOTIFY lets that one bit be either set or clear.
TEST_F(SkinScrollBarsTest, MemoBarsLieOverTheRealBarsAndArePaintedFromTheSkin) {
  TMemo* memo = AddMemo(20, 20);
  TSkinScrollbar* skinner = SkinMemo(memo);
  TWScrollbar* vertical = skinner->VerticalBar();
  TWScrollbar* horizontal = skinner->HorizontalBar();
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  // Once skinned, the memo answers SKM_ISSKINNED with 1.
  EXPECT_EQ(SendMessageA(memo->Handle(), SKM_ISSKINNED, 0, 0), 1);

  // The object id picks which of the memo's real bars each replacement bar is compared with.
  for (auto [bar, object] : {std::pair{vertical, OBJID_VSCROLL}, std::pair{horizontal, OBJID_HSCROLL}}) {
    ASSERT_TRUE(bar->Shown());
    EXPECT_TRUE(IsWindowVisible(bar->Handle()));
    const RECT real = BarInfo(memo->Handle(), object).rcScrollBar;
    const RECT placed = ScreenRect(bar->Handle());
    EXPECT_TRUE(EqualRect(&real, &placed)) << object;
    EXPECT_EQ(GetParent(bar->Handle()), form_->Handle());
    EXPECT_EQ(GetWindowLongA(bar->Handle(), GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, WS_EX_TOOLWINDOW);
  }

  // The vertical bar shows frame 9 of the 23-frame arrow strip at its top end and frame 13 at its
  // bottom end; (8, 8) lies inside the 17-pixel top arrow, and length - 9 is the same point
  // counted from the bottom.
  const TDataSkinObject* arrows = Skin()->SkinScrollbar.get();
  const SCROLLBARINFO v = BarInfo(memo->Handle(), OBJID_VSCROLL);
  const Image vShot = WindowPixels(vertical->Handle());
  const int vLength = vShot.height;
  EXPECT_EQ(vShot.At(8, 8), StripPixel(arrows, 9, 23, 8, 8));
  EXPECT_EQ(vShot.At(8, vLength - 9), StripPixel(arrows, 13, 23, 8, 8));
  // The thumb at the top, its top margin band copied unscaled; the track
  // below it.
  ASSERT_EQ(v.xyThumbTop, 17);
  EXPECT_EQ(vShot.At(8, v.xyThumbTop + 2), StripPixel(Skin()->SkinVertScrollThumb.get(), 1, 3, 8, 2));
  // Because the thumb is at the top, a point 4 pixels above the bottom arrow lies on the track,
  // which is drawn from frame 1 of the 4-frame track element.
  EXPECT_EQ(vShot.At(8, vLength - 17 - 4), StripPixel(Skin()->SkinVertScroll.get(), 1, 4, 8, 8));

  const Image hShot = WindowPixels(horizontal->Handle());
  // The horizontal bar uses frames 1 and 5 of the same strip at its left and right ends.
  EXPECT_EQ(hShot.At(8, 8), StripPixel(arrows, 1, 23, 8, 8));
  EXPECT_EQ(hShot.At(hShot.width - 9, 8), StripPixel(arrows, 5, 23, 8, 8));

  // The flat border and the corner square between the bars.
  const Image memoShot = WindowPixels(memo->Handle());
  // Column 0 of the memo is the shadow colour and column 1 the face colour, a two-pixel flat
  // border; the point 6 pixels in from the bottom-right corner lies in the square between the two
  // bars, filled with the face colour.
  EXPECT_EQ(memoShot.At(0, 60), Rgb(Skin()->ColorButtonShadow));
  EXPECT_EQ(memoShot.At(1, 60), Rgb(Skin()->ColorButtonFace));
  EXPECT_EQ(memoShot.At(memoShot.width - 6, memoShot.height - 6), Rgb(Skin()->ColorButtonFace));
}

// While the memo is hidden both bars are hidden too. The memo is then moved and resized before
// Show, and both bars have to cover the real bars at the new place.
TEST_F(SkinScrollBarsTest, HiddenControlHidesItsBarsAndShowingPlacesThemAgain) {
  TMemo* memo = AddMemo(20, 20);
  TSkinScrollbar* skinner = SkinMemo(memo);
  memo->Hide();
  PumpMessages(50);
  EXPECT_FALSE(skinner->VerticalBar()->Shown());
  EXPECT_FALSE(IsWindowVisible(skinner->VerticalBar()->Handle()));
  EXPECT_FALSE(IsWindowVisible(skinner->HorizontalBar()->Handle()));

  memo->SetBounds(150, 120, 260, 150);
  memo->Show();
  PumpMessages(100);
  for (auto [bar, object] : {std::pair{skinner->VerticalBar(), OBJID_VSCROLL},
                             std::pair{skinner->HorizontalBar(), OBJID_HSCROLL}}) {
    EXPECT_TRUE(IsWindowVisible(bar->Handle()));
    const RECT real = BarInfo(memo->Handle(), object).rcScrollBar;
    const RECT placed = ScreenRect(bar->Handle());
    EXPECT_TRUE(EqualRect(&real, &placed)) << object;
  }
}

// The callback given to TMenuWatch returns false to be called again and true to stop. On the tenth
// call, while the press is still held, it samples the down arrow and the memo's first visible
// line, then releases the button.
TEST_F(SkinScrollBarsTest, HoldingTheDownArrowRepeatsWhileItShowsPressed) {
  TMemo* memo = AddMemo(20, 20);
  TSkinScrollbar* skinner = SkinMemo(memo);
  const RECT bar = ScreenRect(skinner->VerticalBar()->Handle());
  // A point 8 pixels inside the bottom arrow of the replacement bar.
  const int x = bar.left + 8, y = bar.bottom - 8;

  std::uint32_t heldArrow = 0;
  int linesWhileHeld = -1;
  bool released = false;
  int ticks = 0;
  MouseMoveTo(x, y);
  TMenuWatch watch([&](HWND) {
    if (++ticks < 10) return false;  // about half a second of auto-repeat
    const Image shot = WindowPixels(skinner->VerticalBar()->Handle());
    heldArrow = shot.At(8, shot.height - 9);
    // A first visible line greater than 2 while the button is still down shows the scrolling
    // repeated, not just one click.
    linesWhileHeld = static_cast<int>(SendMessageA(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
    LeftButtonAt(x, y, false);
    released = true;
    return true;
  });
  LeftButtonAt(x, y, true);
  // PumpUntil gives up after 4000, so a callback that never fires fails the test instead of
  // hanging it.
  ASSERT_TRUE(PumpUntil([&] { return released; }, 4000));
  PumpMessages(100);

  EXPECT_EQ(heldArrow, StripPixel(Skin()->SkinScrollbar.get(), 14, 23, 8, 8));
  EXPECT_GT(linesWhileHeld, 2);
  EXPECT_FALSE(skinner->VerticalBar()->Pressed());
  // After the release the arrow is hot again, not pressed.
  const Image after = WindowPixels(skinner->VerticalBar()->Handle());
  EXPECT_NE(after.At(8, after.height - 9), StripPixel(Skin()->SkinScrollbar.get(), 14, 23, 8, 8));
}

// The press starts at the middle of the real thumb, and the callback moves the cursor down 10
// pixels at a time for four calls before sampling the bar and releasing 40 pixels below the start.
TEST_F(SkinScrollBarsTest, DraggedThumbFollowsTheCursorAndScrollsTheMemo) {
  TMemo* memo = AddMemo(20, 20);
  TSkinScrollbar* skinner = SkinMemo(memo);
  const SCROLLBARINFO v = BarInfo(memo->Handle(), OBJID_VSCROLL);
  const int x = v.rcScrollBar.left + 8, y = v.rcScrollBar.top + (v.xyThumbTop + v.xyThumbBottom) / 2;
  // The thumb's length in pixels, used below to check that the track has more than 40 pixels of
  // free travel.
  const int size = v.xyThumbBottom - v.xyThumbTop;

  std::uint32_t draggedThumb = 0;
  bool released = false;
  int ticks = 0;
  MouseMoveTo(x, y);
  TMenuWatch watch([&](HWND) {
    ++ticks;
    if (ticks <= 4) {
      MouseDragTo(x, y + 10 * ticks);
      return false;
    }
    // 40 pixels down: the thumb is drawn there in its dragged frame.
    const Image shot = WindowPixels(skinner->VerticalBar()->Handle());
    // Two pixels into the thumb's top band at its dragged place, 40 pixels below where it started.
    draggedThumb = shot.At(8, v.xyThumbTop + 40 + 2);
    LeftButtonAt(x, y + 40, false);
    released = true;
    return true;
  });
  LeftButtonAt(x, y, true);
  ASSERT_TRUE(PumpUntil([&] { return released; }, 4000));
  PumpMessages(100);

  // Bar length less the two 17-pixel arrows less the thumb is the free travel; more than 40 means
  // the drag could not have been stopped at the end of the track, so the checks below hold.
  ASSERT_GT(v.rcScrollBar.bottom - v.rcScrollBar.top - 34 - size, 40);
  EXPECT_EQ(draggedThumb, StripPixel(Skin()->SkinVertScrollThumb.get(), 2, 3, 8, 2));
  EXPECT_GT(SendMessageA(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  const SCROLLBARINFO after = BarInfo(memo->Handle(), OBJID_VSCROLL);
  // The memo's own bar moves with the drag, ending within 3 pixels of 40 below its start.
  EXPECT_NEAR(after.xyThumbTop, v.xyThumbTop + 40, 3);
}

// The drop-down list of a csDropDownList combo box is a separate window; its handle comes from
// GetComboBoxInfo, and the skinner attaches to that handle rather than to a control object.
TEST_F(SkinScrollBarsTest, DropDownListBarIsSkinnedAndItsThumbDraggedWithinTheRange) {
  TComboBox* combo = New<TComboBox>(form_.get());
  combo->SetParent(form_.get());
  combo->SetStyle(csDropDownList);
  combo->SetBounds(20, 20, 180, 24);
  for (int i = 0; i < 30; ++i) combo->Items()->Add("item " + IntToStr(i));
  COMBOBOXINFO comboInfo{};
  comboInfo.cbSize = sizeof comboInfo;
  ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &comboInfo));
  const HWND list = comboInfo.hwndList;
  New<TComboxScrollBar>(combo)->AttachToHandle(list, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  // scrollLog is set before the window procedure is swapped, so the first WM_VSCROLL already finds
  // a log. RecordScrollRequests is installed after the skinner, so it sees the requests ahead of
  // the procedures already there.
  TScrollRequestLog log;
  scrollLog = &log;
  log.previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordScrollRequests)));

  // Opens the list so its bar is visible and can be painted and dragged.
  SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessages(150);
  ASSERT_TRUE(IsWindowVisible(list));
  const SCROLLBARINFO v = BarInfo(list, OBJID_VSCROLL);
  const RECT listRect = ScreenRect(list);
  const Image shot = WindowPixels(list);
  // The bar's screen coordinates, less the list's screen origin, give coordinates in the list's
  // own pixels; the 8 puts the sample in the middle of the bar's width.
  const int barX = v.rcScrollBar.left - listRect.left + 8, barTop = v.rcScrollBar.top - listRect.top;
  const int barBottom = v.rcScrollBar.bottom - listRect.top;
  EXPECT_EQ(shot.At(barX, barTop + 8), StripPixel(Skin()->SkinScrollbar.get(), 9, 23, 8, 8));
  EXPECT_EQ(shot.At(barX, barBottom - 9), StripPixel(Skin()->SkinScrollbar.get(), 13, 23, 8, 8));
  // A short thumb is covered by its grip.
  const int grip = v.xyThumbTop + (v.xyThumbBottom - v.xyThumbTop - 17) / 2;
  EXPECT_EQ(shot.At(barX, barTop + grip + 8), StripPixel(Skin()->SkinScrollbar.get(), 20, 23, 8, 8));

  // Drag the thumb far past the bottom of the bar.
  const int x = v.rcScrollBar.left + 8, y = v.rcScrollBar.top + (v.xyThumbTop + v.xyThumbBottom) / 2;
  bool released = false;
  int ticks = 0;
  MouseMoveTo(x, y);
  TMenuWatch watch([&](HWND) {
    ++ticks;
    if (ticks <= 8) {
      MouseDragTo(x, y + 25 * ticks);
      return false;
    }
    LeftButtonAt(x, y + 200, false);
    released = true;
    return true;
  });
  LeftButtonAt(x, y, true);
  ASSERT_TRUE(PumpUntil([&] { return released; }, 4000));
  PumpMessages(150);
  // The old procedure goes back before the log is cleared, so no later message reaches
  // RecordScrollRequests with a null log.
  SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(log.previous));
  scrollLog = nullptr;

  // At least one track request, then a thumb position, then an end of scroll.
  ASSERT_GE(log.requests.size(), 3u);
  int lastTrack = -1;
  // Every request but the last two is a thumb track, and none exceeds the last position, 29 - 8 +
  // 1 = 22, however far the cursor went.
  for (std::size_t i = 0; i + 2 < log.requests.size(); ++i) {
    EXPECT_EQ(log.requests[i].first, SB_THUMBTRACK) << i;
    EXPECT_LE(log.requests[i].second, 29 - 8 + 1) << i;
    lastTrack = log.requests[i].second;
  }
  EXPECT_EQ(lastTrack, 22);
  const auto& position = log.requests[log.requests.size() - 2];
  EXPECT_EQ(position.first, SB_THUMBPOSITION);
  EXPECT_EQ(position.second, 22);
  EXPECT_EQ(log.requests.back().first, SB_ENDSCROLL);
  // The list's top item ends at 22, the position the drag was held to.
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 22);
  SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
}

// Two 120-pixel columns give sections at 0..120 and 120..240 of a 360-pixel header, with bare
// header beyond.
TEST_F(SkinScrollBarsTest, ListViewHeaderIsPaintedAndTheSectionUnderTheMouseIsHot) {
  InitCommonControl(ICC_LISTVIEW_CLASSES);
  auto* view = New<TSkinTestListView>(form_.get());
  view->SetParent(form_.get());
  view->SetBounds(20, 20, 360, 160);
  for (int i = 0; i < 2; ++i) {
    // pszText is a non-const char pointer, so the text sits in a writable array; the fields are
    // filled in order: mask, fmt, cx, pszText.
    char text[] = "Column";
    LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 120, text};
    SendMessageA(view->Handle(), LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  New<TSkinListView>(view)->AttachScrollbars(view, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  const auto header = reinterpret_cast<HWND>(SendMessageA(view->Handle(), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  TSkinHeader* headerSkinner = nullptr;
  // The header's skinner is found among the window skinner's control skinners by the window it
  // skins.
  for (ISkinControl* s : windowSkinner_->ControlSkinners())
    if (s->SkinnedWindow() == header) headerSkinner = Cast<TSkinHeader>(s->SkinnerObject());
  ASSERT_NE(headerSkinner, nullptr);
  // Invalidating the header makes it paint again through its skinner before the pixels are read.
  InvalidateRect(header, nullptr, TRUE);
  PumpMessages(100);

  const TDataSkinObject* bar = Skin()->SkinHeaderbar.get();
  const Image shot = WindowPixels(header);
  const int middle = shot.height / 2;
  // The left margin bands of both sections (the list view's own flat
  // border covers the header's first pixels).
  EXPECT_EQ(shot.At(2, middle), StripPixel(bar, 1, 5, 1, 10));
  EXPECT_EQ(shot.At(122, middle), StripPixel(bar, 1, 5, 1, 10));
  EXPECT_EQ(shot.At(300, middle), StripPixel(bar, 1, 5, 10, 10));  // the rest after the sections

  const RECT headerRect = ScreenRect(header);
  // x = 180 is inside the second section, index 1. Only that section switches to frame 2, and the
  // first stays at frame 1.
  MouseMoveTo(headerRect.left + 180, headerRect.top + middle);
  PumpMessages(100);
  EXPECT_EQ(headerSkinner->HotSection(), 1);
  const Image hot = WindowPixels(header);
  EXPECT_EQ(hot.At(122, middle), StripPixel(bar, 2, 5, 1, 10));
  EXPECT_EQ(hot.At(2, middle), StripPixel(bar, 1, 5, 1, 10));

  MouseMoveTo(headerRect.left + 180, headerRect.bottom + 80);
  // After the cursor moves 80 pixels below the header, the hot section has to go back to -1;
  // PumpUntil waits up to 1000 for it, and the check that follows fails if it never did.
  PumpUntil([&] { return headerSkinner->HotSection() == -1; }, 1000);
  EXPECT_EQ(headerSkinner->HotSection(), -1);
}

// A 17 by 217 bar with range 0..100, page 21 and position 0 matches the third case of
// ThumbOfAScrollBarControl, whose thumb is 17..54, so row 17 + 2 lies in the thumb's top band.
TEST_F(SkinScrollBarsTest, ScrollBarControlIsCoveredByOneBarThatScrollsIt) {
  auto* control = New<TSkinTestScrollBar>(form_.get());
  control->SetParent(form_.get());
  control->SetBounds(300, 20, 17, 217);
  SCROLLINFO range{sizeof range, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 21, 0, 0};
  SetScrollInfo(control->Handle(), SB_CTL, &range, TRUE);
  auto* skinner = New<TSkinScControl>(control);
  skinner->AttachToScrollBar(control, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  PumpMessages(100);
  TWScrollbar* bar = skinner->Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Vertical());
  const RECT real = ScreenRect(control->Handle());
  const RECT placed = ScreenRect(bar->Handle());
  EXPECT_TRUE(EqualRect(&real, &placed));

  const Image shot = WindowPixels(bar->Handle());
  EXPECT_EQ(shot.At(8, 8), StripPixel(Skin()->SkinScrollbar.get(), 9, 23, 8, 8));
  EXPECT_EQ(shot.At(8, 17 + 2), StripPixel(Skin()->SkinVertScrollThumb.get(), 1, 3, 8, 2));

  // The real bar tracks the click until the button goes up; it is let
  // go as soon as the click has reached it (the first auto-repeat is later).
  const int x = real.left + 8, y = real.bottom - 8;
  MouseMoveTo(x, y);
  bool released = false;
  TMenuWatch watch([&](HWND) {
    if (!bar->Pressed()) return false;
    LeftButtonAt(x, y, false);
    released = true;
    return true;
  });
  LeftButtonAt(x, y, true);
  ASSERT_TRUE(PumpUntil([&] { return released; }, 4000));
  PumpMessages(100);
  EXPECT_EQ(GetScrollPos(control->Handle(), SB_CTL), 1);
  SCROLLINFO now{sizeof now, SIF_ALL};
  GetScrollInfo(control->Handle(), SB_CTL, &now);
  // The expected thumb place is worked out again from the control's scroll info after the click,
  // with the system arrow size.
  const TBarThumb thumb = ControlBarThumb(217, GetSystemMetrics(SM_CXHSCROLL), now);
  const Image after = WindowPixels(bar->Handle());
  EXPECT_EQ(after.At(8, thumb.start + 2), StripPixel(Skin()->SkinVertScrollThumb.get(), 1, 3, 8, 2));

  // Hiding the control hides the bar laid over it.
  control->Hide();
  PumpMessages(50);
  EXPECT_FALSE(IsWindowVisible(bar->Handle()));
}

// CreateWindowExW makes the list a Unicode window; LBS_NOINTEGRALHEIGHT keeps its height at
// exactly 120, forty items overflow it vertically, and a 600-pixel horizontal extent on a
// 200-pixel list gives the horizontal bar a range.
TEST_F(SkinScrollBarsTest, RawListGetsBarsAndKeepsTextOutsideTheCodePage) {
  const HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 20, 20,
                                    200, 120, form_->Handle(), nullptr, MainInstance(), nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, LB_SETHORIZONTALEXTENT, 600, 0);
  for (int i = 0; i < 40; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"\x4E2D\x6587 item"));
  // The skinner is owned by the form, since the raw list has no control object to own it.
  auto* skinner = New<TSkinScrollbarH>(form_.get());
  skinner->AttachToHandle(list, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  PumpMessages(100);

  ASSERT_NE(skinner->VerticalBar(), nullptr);
  for (auto [bar, object] : {std::pair{skinner->VerticalBar(), OBJID_VSCROLL},
                             std::pair{skinner->HorizontalBar(), OBJID_HSCROLL}}) {
    EXPECT_TRUE(bar->Shown()) << object;
    const RECT real = BarInfo(list, object).rcScrollBar;
    const RECT placed = ScreenRect(bar->Handle());
    EXPECT_TRUE(EqualRect(&real, &placed)) << object;
  }
  // After the skinner attaches, the list is still a Unicode window, and a wide string added as
  // item 40, the forty-first, reads back unchanged.
  EXPECT_TRUE(IsWindowUnicode(list));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"\x65E5\x672C"));
  wchar_t text[32] = {};
  SendMessageW(list, LB_GETTEXT, 40, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::wstring(text), L"\x65E5\x672C");
  // Hiding the raw list hides both bars; destroying it leaves the skinner in the
  // kControlWindowGone state.
  ShowWindow(list, SW_HIDE);
  PumpMessages(50);
  EXPECT_FALSE(IsWindowVisible(skinner->VerticalBar()->Handle()));
  EXPECT_FALSE(IsWindowVisible(skinner->HorizontalBar()->Handle()));
  DestroyWindow(list);
  PumpMessages(50);
  EXPECT_EQ(skinner->StateCode(), kControlWindowGone);
}

// Attaching to the grid reports no border for bsNone and replaces FixedColor with the skin's face
// colour. SkinChanged applies that colour again, and Detach puts clRed back and drops the bars.
TEST_F(SkinScrollBarsTest, FixedColourAndBorderOfOtherScrollingControls) {
  auto* grid = New<TSkinTestGrid>(form_.get());
  grid->SetParent(form_.get());
  grid->SetBounds(20, 20, 100, 80);
  auto* skinner = New<TSkinScrollbar>(grid);
  skinner->AttachScrollbars(grid, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  EXPECT_FALSE(skinner->HasBorder());  // BorderStyle bsNone
  EXPECT_EQ(grid->FixedColor, Skin()->ColorButtonFace);
  // A skin change recolours again; detaching gives back the control's own colour.
  skinner->SkinChanged();
  EXPECT_EQ(grid->FixedColor, Skin()->ColorButtonFace);
  skinner->Detach();
  EXPECT_EQ(grid->FixedColor, clRed);
  EXPECT_EQ(skinner->VerticalBar(), nullptr);

  // A memo keeps its border with the subclass option of "singlescrollbar".
  TMemo* memo = AddMemo(150, 20);
  auto* single = New<TSkinScrollbar>(memo);
  // With subclass option 1 set before attaching, HasBorder reports false for this memo, while a
  // memo skinned with no option reports true.
  single->SetSubclassOption(1);
  single->AttachScrollbars(memo, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  EXPECT_FALSE(single->HasBorder());
  EXPECT_TRUE(SkinMemo(AddMemo(20, 150))->HasBorder());
}

// Range 0..100 with no page on a 17 by 20 bar: two 17-pixel arrows do not fit, so each end gets 10
// rows, drawn from its 17-row frame squeezed into them; window row 9 samples frame 9 at row 15,
// and window row 10 samples frame 13 at row 1.
TEST_F(SkinScrollBarsTest, BarShorterThanTwoArrowsSplitsItBetweenThemAndLightsTheHotOne) {
  auto* control = New<TSkinTestScrollBar>(form_.get());
  control->SetParent(form_.get());
  control->SetBounds(300, 20, 17, 20);
  SCROLLINFO range{sizeof range, SIF_RANGE | SIF_POS, 0, 100, 0, 0, 0};
  SetScrollInfo(control->Handle(), SB_CTL, &range, TRUE);
  auto* skinner = New<TSkinScControl>(control);
  skinner->AttachToScrollBar(control, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  // The cursor is parked at the screen's top-left corner, so no part of the bar starts out hot.
  MouseMoveTo(5, 5);
  TWScrollbar* bar = skinner->Bar();
  const TDataSkinObject* arrows = Skin()->SkinScrollbar.get();

  Image shot = WindowPixels(bar->Handle());
  ASSERT_EQ(shot.height, 20);
  EXPECT_EQ(shot.At(8, 2), StripPixel(arrows, 9, 23, 8, 3));
  EXPECT_EQ(shot.At(8, 9), StripPixel(arrows, 9, 23, 8, 15));
  EXPECT_EQ(shot.At(8, 10), StripPixel(arrows, 13, 23, 8, 1));
  EXPECT_EQ(shot.At(8, 17), StripPixel(arrows, 13, 23, 8, 12));

  // The mouse over the first arrow lights it; leaving puts it out.
  const RECT placed = ScreenRect(bar->Handle());
  // Three pixels into the top of the bar is the first arrow; HotPart reports it and it is drawn
  // from frame 12. Moving back to the corner returns HotPart to kBarNoPart and the arrow to frame
  // 9.
  MouseMoveTo(placed.left + 8, placed.top + 3);
  EXPECT_EQ(bar->HotPart(), kBarFirstArrow);
  shot = WindowPixels(bar->Handle());
  EXPECT_EQ(shot.At(8, 2), StripPixel(arrows, 12, 23, 8, 3));
  MouseMoveTo(5, 5);
  PumpUntil([&] { return bar->HotPart() == kBarNoPart; }, 1000);
  shot = WindowPixels(bar->Handle());
  EXPECT_EQ(shot.At(8, 2), StripPixel(arrows, 9, 23, 8, 3));
}

TEST_F(SkinScrollBarsTest, BorderIsPaintedOnRequestAndBarsFollowTheEnabledState) {
  TMemo* memo = AddMemo(20, 20);
  TSkinScrollbar* skinner = SkinMemo(memo);
  // A 24-bit white bitmap of the memo's size receives the border painted on request; SKM_PAINTINTO
  // takes its DC in wParam and answers with the marker passed in lParam.
  TOwn<TBitmap> target = Make<TBitmap>();
  target->SetPixelFormat(pf24bit);
  target->SetSize(220, 140);
  target->Canvas()->Brush()->SetColor(clWhite);
  target->Canvas()->FillRect(Rect(0, 0, 220, 140));
  const auto dc = reinterpret_cast<WPARAM>(target->Canvas()->Handle());
  EXPECT_EQ(SendMessageA(memo->Handle(), SKM_PAINTINTO, dc, SKIN_MARKER), SKIN_MARKER);
  EXPECT_EQ(PixelOf(target.get(), 0, 60), Rgb(Skin()->ColorButtonShadow));
  EXPECT_EQ(PixelOf(target.get(), 1, 60), Rgb(Skin()->ColorButtonFace));
  // Column 2 is still white: only the two border columns are painted into the DC.
  EXPECT_EQ(PixelOf(target.get(), 2, 60), 0xFFFFFFu);

  // Disabling the memo disables both replacement bars, and enabling it enables them again.
  memo->SetEnabled(false);
  EXPECT_FALSE(skinner->VerticalBar()->Enabled());
  EXPECT_FALSE(skinner->HorizontalBar()->Enabled());
  memo->SetEnabled(true);
  EXPECT_TRUE(skinner->VerticalBar()->Enabled());
}

// CM_RECREATEWND gives the memo a new window. The old skinner reports kControlWindowGone, and an
// SKM_REPLACESCROLL carrying the new handle in wParam waits in the form's queue for the window
// skinner; PM_REMOVE with that message as both filter bounds takes exactly it.
TEST_F(SkinScrollBarsTest, RecreatedWindowAsksTheWindowSkinnerForANewSkinner) {
  TMemo* memo = AddMemo(20, 20);
  TSkinScrollbar* skinner = SkinMemo(memo);
  const HWND old = memo->Handle();
  memo->Perform(CM_RECREATEWND, 0, 0);
  ASSERT_NE(memo->Handle(), old);
  EXPECT_EQ(skinner->StateCode(), kControlWindowGone);
  MSG request{};
  ASSERT_TRUE(PeekMessageA(&request, form_->Handle(), SKM_REPLACESCROLL, SKM_REPLACESCROLL, PM_REMOVE));
  EXPECT_EQ(reinterpret_cast<HWND>(request.wParam), memo->Handle());
}

TEST_F(SkinScrollBarsTest, HorizontalScrollBarControlFollowsItsPosition) {
  auto* control = New<TSkinTestScrollBar>(form_.get());
  // Kind is set before SetParent because CreateParams reads it only when the window is created.
  control->Kind = sbHorizontal;
  control->SetParent(form_.get());
  control->SetBounds(20, 200, 217, 17);
  SCROLLINFO range{sizeof range, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 21, 0, 0};
  SetScrollInfo(control->Handle(), SB_CTL, &range, TRUE);
  auto* skinner = New<TSkinScControl>(control);
  skinner->AttachToScrollBar(control, Skin(), windowSkinner_, windowSkinner_->ControlCanvas());
  PumpMessages(100);
  TWScrollbar* bar = skinner->Bar();
  EXPECT_FALSE(bar->Vertical());
  const TDataSkinObject* thumb = Skin()->SkinHorzScrollThumb.get();
  Image shot = WindowPixels(bar->Handle());
  EXPECT_EQ(shot.At(8, 8), StripPixel(Skin()->SkinScrollbar.get(), 1, 23, 8, 8));
  EXPECT_EQ(shot.At(shot.width - 9, 8), StripPixel(Skin()->SkinScrollbar.get(), 5, 23, 8, 8));
  EXPECT_EQ(shot.At(17 + 2, 8), StripPixel(thumb, 1, 3, 2, 8));

  // Scrolled by the program through the parent's notification, the bar
  // shows the thumb at its new place.
  for (int i = 0; i < 40; ++i)
    SendMessageA(form_->Handle(), WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(control->Handle()));
  PumpMessages(50);
  SCROLLINFO now{sizeof now, SIF_ALL};
  GetScrollInfo(control->Handle(), SB_CTL, &now);
  ASSERT_EQ(now.nPos, 40);
  const TBarThumb moved = ControlBarThumb(217, GetSystemMetrics(SM_CXHSCROLL), now);
  shot = WindowPixels(bar->Handle());
  EXPECT_EQ(shot.At(moved.start + 2, 8), StripPixel(thumb, 1, 3, 2, 8));
  // At its starting place, row 17 + 2 no longer shows the thumb.
  EXPECT_NE(shot.At(17 + 2, 8), StripPixel(thumb, 1, 3, 2, 8));
}

// A bar painted again in the same look is copied from its last drawing,
// yet a new skin loaded into its skin data shows at its next paint.
TEST_F(SkinScrollBarsTest, BarsShowANewSkinLoadedIntoTheirSkinData) {
  // This test reads its own skin component with one extra setting, so loading a new skin into its
  // data leaves the suite's shared skin unchanged; the holder is a local and lives until the end
  // of the test.
  const TOwn<TComponent> holder = ReadSkinComponent("PATTERN_SKN", "    SkinFormtype = sfDialog\n");
  TSkinData* skin = SkinDataOf(holder);
  TMemo* memo = AddMemo(20, 20);
  auto* skinner = New<TSkinScrollbar>(memo);
  skinner->AttachScrollbars(memo, skin, windowSkinner_, windowSkinner_->ControlCanvas());
  PumpMessages(150);
  const HWND bar = skinner->VerticalBar()->Handle();
  // The bar is first painted from the skin read here.
  const std::uint32_t before = StripPixel(skin->SkinScrollbar.get(), 9, 23, 8, 8);
  EXPECT_EQ(WindowPixels(bar).At(8, 8), before);

  const std::string package = ResourceBytes("VELQUIN_SKN");
  const auto size = static_cast<std::int32_t>(package.size());
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  // The package is written behind a 32-bit length so ReadSkinStream can read it back from position
  // 0 as length then bytes.
  stream->WriteBuffer(&size, sizeof size);
  stream->WriteBuffer(package.data(), size);
  stream->SetPosition(0);
  skin->ReadSkinStream(*stream);
  const std::uint32_t after = StripPixel(skin->SkinScrollbar.get(), 9, 23, 8, 8);
  // The check after the repaint only proves something if the new skin's pixel differs from the old
  // one.
  ASSERT_NE(after, before);
  // Painted again with the memo, the bar's look unchanged.
  memo->Repaint();
  PumpMessages(100);
  // Even though the bar's state is unchanged, its next paint shows the newly loaded skin rather
  // than a copy of its last drawing.
  EXPECT_EQ(WindowPixels(bar).At(8, 8), after);
  form_.reset();  // the skinner goes before its skin data
}
