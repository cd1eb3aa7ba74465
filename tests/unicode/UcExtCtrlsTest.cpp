// The Unicode panel through its real window, and the tray icon in Wine's
// notification area under Xvfb. Wine delivers no balloon notifications:
// the tests send the shell's callback message themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "ClassesWin.h"
#include "FreedMemory.h"
#include "Freer.h"
#include "MenuKeys.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "Themes.h"
#include "UcButtons.h"
#include "UcExtCtrls.h"
#include "UcMenus.h"

namespace {

// Used as the panel's caption and as the balloon text; it has four characters, which the panel
// test's ink width check relies on.
const WideString kLanguages = L"\x7FFB\x8BD1\x8BED\x79CD";  // 翻译语种
const WideString kTip = L"\x804A\x5929\x7FFB\x8BD1\x52A9\x624B";  // 聊天翻译助手
const WideString kStarted = L"\x7FFB\x8BD1\x5DF2\x542F\x52A8";   // 翻译已启动

// COLORREF keeps red in the low byte, but captured pixels are compared as 0xRRGGBB, so the bytes
// are swapped. For example, RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
std::uint32_t ScreenRgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// Counts only exact matches. A blended or anti-aliased pixel of a nearby colour is not counted.
int Count(const Image& img, COLORREF c) {
  int n = 0;
  for (std::uint32_t p : img.pixels) n += p == ScreenRgb(c);
  return n;
}

// Columns holding a dark (text) pixel in the row band given.
std::pair<int, int> InkColumns(const Image& img, int fromY, int toY) {
  // Both values stay -1 when no pixel in the band is dark. Callers read a first column of -1 as
  // "no text here".
  int first = -1, last = -1;
  // Columns are scanned left to right, so first ends as the leftmost column with ink and last as
  // the rightmost. The band covers rows fromY up to, but not including, toY.
  for (int x = 0; x < img.width; ++x)
    for (int y = fromY; y < toY; ++y) {
      const std::uint32_t p = img.At(x, y);
      // A pixel counts as ink only when each of its three channels is below 80, so only near-black
      // pixels are taken as text.
      if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) {
        if (first < 0) first = x;
        last = x;
      }
    }
  return {first, last};
}

// A 16 x 16 icon of one colour; the caller owns it.
HICON SolidIcon(COLORREF color) {
  // The colour is painted into a screen-compatible bitmap. That bitmap is deselected and its DC
  // freed before it becomes the icon's colour plane.
  HDC screen = GetDC(nullptr);
  HBITMAP image = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, image);
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{0, 0, 16, 16};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // 16 rows of 2 bytes each (16 one-bit pixels per row) make a monochrome AND mask. All zero bits
  // mean every pixel shows the colour bitmap, so the icon is fully opaque.
  const std::vector<BYTE> opaque(16 * 2, 0);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, opaque.data());
  // Fields are fIcon, the two hotspot values, the mask and the colour bitmap. CreateIconIndirect
  // makes its own copies of the bitmaps, so both are deleted just below.
  ICONINFO info{TRUE, 0, 0, mask, image};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(image);
  return icon;
}

// The colour in the middle of an icon.
COLORREF IconColor(HICON icon) {
  // Draws the icon onto a 16 x 16 screen-compatible bitmap and reads the pixel at (8, 8). The
  // result is a COLORREF, so callers compare it with RGB(...) directly.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP b = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, b);
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  const COLORREF c = GetPixel(dc, 8, 8);
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return c;
}

// The tray icon with its records and hidden window in reach.
class TTestTrayIcon : public TUcTrayIcon {
 public:
  using TUcTrayIcon::AnsiData;
  using TUcTrayIcon::WideData;
  using TUcTrayIcon::Window;
  // Acts as the shell's callback: CallbackMessage goes to the icon's hidden window with the icon's
  // uID as wParam and a mouse or balloon code as lParam. SendMessageW is synchronous, so every
  // handler has run by the time this returns.
  LRESULT Send(UINT code) { return SendMessageW(Window(), CallbackMessage, WideData().uID, code); }
  // The shell's own view of the icon, by a bare record of its identity.
  BOOL Shell(DWORD message) {
    NOTIFYICONDATAW data{};
    // Only the identity is filled in, so the version 2 size is enough.
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = Window();
    // The shell tells icons apart by window and uID. Known is expected to be true while the icon
    // is shown, so the component must register this same identity.
    data.uID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(Window()));
    return Shell_NotifyIconW(message, &data);
  }
  // NIM_MODIFY with no flags changes nothing. It succeeds only if the shell holds an icon of this
  // identity, so its result answers whether the icon is there.
  bool Known() { return Shell(NIM_MODIFY) != FALSE; }
};

// Each event is logged as a string in arrival order, so tests can compare whole sequences. `at`
// keeps the point of the last mouse-down.
struct TrayEvents : TObject {
  std::vector<std::string> log;
  POINT at{};
  // Gives the button name, then "+L", "+R" or "+M" for each button held in the shift state. A left
  // press with ssLeft gives "left+L"; any button other than left or right reads as "middle".
  static std::string Describe(TMouseButton button, TShiftState shift) {
    std::string s = button == mbLeft ? "left" : button == mbRight ? "right" : "middle";
    if (shift.Contains(ssLeft)) s += "+L";
    if (shift.Contains(ssRight)) s += "+R";
    if (shift.Contains(ssMiddle)) s += "+M";
    return s;
  }
  void Click(TObject*) { log.push_back("click"); }
  void DblClick(TObject*) { log.push_back("dblclick"); }
  void Down(TObject*, TMouseButton b, TShiftState s, int x, int y) {
    log.push_back("down " + Describe(b, s));
    at = POINT{x, y};
  }
  void Up(TObject*, TMouseButton b, TShiftState s, int, int) { log.push_back("up " + Describe(b, s)); }
  void Move(TObject*, TShiftState, int, int) { log.push_back("move"); }
  void Show(TObject*) { log.push_back("balloon show"); }
  void Hide(TObject*) { log.push_back("balloon hide"); }
  void Timeout(TObject*) { log.push_back("balloon timeout"); }
  void BalloonClick(TObject*) { log.push_back("balloon click"); }
};

class UcExtCtrls : public testing::Test {
 protected:
  // A fresh shown form is made for each test. Components made with New(form.get()) are owned by it
  // and freed with it.
  TOwn<TUcForm> form{NewForm<TUcForm>(nullptr)};
  TrayEvents events;
  void SetUp() override {
    form->SetBounds(100, 100, 360, 240);
    form->Show();
  }
  // The panel test switches theming off to get classic bevels. Restoring it in TearDown still
  // happens when a fatal assertion ends that test early.
  void TearDown() override { ThemeServices()->SetThemesSwitchedOff(false); }
  // Makes an icon owned by the form and routes every mouse and balloon event into `events`. The
  // icon is not in the shell until SetVisible(true).
  TTestTrayIcon* Tray() {
    auto* tray = New<TTestTrayIcon>(form.get());
    tray->OnClick = MakeEvent<&TrayEvents::Click>(&events);
    tray->OnDblClick = MakeEvent<&TrayEvents::DblClick>(&events);
    tray->OnMouseDown = MakeEvent<&TrayEvents::Down>(&events);
    tray->OnMouseUp = MakeEvent<&TrayEvents::Up>(&events);
    tray->OnMouseMove = MakeEvent<&TrayEvents::Move>(&events);
    tray->OnBalloonHintShow = MakeEvent<&TrayEvents::Show>(&events);
    tray->OnBalloonHintHide = MakeEvent<&TrayEvents::Hide>(&events);
    tray->OnBalloonHintTimeout = MakeEvent<&TrayEvents::Timeout>(&events);
    tray->OnBalloonHintClick = MakeEvent<&TrayEvents::BalloonClick>(&events);
    return tray;
  }
  static void SetIconOf(TUcTrayIcon* tray, COLORREF color) {
    // This TIcon is freed on return. Later checks read the shown colour back from the icon's
    // record, not from this object.
    TOwn<TIcon> icon = Make<TIcon>();
    icon->SetHandle(SolidIcon(color));
    tray->SetIcon(icon.get());
  }
  // Wine's notification area when no desktop shell shows the icons.
  static Image TrayArea() {
    // Lets pending messages run so the notification area has drawn the latest icon before it is
    // captured.
    PumpMessages(300);
    HWND area = FindWindowW(L"__winex11_standalone_tray", nullptr);
    // Returns an empty Image when the area window is missing or hidden. Callers treat empty pixels
    // as "no area".
    return area && IsWindowVisible(area) ? CaptureWindow(area) : Image{};
  }
};

// Sets the thread's keyboard state for the duration.
class TKeysDown {
 public:
  // Saves the thread's keyboard state and clears Shift, Ctrl and Alt. It then marks each given key
  // as down (high bit 0x80); the destructor puts the saved state back.
  explicit TKeysDown(std::initializer_list<int> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(std::begin(saved_), std::end(saved_), state);
    // The modifiers are cleared first so keys left down by an earlier case cannot leak in. The
    // empty case needs an empty shift state.
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) state[vk] = 0;
    for (int vk : keys) state[vk] = 0x80;
    SetKeyboardState(state);
  }
  ~TKeysDown() { SetKeyboardState(saved_); }
  TKeysDown(const TKeysDown&) = delete;
  TKeysDown& operator=(const TKeysDown&) = delete;

 private:
  BYTE saved_[256];
};

// Popup records which window is in the foreground at the moment the menu opens.
struct TrayMenuRecorder : TObject {
  int clicks = 0;
  HWND foreground = nullptr;
  void Click(TObject*) { ++clicks; }
  void Popup(TObject*) { foreground = GetForegroundWindow(); }
};

// The published fields below let form reading fill these pointers by name, so the test can reach
// the components after Make.
class TfrmUcExtCtrls : public TUcForm {
  DECLARE_CLASS(TfrmUcExtCtrls, TUcForm)
 public:
  TUcPanel* pnlStart = nullptr;
  TUcBitBtn* btnSendMessage = nullptr;
  TUcPopupMenu* pmTrayMenu = nullptr;
  TUcTrayIcon* UcTrayIcon1 = nullptr;
};
BEGIN_PUBLISHED(TfrmUcExtCtrls)
  PUBLISH_FIELD(TfrmUcExtCtrls, pnlStart)
  PUBLISH_FIELD(TfrmUcExtCtrls, btnSendMessage)
  PUBLISH_FIELD(TfrmUcExtCtrls, pmTrayMenu)
  PUBLISH_FIELD(TfrmUcExtCtrls, UcTrayIcon1)
END_PUBLISHED

}  // namespace

// ---- panel ----

TEST_F(UcExtCtrls, APanelShowsItsWideCaptionInsideItsBevels) {
  // With themes off, the panel draws classic bevels in the system colours that the pixel checks
  // expect.
  ThemeServices()->SetThemesSwitchedOff(true);
  auto* panel = New<TUcPanel>(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 10, 240, 60);
  panel->Font()->SetName(WideString(L"Tahoma"));
  panel->Font()->SetHeight(-16);
  panel->SetCaption(kLanguages);
  wchar_t cls[64], text[32];
  GetClassNameW(panel->Handle(), cls, 64);
  GetWindowTextW(panel->Handle(), text, 32);
  // The class name shows the panel got its own Unicode window class, not an 8-bit one.
  EXPECT_STREQ(cls, L"TUcPanel.UnicodeClass");
  EXPECT_EQ(WideString(text), kLanguages);
  EXPECT_EQ(panel->Caption(), kLanguages);

  Image shot = SaveWindowScreenshot(panel->Handle(), "ucpanel_caption");
  // Raised outer bevel: highlight at the top-left corner, shadow at the bottom-right, face inside.
  EXPECT_EQ(shot.At(0, 0), ScreenRgb(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(shot.At(239, 59), ScreenRgb(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(shot.At(5, 5), ScreenRgb(ColorToRGB(clBtnFace)));
  // Four characters, centred on the middle line.
  const auto ink = InkColumns(shot, 20, 40);
  ASSERT_GE(ink.first, 0);
  EXPECT_GE(ink.second - ink.first, 40);
  // For a 240-wide panel the centre lies between columns 119 and 120, so first + last is about
  // 239. A tolerance of 6 on the sum lets the text's midpoint drift by 3 pixels.
  EXPECT_LE(std::abs((ink.first + ink.second) - 239), 6);
  // No ink in the top rows means the caption was not wrapped onto a second line above.
  EXPECT_EQ(InkColumns(shot, 0, 18).first, -1);  // one line only

  // A lowered bevel swaps the corner colours, and left alignment puts the first ink within 4
  // columns of the left edge.
  panel->SetBevelOuter(bvLowered);
  panel->SetAlignment(taLeftJustify);
  shot = SaveWindowScreenshot(panel->Handle(), "ucpanel_lowered_left");
  EXPECT_EQ(shot.At(0, 0), ScreenRgb(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(shot.At(239, 59), ScreenRgb(ColorToRGB(clBtnHighlight)));
  EXPECT_LE(InkColumns(shot, 20, 40).first, 4);
}

// ---- tray icon ----

TEST_F(UcExtCtrls, TheTrayIconIsAddedAndModifiedWithChineseTipAndBalloon) {
  TTestTrayIcon* tray = Tray();
  EXPECT_EQ(tray->WideData().cbSize, 936u);
  EXPECT_EQ(tray->WideData().uCallbackMessage, 1025u);
  SetIconOf(tray, RGB(255, 0, 0));
  tray->SetVisible(true);
  EXPECT_TRUE(tray->Known());
  // The area must exist for the pixel checks. More than 100 of the icon's 256 pixels must be red.
  const Image area = TrayArea();
  ASSERT_FALSE(area.pixels.empty());
  SavePng(area, ScreenshotPath("tray_area"));
  EXPECT_GT(Count(area, RGB(255, 0, 0)), 100);

  tray->SetHint(kTip);
  tray->SetBalloonTitle(kStarted);
  tray->SetBalloonHint(kLanguages);
  tray->SetBalloonFlags(bfInfo);
  // Setting the balloon text alone shows nothing; ShowBalloonHint copies the texts and flags into
  // the record checked below.
  EXPECT_TRUE(tray->ShowBalloonHint());
  const NOTIFYICONDATAW& data = tray->WideData();
  EXPECT_EQ(WideString(data.szTip), kTip);
  EXPECT_EQ(WideString(data.szInfoTitle), kStarted);
  EXPECT_EQ(WideString(data.szInfo), kLanguages);
  EXPECT_EQ(data.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
  // NIF_INFO stays set while a balloon is pending.
  EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO));
  // The timeout is 3000 unless it is set.
  EXPECT_EQ(tray->BalloonTimeout(), 3000);

  // `data` refers to the icon's live record, so it already holds the new handle.
  SetIconOf(tray, RGB(0, 0, 255));  // changed in place
  EXPECT_EQ(IconColor(data.hIcon), RGB(0, 0, 255));
  const Image changed = TrayArea();
  EXPECT_GT(Count(changed, RGB(0, 0, 255)), 100);
  // No red pixels left means the icon was changed in place, not added a second time.
  EXPECT_EQ(Count(changed, RGB(255, 0, 0)), 0);

  tray->SetVisible(false);
  // Hiding removes the icon from the shell.
  EXPECT_FALSE(tray->Known());
}

TEST_F(UcExtCtrls, TrayTextsAreCutToTheirFieldsButKeptWhole) {
  TTestTrayIcon* tray = Tray();
  struct Case {
    const char* name;
    // Member pointers let one loop drive each setter and getter pair.
    void (TUcTrayIcon::*set)(const WideString&);
    const WideString& (TUcTrayIcon::*get)() const;
    const WCHAR* field;
    std::size_t length, kept;
  };
  const NOTIFYICONDATAW& data = tray->WideData();
  // Each field holds its WCHAR array's size minus the terminator: 128, 256 and 64 become 127, 255
  // and 63.
  const Case cases[] = {
      {"tip", &TUcTrayIcon::SetHint, &TUcTrayIcon::Hint, data.szTip, 200, 127},
      {"balloon", &TUcTrayIcon::SetBalloonHint, &TUcTrayIcon::BalloonHint, data.szInfo, 300, 255},
      {"title", &TUcTrayIcon::SetBalloonTitle, &TUcTrayIcon::BalloonTitle, data.szInfoTitle, 100, 63},
  };
  for (const Case& c : cases) {
    WideString text;
    // Every character is different, so a cut at the wrong place would show in the comparison.
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<WideChar>(0x4E00 + i);
    (tray->*c.set)(text);
    // The getter returns the whole text; only the record's field is cut.
    EXPECT_EQ((tray->*c.get)(), text) << c.name;
    EXPECT_EQ(WideString(c.field), text.substr(0, c.kept)) << c.name;
    // Another text of the same length, with the same 8-bit form ("???...").
    WideString other(c.length, L'\x4E2D');
    (tray->*c.set)(other);
    EXPECT_EQ((tray->*c.get)(), other) << c.name;
    EXPECT_EQ(WideString(c.field), other.substr(0, c.kept)) << c.name;
  }
  EXPECT_TRUE(data.uFlags & NIF_TIP);
  // An empty hint also clears NIF_TIP.
  tray->SetHint(L"");
  EXPECT_FALSE(data.uFlags & NIF_TIP);  // no tool tip at all
}

TEST_F(UcExtCtrls, MouseNotificationsBecomeEventsAtTheCursor) {
  // Events report the cursor position, not anything carried by the message. The last mouse-down
  // must therefore record (333, 222).
  SetCursorPos(333, 222);
  struct Case {
    const char* name;
    std::vector<UINT> codes;
    std::vector<std::string> log;
  };
  // A click is logged between the down and the up. An up without a down gives no click. Right and
  // middle double clicks log "dblclick" but no "click".
  const Case cases[] = {
      {"click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"down left+L", "click", "up left+L"}},
      {"double click",
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       {"down left+L", "click", "up left+L", "dblclick", "up left+L"}},
      {"up without down", {WM_LBUTTONUP}, {"up left+L"}},
      {"right", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}, {"down right+R", "up right+R", "dblclick"}},
      {"middle", {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}, {"down middle+M", "up middle+M", "dblclick"}},
      {"move", {WM_MOUSEMOVE}, {"move"}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh icon, freed at the end of its iteration, so a pending press cannot
    // carry over.
    TOwn<TTestTrayIcon> tray{static_cast<TTestTrayIcon*>(Tray())};
    events.log.clear();
    // Every mouse notification is answered with 0.
    for (UINT code : c.codes) EXPECT_EQ(tray->Send(code), 0) << c.name;
    EXPECT_EQ(events.log, c.log) << c.name;
  }
  EXPECT_EQ(events.at.x, 333);
  EXPECT_EQ(events.at.y, 222);
}

TEST_F(UcExtCtrls, BalloonNotificationsEndThePendingBalloon) {
  TTestTrayIcon* tray = Tray();
  const std::pair<UINT, const char*> cases[] = {{NIN_BALLOONSHOW, "balloon show"},
                                                {NIN_BALLOONHIDE, "balloon hide"},
                                                {NIN_BALLOONTIMEOUT, "balloon timeout"},
                                                {NIN_BALLOONUSERCLICK, "balloon click"}};
  for (auto [code, event] : cases) {
    // Each notification clears NIF_INFO, so the balloon is armed again for every case.
    tray->ShowBalloonHint();
    EXPECT_TRUE(tray->WideData().uFlags & NIF_INFO);
    events.log.clear();
    tray->Send(code);
    // Each of the four codes ends the pending balloon and fires exactly one event.
    EXPECT_FALSE(tray->WideData().uFlags & NIF_INFO) << event;
    EXPECT_EQ(events.log, std::vector<std::string>{event});
  }
}

TEST_F(UcExtCtrls, ARightClickPopsUpTheMenuAtTheCursor) {
  TTestTrayIcon* tray = Tray();
  auto* menu = New<TUcPopupMenu>(form.get());
  auto* item = New<TUcMenuItem>(menu);
  item->SetCaption(L"\x663E\x793A\x4E3B\x7A97\x53E3");  // 显示主窗口
  menu->Items()->Add(item);
  TrayMenuRecorder recorder;
  item->OnClick = MakeEvent<&TrayMenuRecorder::Click>(&recorder);
  menu->OnPopup = MakeEvent<&TrayMenuRecorder::Popup>(&recorder);
  tray->SetPopupMenu(menu);
  SetCursorPos(300, 200);
  {
    // While TMenuKeys is in scope, Down and then Return pick the menu's only item during the popup
    // started by the right-button up.
    TMenuKeys keys({VK_DOWN, VK_RETURN});
    tray->Send(WM_RBUTTONUP);
  }
  // The item's click may come after Send returns, so messages are pumped until it arrives.
  ASSERT_TRUE(PumpUntil([&] { return recorder.clicks == 1; }, 2000));
  // The application window is in the foreground when OnPopup runs.
  EXPECT_EQ(recorder.foreground, Application->Handle());
  EXPECT_EQ(menu->PopupComponent(), form.get());
  EXPECT_FALSE(menu->AutoPopup());
  // The popup point is the cursor position set above, not anything carried by the message.
  EXPECT_EQ(menu->PopupPoint().x, 300);
  EXPECT_EQ(menu->PopupPoint().y, 200);

  // A freed menu is forgotten.
  Free(menu);
  // Freeing the menu clears the icon's reference to it. A right-button up then only logs its mouse
  // event.
  EXPECT_EQ(tray->PopupMenu(), nullptr);
  events.log.clear();
  tray->Send(WM_RBUTTONUP);
  EXPECT_EQ(events.log, std::vector<std::string>{"up right+R"});
}

TEST_F(UcExtCtrls, AnIconFreedByItsLeftButtonEventIsTouchedNoMore) {
  struct TCase {
    const char* name;
    void (*hook)(TUcTrayIcon*, TFreer&);
    std::vector<UINT> codes;
    std::vector<std::string> log;  // the events of the icon before it went
  };
  const TCase cases[] = {
      {"OnMouseDown",
       [](TUcTrayIcon* t, TFreer& f) { t->OnMouseDown = MakeEvent<&TFreer::MouseEvent>(&f); },
       {WM_LBUTTONDOWN, WM_LBUTTONUP},
       {}},
      {"OnClick",
       [](TUcTrayIcon* t, TFreer& f) { t->OnClick = MakeEvent<&TFreer::Event>(&f); },
       {WM_LBUTTONDOWN, WM_LBUTTONUP},
       {"down left+L"}},
  };
  // Each case hooks an event that frees the icon partway through the message sequence.
  const TFreedMemoryHeld held;
  for (const TCase& c : cases) {
    TTestTrayIcon* tray = Tray();
    TFreer freer;
    c.hook(tray, freer);
    // The window and uID are saved first because the tray pointer must not be used once the icon
    // is freed.
    freer.victim = tray;
    const HWND window = tray->Window();
    const UINT id = tray->WideData().uID;
    events.log.clear();
    // This first call clears any earlier reading, so the check below covers only this case's
    // messages.
    FreedMemoryWritten();
    // The messages are sent straight to the saved window, since calling Send would read the freed
    // object.
    for (UINT code : c.codes) SendMessageW(window, TUcTrayIcon::CallbackMessage, id, code);
    EXPECT_EQ(freer.victim, nullptr) << c.name;
    EXPECT_EQ(freer.calls, 1) << c.name;
    EXPECT_EQ(events.log, c.log) << c.name;
    EXPECT_FALSE(FreedMemoryWritten()) << c.name;
  }
}

// Frees a component when its posted message is processed.
struct TPostedFree : TObject {
  TComponent* victim = nullptr;
  // The hidden window is made when the object is built and destroyed by its destructor.
  HWND window = AllocateHWnd(MakeEvent<&TPostedFree::WndProc>(this));
  ~TPostedFree() { DeallocateHWnd(window); }
  void Post(TComponent* c) {
    victim = c;
    // The message is posted, not sent, so the free happens only when a message loop next runs.
    PostMessageW(window, WM_APP, 0, 0);
  }
  void WndProc(TMessage& m) {
    // std::exchange clears victim before the free. A null victim then proves the free ran, and a
    // second WM_APP frees nothing.
    if (m.Msg == WM_APP && victim) Free(std::exchange(victim, nullptr));
  }
};

// Before its menu pops up the icon lets the application process its
// messages, which may free the menu or the icon itself.
TEST_F(UcExtCtrls, ARightClickPopsUpNothingWhenItsMenuOrItselfIsFreedMeanwhile) {
  struct TEscapedPopup : TObject {
    int popups = 0;
    void Popup(TObject*) {
      ++popups;
      // If a menu did open, the posted Escape closes it instead of leaving the test stuck in the
      // menu loop.
      PostMessageW(Application->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);  // ends the menu
    }
  };
  for (bool iconFreed : {false, true}) {
    TTestTrayIcon* tray = Tray();
    auto* menu = New<TUcPopupMenu>(form.get());
    menu->Items()->Add(New<TUcMenuItem>(menu));
    TEscapedPopup recorder;
    menu->OnPopup = MakeEvent<&TEscapedPopup::Popup>(&recorder);
    tray->SetPopupMenu(menu);
    TPostedFree freer;
    // The posted message frees either the icon or its menu during the message processing the icon
    // does before showing the menu.
    freer.Post(iconFreed ? static_cast<TComponent*>(tray) : menu);
    events.log.clear();
    tray->Send(WM_RBUTTONUP);
    // A null victim shows the posted free ran inside Send.
    EXPECT_EQ(freer.victim, nullptr) << iconFreed;
    EXPECT_EQ(events.log, std::vector<std::string>{"up right+R"}) << iconFreed;
    EXPECT_EQ(recorder.popups, 0) << "icon freed: " << iconFreed;
    // Whichever of the two was not freed is freed here, so nothing outlives its iteration.
    if (iconFreed) Free(menu);
    else Free(tray);
  }
}

TEST_F(UcExtCtrls, TheShellsRefusalsRaiseExceptWhileLoading) {
  TTestTrayIcon* tray = Tray();
  // The shell already holds an icon of this identity: it refuses the add.
  ASSERT_TRUE(tray->Shell(NIM_ADD));
  try {
    tray->SetVisible(true);
    FAIL() << "no exception";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), L"Cannot create shell notification icon");
  }
  // Visible stays true despite the exception, so the next SetVisible(true) is no change and
  // neither adds nor throws.
  EXPECT_TRUE(tray->Visible());
  tray->SetVisible(true);  // unchanged: no second add

  // Removed behind its back: hiding is refused.
  ASSERT_TRUE(tray->Shell(NIM_DELETE));
  try {
    tray->SetVisible(false);
    FAIL() << "no exception";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), L"Cannot remove shell notification icon");
  }
  EXPECT_FALSE(tray->Visible());

  // The shell no longer holds the identity, so this add succeeds.
  tray->SetVisible(true);
  EXPECT_TRUE(tray->Known());
  // While csLoading is set, hiding does not remove the icon from the shell.
  tray->SetComponentState(csLoading, true);
  tray->SetVisible(false);  // no removal while the form is read
  tray->SetComponentState(csLoading, false);
  EXPECT_TRUE(tray->Known());
  Free(tray);  // the icon goes with the component
}

TEST_F(UcExtCtrls, TheIconFollowsTheShellsAndTheSessionsLife) {
  TTestTrayIcon* tray = Tray();
  SetIconOf(tray, RGB(0, 128, 0));
  tray->SetVisible(true);
  ASSERT_TRUE(tray->Shell(NIM_DELETE));
  EXPECT_FALSE(tray->Known());
  // A restarted shell announces itself; the icon comes back.
  SendMessageW(tray->Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(tray->Known());

  // Answering 1 lets the session end.
  EXPECT_EQ(SendMessageW(tray->Window(), WM_QUERYENDSESSION, 0, 0), 1);
  // An end-session with FALSE (cancelled) keeps the icon; with TRUE the icon is removed.
  SendMessageW(tray->Window(), WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(tray->Known());
  SendMessageW(tray->Window(), WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(tray->Known());
}

TEST_F(UcExtCtrls, WithoutAnIconTheApplicationsIconIsShown) {
  TOwn<TIcon> saved = Make<TIcon>();
  saved->Assign(Application->Icon());
  // The yellow application icon is in place only until the tray is shown. The later check shows
  // the record kept that yellow icon after the application icon was restored.
  Application->Icon()->SetHandle(SolidIcon(RGB(255, 255, 0)));
  TTestTrayIcon* tray = Tray();
  tray->SetVisible(true);
  Application->Icon()->Assign(saved.get());
  ASSERT_NE(tray->WideData().hIcon, nullptr);
  EXPECT_EQ(IconColor(tray->WideData().hIcon), RGB(255, 255, 0));
  EXPECT_TRUE(tray->Known());
}

TEST_F(UcExtCtrls, AnimationStepsThroughTheIconsAndKeepsTheLastFrame) {
  TOwn<TImageList> icons = Make<TImageList>(nullptr);
  const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (COLORREF c : colors) {
    TOwn<TIcon> icon = Make<TIcon>();
    icon->SetHandle(SolidIcon(c));
    icons->AddIcon(icon.get());
  }
  TTestTrayIcon* tray = Tray();
  struct Frames : TObject {
    TUcTrayIcon* tray = nullptr;
    std::vector<int> shown;
    // Records the current IconIndex each time OnAnimate fires.
    void Animate(TObject*) { shown.push_back(tray->IconIndex()); }
  } frames;
  frames.tray = tray;
  tray->OnAnimate = MakeEvent<&Frames::Animate>(&frames);
  tray->SetIcons(icons.get());
  // The default interval is 1000; 20 makes the frames come quickly.
  EXPECT_EQ(tray->AnimateInterval(), 1000u);
  tray->SetAnimateInterval(20);
  tray->SetAnimate(true);
  tray->SetVisible(true);
  ASSERT_TRUE(PumpUntil([&] { return frames.shown.size() >= 4; }, 3000));
  // With three images, the steps go 0, 1, 2 and then wrap back to 0.
  EXPECT_EQ(std::vector<int>(frames.shown.begin(), frames.shown.begin() + 4), (std::vector<int>{0, 1, 2, 0}));

  tray->SetAnimate(false);
  // After animation stops, no further step may arrive while messages are pumped.
  const std::size_t steps = frames.shown.size();
  PumpMessages(100);
  EXPECT_EQ(frames.shown.size(), steps);
  // The component's Icon and the shell record both show the colour of the index reached, so the
  // last frame stays.
  EXPECT_EQ(IconColor(tray->Icon()->Handle()), colors[tray->IconIndex()]);
  EXPECT_EQ(IconColor(tray->WideData().hIcon), colors[tray->IconIndex()]);

  // A freed image list is forgotten.
  icons.reset();
  EXPECT_EQ(tray->Icons(), nullptr);
}

TEST(UcTrayIcon, ShiftStateComesFromTheKeyboard) {
  struct Case {
    std::initializer_list<int> keys;
    TShiftState shift;
  };
  // Three cases: no keys, Shift alone, and Ctrl with Alt (VK_MENU is the Alt key).
  for (const Case& c : {Case{{}, {}}, Case{{VK_SHIFT}, {ssShift}}, Case{{VK_CONTROL, VK_MENU}, {ssCtrl, ssAlt}}}) {
    TKeysDown down(c.keys);
    EXPECT_EQ(ShiftStateFromKeyboard(), c.shift);
  }
}

TEST(UcTrayIcon, OffTheUnicodePlatformTheEightBitRecordIsUsed) {
  // The platform flag is global, so it is saved and set back after the block.
  const bool saved = IsUnicodePlatform;
  IsUnicodePlatform = false;
  {
    // Made with no owner and freed by TOwn when the block ends, before the flag is restored.
    TOwn<TTestTrayIcon> tray{New<TTestTrayIcon>(nullptr)};
    EXPECT_EQ(tray->AnsiData().cbSize, 488u);
    EXPECT_EQ(tray->WideData().cbSize, 0u);
    tray->SetHint(WideString(200, L'a'));
    // 200 characters are cut to the 127 that szTip can hold.
    EXPECT_EQ(std::string(tray->AnsiData().szTip), std::string(127, 'a'));
    tray->SetBalloonTitle(L"\x4E2D" + WideString(70, L'b'));
    // The Chinese character becomes '?' in the 8-bit form. Of the 71 characters, the 63 that fit
    // are '?' and 62 'b'.
    EXPECT_EQ(std::string(tray->AnsiData().szInfoTitle), "?" + std::string(62, 'b'));
    tray->SetBalloonTimeout(5000);
    EXPECT_EQ(tray->AnsiData().uTimeout, 5000u);
    // Showing and hiding go through the 8-bit record.
    tray->SetVisible(true);
    tray->SetVisible(false);
  }
  IsUnicodePlatform = saved;
}

// ---- form reading ----

TEST_F(UcExtCtrls, AFormDescriptionShowsItsTrayIconPanelAndGlyphButton) {
  // The class must be registered before its description can be read.
  RegisterClasses({TfrmUcExtCtrls::StaticClass()});
  TOwn<TfrmUcExtCtrls> read = Make<TfrmUcExtCtrls>(nullptr);
  // The icon is read before Visible: the first add shows it.
  TUcTrayIcon* tray = read->UcTrayIcon1;
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->Visible());
  EXPECT_EQ(tray->Hint(), kTip);
  EXPECT_EQ(tray->PopupMenu(), read->pmTrayMenu);
  // 256 green pixels are the whole 16 x 16 icon.
  EXPECT_EQ(Count(TrayArea(), RGB(0, 128, 0)), 256);

  EXPECT_EQ(read->pnlStart->Caption(), kStarted);
  TUcBitBtn* send = read->btnSendMessage;
  EXPECT_EQ(send->Caption(), L"\x53D1\x9001");
  EXPECT_EQ(send->Hint(), L"\x53D1\x9001\x6D88\x606F");
  EXPECT_TRUE(send->Default());
  EXPECT_EQ(send->Layout(), blGlyphTop);
  // Two glyphs in a 32-wide bitmap give two 16-wide images.
  EXPECT_EQ(send->NumGlyphs(), 2);
  EXPECT_EQ(send->Glyph()->Width(), 32);
  read->Show();
  const Image shot = SaveWindowScreenshot(read->Handle(), "ucextctrls_form");
  EXPECT_EQ(Count(shot, RGB(255, 0, 0)), 64);  // the up image of the glyph
  EXPECT_EQ(Count(shot, RGB(255, 0, 255)), 0);

  read.reset();
  // Once the form is freed, the area is either gone or shows no green icon.
  EXPECT_TRUE(TrayArea().pixels.empty() || Count(TrayArea(), RGB(0, 128, 0)) == 0);
}
