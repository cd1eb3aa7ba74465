// Helpers shared by the graphics tests: pixels, streams and hand-made
// BMP and ICO file images.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "Graphics.h"

// Reads a pixel through the canvas, so the result is a COLORREF in 0x00BBGGRR order, comparable
// with RGB(...).
inline COLORREF PixelAt(TBitmap* b, int x, int y) { return static_cast<COLORREF>(b->Canvas()->Pixels(x, y)); }

// Each channel may differ by up to the tolerance; for example RGB(10,20,30) and RGB(12,18,30) are
// Near with tolerance 2 but not with 1.
inline bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
         std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// The pixel format is set before the size, so the pixels are allocated in the requested format,
// and the whole area is then filled with the colour.
inline TOwn<TBitmap> SolidBitmap(int width, int height, TColor color, TPixelFormat format = pf24bit) {
  TOwn<TBitmap> b = Make<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(width, height);
  b->Canvas()->Brush()->SetColor(color);
  b->Canvas()->FillRect(Rect(0, 0, width, height));
  return b;
}

// Copies exactly Size() bytes out of the stream's memory; the const cast picks the const Memory
// accessor.
inline std::string SavedBytes(TGraphic* g) {
  TOwn<TMemoryStream> s = Make<TMemoryStream>();
  g->SaveToStream(*s);
  return std::string(static_cast<const char*>(static_cast<const TMemoryStream&>(*s).Memory()),
                     static_cast<std::size_t>(s->Size()));
}

inline void LoadBytes(TGraphic* g, const std::string& bytes) {
  TOwn<TMemoryStream> s = Make<TMemoryStream>();
  s->SetBytes(bytes.data(), bytes.size());
  g->LoadFromStream(*s);
}

// Two uppercase hex digits per byte, high nibble first; the bytes 0x07 and 0xAB give "07AB", the
// form the description's {...} data uses.
inline std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : bytes) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

// Little-endian: 0x1234 gives the bytes 0x34 then 0x12; Put32 writes the low half first, so 70
// becomes 46 00 00 00.
inline void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A BMP file image: BITMAPINFOHEADER (or the 12-byte core header), an
// optional colour table (0x00RRGGBB entries) or bit-field masks, then
// the pixel bytes as given.
struct BmpLayout {
  int width = 1;
  // A negative height is stored as its two's complement in the 32-bit field.
  int height = 1;  // negative: top-down
  int bitCount = 24;
  std::uint32_t compression = BI_RGB;
  // Each colour table entry is written as blue, green, red, followed by a zero pad byte except
  // with the core header.
  std::vector<std::uint32_t> palette;
  // The masks go straight after the header, before any colour table; the reader expects them there
  // for BI_BITFIELDS.
  std::vector<std::uint32_t> masks;
  std::string pixels;
  // The core header stores width and height in 16 bits and has no compression or colour-count
  // fields, so compression and the palette size are not written.
  bool coreHeader = false;
};

// The 40-byte header records the pixel byte count as the image size and the palette length as the
// number of colours used. The file header's total is 14 plus the header and tables plus the
// pixels, and the pixel offset is 14 plus the header and tables; a 2x2 24-bit image with 16 pixel
// bytes gives offset 54 and total 70.
inline std::string BuildBmp(const BmpLayout& layout) {
  std::string info;
  if (layout.coreHeader) {
    Put32(info, 12);
    Put16(info, layout.width);
    Put16(info, layout.height);
    Put16(info, 1);
    Put16(info, layout.bitCount);
  } else {
    Put32(info, 40);
    Put32(info, layout.width);
    Put32(info, static_cast<std::uint32_t>(layout.height));
    Put16(info, 1);
    Put16(info, layout.bitCount);
    Put32(info, layout.compression);
    Put32(info, static_cast<std::uint32_t>(layout.pixels.size()));
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, static_cast<std::uint32_t>(layout.palette.size()));
    Put32(info, 0);
  }
  for (std::uint32_t m : layout.masks) Put32(info, m);
  for (std::uint32_t c : layout.palette) {
    info += static_cast<char>(c & 0xFF);
    info += static_cast<char>((c >> 8) & 0xFF);
    info += static_cast<char>((c >> 16) & 0xFF);
    if (!layout.coreHeader) info += '\0';
  }
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(14 + info.size() + layout.pixels.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + layout.pixels;
}

// One square 32-bit image of an ICO file: the left half opaque in
// Color, the right half transparent.
inline std::string IconImageBytes(int size, COLORREF color) {
  // The header's height is twice the size because an icon image holds the colour rows followed by
  // the AND-mask rows; the six zero fields after the bit count cover compression, image size, the
  // two resolutions and the two colour counts.
  std::string s;
  Put32(s, 40);
  Put32(s, size);
  Put32(s, size * 2);
  Put16(s, 1);
  Put16(s, 32);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool opaque = x < size / 2;
      s += static_cast<char>(opaque ? GetBValue(color) : 0);
      s += static_cast<char>(opaque ? GetGValue(color) : 0);
      s += static_cast<char>(opaque ? GetRValue(color) : 0);
      // Alpha 0xFF makes the left half fully opaque; the right half has zero in every byte.
      s += static_cast<char>(opaque ? 0xFF : 0);
    }
  // Mask rows are padded to 32 bits: size 16 gives (16+31)/32*4 = 4 bytes per row.
  const int maskRow = (size + 31) / 32 * 4;
  for (int y = 0; y < size; ++y)
    for (int b = 0; b < maskRow; ++b) {
      unsigned char bits = 0;
      // A set bit marks a transparent pixel, for each x at or past size/2. For size 16 the row is
      // 00 FF FF FF, so the padding bits past x=15 are set too.
      for (int k = 0; k < 8; ++k)
        if (b * 8 + k >= size / 2) bits |= static_cast<unsigned char>(0x80 >> k);
      s += static_cast<char>(bits);
    }
  return s;
}

// The header is reserved 0, type 1 and the image count; then come 16-byte directory entries, so
// the first image begins at 6+16n. A 16-pixel image is 40+1024+64 = 1128 bytes, so with two images
// the offsets are 38 and 1166.
inline std::string BuildIco(const std::vector<std::pair<int, COLORREF>>& images) {
  std::string head, body;
  Put16(head, 0);
  Put16(head, 1);
  Put16(head, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (auto [size, color] : images) {
    std::string image = IconImageBytes(size, color);
    // Width and height are single bytes, so only sizes up to 255 are stored as given.
    head += static_cast<char>(size);
    head += static_cast<char>(size);
    head += '\0';
    head += '\0';
    Put16(head, 1);
    Put16(head, 32);
    Put32(head, static_cast<std::uint32_t>(image.size()));
    Put32(head, offset);
    offset += static_cast<std::uint32_t>(image.size());
    body += image;
  }
  return head + body;
}
