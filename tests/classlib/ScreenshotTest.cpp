// The screenshot facility of the tests, on a plain system window.
#include <gtest/gtest.h>

#include "Screenshot.h"
#include "TestEnvironment.h"

TEST(Screenshot, APlainWindowIsSavedAsPngWithItsPixels) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  // The class brush paints the client area a known colour, which the pixel checks below read back
  // as 0x2080E0.
  cls.hbrBackground = CreateSolidBrush(RGB(0x20, 0x80, 0xE0));
  cls.lpszClassName = L"PlainTestWindow";
  RegisterClassW(&cls);
  HWND w = CreateWindowExW(0, L"PlainTestWindow", L"Known caption", WS_OVERLAPPEDWINDOW, 100, 100, 240, 160, nullptr,
                           nullptr, cls.hInstance, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  wchar_t caption[64];
  GetWindowTextW(w, caption, 64);
  EXPECT_STREQ(caption, L"Known caption");

  // The image covers the whole 240 by 160 window, frame included. Client points are therefore
  // offset by the client origin minus the window's top-left corner: the first check looks 20
  // pixels into the client.
  SaveWindowScreenshot(w, "plain-window");
  Image png;
  ASSERT_TRUE(LoadPng(ScreenshotPath("plain-window"), png));
  EXPECT_EQ(png.width, 240);
  EXPECT_EQ(png.height, 160);
  POINT c{0, 0};
  ClientToScreen(w, &c);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(png.At(c.x - r.left + 20, c.y - r.top + 20), 0x2080E0u);
  EXPECT_EQ(png.At(png.width - 10, png.height - 10), 0x2080E0u);
  // The caption bar is not the client colour.
  EXPECT_NE(png.At(png.width / 2, (c.y - r.top) / 2), 0x2080E0u);
  DestroyWindow(w);
  // The class brush is deleted only after the window that uses it is destroyed.
  DeleteObject(cls.hbrBackground);
}
