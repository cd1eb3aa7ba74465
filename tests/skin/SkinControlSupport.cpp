/*
 * Loads the test-pattern skin once per test suite into a holder that Skin() reads, so Skin() is
 * only usable between SetUpTestSuite and TearDownTestSuite. Each test gets a freshly shown skinned
 * form, which TearDown frees before pumping the last messages. The remaining helpers read pixels,
 * map client points to the screen and send real mouse and key input. Each input helper pumps 60 ms
 * of messages so the windows have handled the input before the test looks.
 */
#include "SkinControlSupport.h"

#include "TestEnvironment.h"

namespace {
TOwn<TComponent>& PatternSkinHolder() {
  static TOwn<TComponent> holder;
  return holder;
}
}  // namespace

void SkinControlFixture::SetUpTestSuite() { PatternSkinHolder() = ReadSkinComponent("PATTERN_SKN"); }

void SkinControlFixture::TearDownTestSuite() { PatternSkinHolder().reset(); }

TSkinData* SkinControlFixture::Skin() { return SkinDataOf(PatternSkinHolder()); }

void SkinControlFixture::SetUp() {
  form_ = MakeForm(bsSingle, 80, 80, 360, 240);
  skinner_ = ShowSkinned(form_.get());
  ASSERT_NE(skinner_, nullptr);
}

void SkinControlFixture::TearDown() {
  form_.reset();
  PumpMessages(30);
}

void SkinControlFixture::PumpSkinned() { PumpMessages(60); }

std::uint32_t StripCentre(TBitmap* strip, int frame, int count) {
  return FramePixel(strip, frame, count, false, strip->Width() / count / 2, strip->Height() / 2);
}

std::uint32_t ClientPixel(HWND window, int x, int y) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  RECT w{};
  GetWindowRect(window, &w);
  // Window pixels are counted from the window rectangle's top left, so the client origin's offset
  // from that corner is added; for a frameless window that offset is zero.
  return WindowPixels(window).At(origin.x - w.left + x, origin.y - w.top + y);
}

POINT ScreenPointOf(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

void MouseLeftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
  PumpMessages(60);
}

void PressKey(WORD key) {
  INPUT input[2]{};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof input[0]);
  PumpMessages(60);
}

std::uint32_t Rgb(TColor color) {
  const COLORREF c = ColorToRGB(color);
  return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}
