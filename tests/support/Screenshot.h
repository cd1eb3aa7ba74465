// Screenshots for tests: what a window shows on the (Xvfb) screen,
// saved as PNG under the build tree's screenshots folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The screen's pixels inside the window's rectangle (frame included).
Image CaptureWindow(HWND wnd);
// What the window's own device context holds (frame included), whatever
// covers it on the screen.
Image CaptureWindowDC(HWND wnd);
// What the window's client device context holds in an area of its
// client coordinates.
Image CaptureClient(HWND wnd, const RECT& area);
Image CaptureScreen();

// PNG with stored (uncompressed) deflate blocks.
bool SavePng(const Image& image, const std::wstring& path);
// Reads PNG files written by SavePng.
bool LoadPng(const std::wstring& path, Image& image);

// <build>/screenshots/<name>.png (the folder that the test runner names in
// TEST_SCREENSHOTS), the folder made when missing.
std::wstring ScreenshotPath(const std::string& name);

// Paints pending updates, then captures the window and saves it under name.
Image SaveWindowScreenshot(HWND wnd, const std::string& name);
