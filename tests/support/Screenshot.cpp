/*
 * Captures screen or window pixels into an Image and reads and writes them as minimal PNG files.
 * Every capture goes through CaptureDC, which copies a device-context rectangle into a 32-bit
 * top-down DIB and keeps only the colour bytes. SavePng writes unfiltered RGB rows inside stored,
 * uncompressed deflate blocks, with an Adler-32 trailer and CRC-checked chunks; LoadPng accepts
 * only that layout. ScreenshotPath picks the output folder, and SaveWindowScreenshot ties repaint,
 * capture and save together.
 */
#include "Screenshot.h"

#include "TestEnvironment.h"

namespace {

// The pixels of a rectangle of a device context.
Image CaptureDC(HDC dc, int left, int top, int width, int height) {
  Image img;
  // An empty or inverted rectangle yields a 0 by 0 image with no pixels.
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so its row 0 is the top row, matching Image's order.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, width, height, dc, left, top, SRCCOPY);
  // GDI may batch the BitBlt; flushing makes the bits valid before they are copied out.
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  img.pixels.assign(p, p + static_cast<std::size_t>(width) * height);
  // The top byte of each 32-bit pixel is cleared so that pixels compare as 0x00RRGGBB.
  for (auto& px : img.pixels) px &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return img;
}

Image CaptureRect(const RECT& r) {
  HDC screen = GetDC(nullptr);
  Image img = CaptureDC(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  return img;
}

std::uint32_t Crc32(const std::string& data, std::uint32_t crc = 0) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Builds the reflected CRC-32 table that PNG chunks use, once, on the first call.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  // A running crc can be passed in to continue a checksum; the inversions before and after follow
  // the standard algorithm.
  crc = ~crc;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void Put32(std::string& s, std::uint32_t v) {
  // Big-endian, as PNG and zlib store their integers.
  s += static_cast<char>(v >> 24);
  s += static_cast<char>(v >> 16);
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

std::uint32_t Get32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length.
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, Crc32(body));
}

}  // namespace

Image CaptureWindow(HWND wnd) {
  RECT r;
  GetWindowRect(wnd, &r);
  return CaptureRect(r);
}

Image CaptureWindowDC(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  HDC dc = GetWindowDC(wnd);
  Image img = CaptureDC(dc, 0, 0, r.right - r.left, r.bottom - r.top);
  ReleaseDC(wnd, dc);
  return img;
}

Image CaptureClient(HWND wnd, const RECT& area) {
  HDC dc = GetDC(wnd);
  Image img = CaptureDC(dc, area.left, area.top, area.right - area.left, area.bottom - area.top);
  ReleaseDC(wnd, dc);
  return img;
}

Image CaptureScreen() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return CaptureRect(r);
}

bool SavePng(const Image& image, const std::wstring& path) {
  std::string raw;
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t p = image.At(x, y);
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
    }
  }
  std::string z = "\x78\x01";
  std::uint32_t a = 1, b = 0;
  // Adler-32 of the raw rows: a is 1 plus the byte sum and b is the sum of the successive a
  // values, both modulo 65521.
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes, and at == 0 still gives an empty image one final
  // empty block. For example, 70000 raw bytes give a block of 65535, then a final block of 4465.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // Each block header is the final flag, then the length in little-endian, then its one's
    // complement.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    if (last) break;
  }
  // The Adler-32 checksum ends the zlib stream, with b in the high half.
  Put32(z, b << 16 | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, image.width);
  Put32(ihdr, image.height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  WriteFileBytes(path, png);
  // Success means the file read back has exactly the size that was written.
  return ReadFileBytes(path).size() == png.size();
}

bool LoadPng(const std::wstring& path, Image& image) {
  std::string png = ReadFileBytes(path);
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::string z;
  // Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, hence the 12. CRCs are
  // not checked, and chunks of any other type are skipped.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t len = Get32(png, at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      image.width = static_cast<int>(Get32(png, at + 8));
      image.height = static_cast<int>(Get32(png, at + 12));
    } else if (type == "IDAT") z += png.substr(at + 8, len);
    at += 12 + len;
  }
  std::string raw;
  // Starts after the two-byte zlib header and reads each stored block by its little-endian length.
  for (std::size_t at = 2; at + 5 <= z.size();) {
    bool last = z[at] & 1;
    // Bits 1 and 2 of the block header give the block type; a nonzero value means a compressed
    // block.
    if ((z[at] & 6) != 0) return false;  // only stored blocks
    std::size_t n = static_cast<unsigned char>(z[at + 1]) | static_cast<unsigned char>(z[at + 2]) << 8;
    raw.append(z, at + 5, n);
    at += 5 + n;
    if (last) break;
  }
  std::size_t stride = 1 + static_cast<std::size_t>(image.width) * 3;
  // Each row is one filter byte plus three bytes per pixel, so a truncated or differently laid-out
  // file fails here.
  if (raw.size() != stride * image.height) return false;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(raw.data() + y * stride + 1 + x * 3);
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = p[0] << 16 | p[1] << 8 | p[2];
    }
  return true;
}

std::wstring ScreenshotPath(const std::string& name) {
  // The test runner names the build's folder; a test started by hand
  // keeps its pictures in its own program folder.
  wchar_t folder[MAX_PATH];
  std::wstring dir;
  const DWORD length = GetEnvironmentVariableW(L"TEST_SCREENSHOTS", folder, MAX_PATH);
  // A length of MAX_PATH or more means the buffer was too small, so the variable is ignored then,
  // just as when it is unset.
  if (length > 0 && length < MAX_PATH) {
    dir = folder;
  } else {
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    dir = folder;
    // Keeps the program path up to and including its last backslash.
    dir = dir.substr(0, dir.find_last_of(L'\\') + 1) + L"screenshots\\";
  }
  // If the folder already exists this call fails, and the result is not checked.
  CreateDirectoryW(dir.c_str(), nullptr);
  // Each char is widened on its own, which keeps ASCII names unchanged.
  return dir + std::wstring(name.begin(), name.end()) + L".png";
}

Image SaveWindowScreenshot(HWND wnd, const std::string& name) {
  // Forces the frame and all children to repaint, and pumps messages, so the screen shows the
  // current state before the capture.
  RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  PumpMessages(100);
  Image img = CaptureWindow(wnd);
  SavePng(img, ScreenshotPath(name));
  return img;
}
