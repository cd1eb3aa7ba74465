// Helpers of the window-skinning tests: a skin component read from a
// form description, test forms shown and skinned, pixels of skin images
// and of the screen, and a watch that looks at open popup menus from
// inside their menu loop.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Forms.h"
#include "Screenshot.h"
#include "SkinData.h"
#include "SkinForm.h"

// A component holding "SkinData1" with the package of the resource
// (PATTERN_SKN or VELQUIN_SKN) and extra property lines.
TOwn<TComponent> ReadSkinComponent(const char* resource, const std::string& properties = "");
TSkinData* SkinDataOf(const TOwn<TComponent>& holder);

// Tests of one suite share a component holding the pattern skin.
class PatternSkinTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Holder() = ReadSkinComponent("PATTERN_SKN"); }
  static void TearDownTestSuite() { Holder().reset(); }
  static TSkinData* Skin() { return SkinDataOf(Holder()); }

 private:
  static TOwn<TComponent>& Holder() {
    static TOwn<TComponent> holder;
    return holder;
  }
};
// The bytes of an RCDATA resource of the test program.
std::string ResourceBytes(const char* name);

// A form without description, placed and sized by its client area.
TOwn<TForm> MakeForm(TFormBorderStyle border, int left, int top, int clientWidth, int clientHeight,
                     const char* caption = "Skin");
// Shows and activates the form, then waits for its skinner to run.
TSkinForm* ShowSkinned(TForm* form);
// The same with frame skinning off in the skin while the form is skinned:
// only its controls are.
TSkinForm* ShowSkinnedWithoutFrame(TForm* form, TSkinData* skin);
// Waits until the window is skinned and its start message has run.
TSkinForm* WaitSkinned(HWND window);

// 0x00RRGGBB of a bitmap's pixel, as Image pixels are.
std::uint32_t PixelOf(TBitmap* bitmap, int x, int y);
// Pixel (x, y) of frame `frame` (from 1) of a strip of `count` frames.
std::uint32_t FramePixel(TBitmap* strip, int frame, int count, bool stacked, int x, int y);
// The window's own pixels (frame included) through its window DC.
Image WindowPixels(HWND window);

// The item as the window skinner's item painter draws it, not selected,
// in a picture of the rectangle's size.
Image DrawnMenuItem(TSkinForm* skinner, TMenuItem* item, const TRect& rect);

// The columns of the area in which the second picture differs from the
// first, counting only pixels that take the colour when one is given;
// Width is 0 when there are none.
struct TColumns {
  int first;
  int last;
  int Width() const { return last - first + 1; }
};
TColumns ChangedColumns(const Image& before, const Image& after, const RECT& area,
                        std::optional<std::uint32_t> colour = std::nullopt);

// The point's answer to WM_NCHITTEST, the point given in window coordinates.
LRESULT HitTestAt(HWND window, int x, int y);
// lParam of a non-client mouse message at a point in window coordinates.
LPARAM ScreenPointAt(HWND window, int x, int y);

// The visible popup-menu window of this thread, or null.
HWND OpenMenuWindow();

// While alive, Look is called every 50 ms on this thread, also inside
// menu loops, with the open popup-menu window (or null); the menu is
// ended once Look answers true, or after about three seconds.
class TMenuWatch {
 public:
  explicit TMenuWatch(std::function<bool(HWND)> look);
  ~TMenuWatch();
  TMenuWatch(const TMenuWatch&) = delete;
  TMenuWatch& operator=(const TMenuWatch&) = delete;
  int Ticks() const { return ticks_; }

 private:
  static void __stdcall Tick(HWND, UINT, UINT_PTR, DWORD);
  std::function<bool(HWND)> look_;
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool done_ = false;
};

// A procedure put in front of a window's after a skinner's, as another
// library would: it counts the messages that pass and hands them on. At
// the window's last message it first gives back what it replaced.
struct TLaterSubclass {
  static inline WNDPROC saved = nullptr;
  static inline bool unicode = false;
  static inline int seen = 0;
  static inline bool sawLast = false;
  // In front of the window's procedure, put with the setter of the
  // character set (wide when Unicode); the counts start again.
  static void Put(HWND window, bool wide);
  static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM w, LPARAM l);
  static LONG_PTR Current(HWND window);
  static WNDPROC Set(HWND window, WNDPROC proc);
};

// The window's text, 8-bit.
std::string TextOf(HWND window);

// Puts a TLaterSubclass in front of the window (subclassed with the
// setter of the character set, wide when Unicode), lets LetGo free or
// unskin the skinner of it, and checks that the later procedure kept its
// place: messages pass through it and reach the window's own procedure,
// also once it has given back what it replaced.
void ExpectALaterSubclassKeepsItsPlace(HWND window, bool unicode, const std::function<void()>& letGo);

// Real mouse input at a screen point.
void MouseMoveTo(int x, int y);
void MouseClickAt(int x, int y);
