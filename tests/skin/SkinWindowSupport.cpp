/*
 * Implements the helpers the window-skinning tests share. A skin component is built by writing
 * form text in which the skin package, led by its 32-bit length, is a hex property, then reading
 * that text with a TReader. Showing a form pumps messages until the skin manager's skinner for its
 * window runs and the window answers SKM_ISSKINNED. Pixel helpers reorder GDI colours to
 * 0x00RRGGBB and find the columns where two pictures differ. TMenuWatch reaches its thread timer
 * through one module-wide pointer, and TLaterSubclass keeps all its state in static members, so
 * each serves one watch or one window at a time.
 */
#include "SkinWindowSupport.h"

#include <algorithm>

#include "ClassesWin.h"
#include "FormText.h"
#include "MenuKeys.h"
#include "SkinManager.h"
#include "TestEnvironment.h"
#include "UserInput.h"

namespace {

// The value's four bytes in the machine's byte order, which on Windows is little-endian.
std::string Int32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Set by a watch's constructor and cleared by its destructor; the timer callback has no other way
// to find the watch, so a second live watch would take over the first one's ticks.
TMenuWatch* activeWatch = nullptr;

}  // namespace

std::string ResourceBytes(const char* name) {
  // The stream's memory is copied into the string, so the bytes outlive the stream freed on
  // return.
  TOwn<TResourceStream> r = Make<TResourceStream>(MainInstance(), name, RT_RCDATA);
  return std::string(static_cast<const char*>(r->Memory()), static_cast<std::size_t>(r->Size()));
}

TOwn<TComponent> ReadSkinComponent(const char* resource, const std::string& properties) {
  const std::string package = ResourceBytes(resource);
  // The property lines are inserted as they stand, between Active and SkinStream, so the caller's
  // lines must be complete and indented to the inner object's depth.
  std::string text = "object Holder: TComponent\n  object SkinData1: TSkinData\n    Active = True\n" + properties;
  const std::string size = Int32(static_cast<std::int32_t>(package.size()));
  // The binary property is the package's size followed by the package itself, all as hex. A
  // 1000-byte package (0x3E8) is led by the bytes E8 03 00 00, then 2000 hex digits of content.
  text += "    SkinStream = {" + BinToHex(size.data(), 4) + BinToHex(package.data(), package.size());
  text += "}\n  end\nend\n";
  TOwn<TComponent> root = Make<TComponent>(nullptr);
  TOwn<TReader> reader = Make<TReader>();
  // The root becomes the owner of the SkinData1 that is read, so SkinDataOf finds it by name until
  // the returned holder is freed.
  reader->ReadRootComponent(root.get(), ParseFormText(text));
  return root;
}

TSkinData* SkinDataOf(const TOwn<TComponent>& holder) { return Cast<TSkinData>(holder->FindComponent("SkinData1")); }

TOwn<TForm> MakeForm(TFormBorderStyle border, int left, int top, int clientWidth, int clientHeight,
                     const char* caption) {
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  form->SetBorderStyle(border);
  form->SetLeft(left);
  form->SetTop(top);
  form->SetClientWidth(clientWidth);
  form->SetClientHeight(clientHeight);
  form->SetCaption(caption);
  return form;
}

TSkinForm* WaitSkinned(HWND window) {
  TSkinForm* skinner = nullptr;
  // Polls for up to 3000 ms. The skinner must be found again on each poll, since it may not exist
  // yet when the form is first shown.
  PumpUntil(
      [&] {
        skinner = SkinManager ? SkinManager->FindSkinForm(window) : nullptr;
        return skinner && skinner->Stage() == kStageRunning && SendMessageA(window, SKM_ISSKINNED, 0, 0) == 1;
      },
      3000);
  // Lets the start message's work settle. The skinner is looked up once more whatever the wait
  // gave, so a timed-out wait can still return a skinner that is not running.
  PumpMessages(100);
  return SkinManager ? SkinManager->FindSkinForm(window) : nullptr;
}

TSkinForm* ShowSkinned(TForm* form) {
  form->Show();
  // Activates the form so the skin draws it as active, in the colours the tests compare against.
  SetForegroundWindow(form->Handle());
  return WaitSkinned(form->Handle());
}

TSkinForm* ShowSkinnedWithoutFrame(TForm* form, TSkinData* skin) {
  // Main-menu skinning is off only while the skinner is created, then put back for the following
  // tests.
  skin->SkinControls.Exclude(xcMainMenu);
  TSkinForm* skinner = ShowSkinned(form);
  skin->SkinControls.Include(xcMainMenu);
  return skinner;
}

std::uint32_t PixelOf(TBitmap* bitmap, int x, int y) {
  const COLORREF c = GetPixel(bitmap->Canvas()->Handle(), x, y);
  // GetPixel returns 0x00BBGGRR; the channels are swapped to 0x00RRGGBB. Pure red, 0x000000FF from
  // GDI, becomes 0x00FF0000.
  return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

std::uint32_t FramePixel(TBitmap* strip, int frame, int count, bool stacked, int x, int y) {
  // Frames count from 1. In a stacked strip 60 pixels high with 3 frames, pixel (x, 5) of frame 2
  // is read at row 20 + 5 = 25.
  if (stacked) return PixelOf(strip, x, (frame - 1) * (strip->Height() / count) + y);
  return PixelOf(strip, (frame - 1) * (strip->Width() / count) + x, y);
}

Image WindowPixels(HWND window) { return CaptureWindowDC(window); }

Image DrawnMenuItem(TSkinForm* skinner, TMenuItem* item, const TRect& rect) {
  Image image;
  image.width = rect.right - rect.left;
  image.height = rect.bottom - rect.top;
  TOwn<TBitmap> face = Make<TBitmap>();
  face->SetPixelFormat(pf24bit);
  face->SetSize(image.width, image.height);
  // The item is painted at the bitmap's origin and read back row by row, top to bottom.
  skinner->DrawMenuItem(item, face->Canvas(), Rect(0, 0, image.width, image.height), false);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(PixelOf(face.get(), x, y));
  return image;
}

TColumns ChangedColumns(const Image& before, const Image& after, const RECT& area,
                        std::optional<std::uint32_t> colour) {
  // first starts past the area and last before it, so when nothing changes the result is {0, -1},
  // whose Width is 0.
  int first = area.right, last = -1;
  // The area is clipped to the after picture's size, so an area wider than the window only scans
  // real pixels.
  for (int y = std::max(0L, area.top); y < std::min<LONG>(after.height, area.bottom); ++y)
    for (int x = std::max(0L, area.left); x < std::min<LONG>(after.width, area.right); ++x) {
      // With a colour, only pixels that newly take it count. Text in the title colour is then
      // found even when the background behind it changes too.
      const bool changed = colour ? after.At(x, y) == *colour && before.At(x, y) != *colour
                                  : after.At(x, y) != before.At(x, y);
      if (changed) first = std::min(first, x), last = std::max(last, x);
    }
  return last < 0 ? TColumns{0, -1} : TColumns{first, last};
}

LPARAM ScreenPointAt(HWND window, int x, int y) {
  RECT r{};
  GetWindowRect(window, &r);
  // Coordinates are taken from the window rectangle's corner, frame included, not from the client
  // area.
  return MAKELPARAM(r.left + x, r.top + y);
}

LRESULT HitTestAt(HWND window, int x, int y) {
  return SendMessageA(window, WM_NCHITTEST, 0, ScreenPointAt(window, x, y));
}

HWND OpenMenuWindow() { return FindThreadMenu(GetCurrentThreadId()); }

TMenuWatch::TMenuWatch(std::function<bool(HWND)> look) : look_(std::move(look)) {
  activeWatch = this;
  // A thread timer with a callback and no window; menu loops dispatch it too, so Look runs while a
  // menu is open.
  timer_ = SetTimer(nullptr, 0, 50, &TMenuWatch::Tick);
}

TMenuWatch::~TMenuWatch() {
  KillTimer(nullptr, timer_);
  activeWatch = nullptr;
}

void __stdcall TMenuWatch::Tick(HWND, UINT, UINT_PTR, DWORD) {
  TMenuWatch* watch = activeWatch;
  // done_ stops a second EndMenu once the menu has already been ended.
  if (!watch || watch->done_) return;
  ++watch->ticks_;
  // The limit ends a menu after 60 ticks of 50 ms, about three seconds, even if Look never answers
  // true.
  if (watch->look_(OpenMenuWindow()) || watch->ticks_ > 60) {
    watch->done_ = true;
    EndMenu();
  }
}

void TLaterSubclass::Put(HWND window, bool wide) {
  unicode = wide;
  // The counts start again, so earlier windows do not add to them.
  seen = 0;
  sawLast = false;
  saved = Set(window, &Proc);
}

LRESULT CALLBACK TLaterSubclass::Proc(HWND window, UINT msg, WPARAM w, LPARAM l) {
  ++seen;
  // The replaced procedure goes back in before the last message is passed on, so nothing still
  // points at Proc once the window is gone.
  if (msg == WM_NCDESTROY) {
    sawLast = true;
    Set(window, saved);
  }
  // Messages are handed on with the CallWindowProc of the same character set the procedure was put
  // with.
  return unicode ? CallWindowProcW(saved, window, msg, w, l) : CallWindowProcA(saved, window, msg, w, l);
}

LONG_PTR TLaterSubclass::Current(HWND window) {
  return unicode ? GetWindowLongPtrW(window, GWLP_WNDPROC) : GetWindowLongPtrA(window, GWLP_WNDPROC);
}

WNDPROC TLaterSubclass::Set(HWND window, WNDPROC proc) {
  const auto value = reinterpret_cast<LONG_PTR>(proc);
  return reinterpret_cast<WNDPROC>(unicode ? SetWindowLongPtrW(window, GWLP_WNDPROC, value)
                                           : SetWindowLongPtrA(window, GWLP_WNDPROC, value));
}

std::string TextOf(HWND window) {
  char text[64] = {};
  // Longer texts are cut to 63 characters plus the terminator.
  GetWindowTextA(window, text, sizeof text);
  return text;
}

void ExpectALaterSubclassKeepsItsPlace(HWND window, bool unicode, const std::function<void()>& letGo) {
  TLaterSubclass::Put(window, unicode);
  letGo();
  // Letting the skinner go must not have written its own saved procedure over this later one.
  EXPECT_EQ(TLaterSubclass::Current(window), reinterpret_cast<LONG_PTR>(&TLaterSubclass::Proc));
  // The skinner's procedure stays in the chain behind it, passing on.
  TLaterSubclass::seen = 0;
  SetWindowTextA(window, "passed on");
  EXPECT_GT(TLaterSubclass::seen, 0);
  EXPECT_EQ(TextOf(window), "passed on");
  // Also once the later one gives back what it replaced, and until the
  // window goes.
  TLaterSubclass::Set(window, TLaterSubclass::saved);
  SetWindowTextA(window, "given back");
  EXPECT_EQ(TextOf(window), "given back");
}

void MouseMoveTo(int x, int y) {
  SendMouse(0, x, y);
  // The pause lets the window handle the moved cursor before anything else is sent.
  PumpMessages(60);
}

void MouseClickAt(int x, int y) {
  MouseMoveTo(x, y);
  SendMouse(MOUSEEVENTF_LEFTDOWN, x, y);
  PumpMessages(60);
  SendMouse(MOUSEEVENTF_LEFTUP, x, y);
  PumpMessages(60);
}
