/*
 * Converts between UTF-16 text and 7-bit UTF-7 bytes. Compile-time tables mark which ASCII codes
 * pass through unchanged and map each base64 letter to its 6-bit value. The encoder packs 16-bit
 * units into base64 runs opened by "+". The decoder unpacks 6-bit groups back into 16-bit units
 * and raises EUcGeneralError on malformed input.
 */
#include "Utf7.h"

#include <array>
#include <string_view>

#include "UcExceptions.h"

namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kDirect =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'(),-./:? \t\r\n";
constexpr std::string_view kOptionalDirect = "!\"#$%&*;<=>@[]^_`{|}";

// Per ASCII code: written as itself, and its value as a base64 letter (-1: none).
struct TUtf7Tables {
  std::array<bool, 128> direct{};
  std::array<int, 128> base64{};
};

// Every base64 entry is first set to -1, so any code outside the alphabet reports no value. Then
// each letter gets its index, for example 'A' gives 0 and '/' gives 63.
constexpr TUtf7Tables MakeTables() {
  TUtf7Tables t;
  for (char c : kDirect) t.direct[static_cast<unsigned char>(c)] = true;
  for (char c : kOptionalDirect) t.direct[static_cast<unsigned char>(c)] = true;
  for (int& v : t.base64) v = -1;
  for (std::size_t i = 0; i < kBase64.size(); ++i)
    t.base64[static_cast<unsigned char>(kBase64[i])] = static_cast<int>(i);
  return t;
}

constexpr TUtf7Tables kTables = MakeTables();

bool IsDirect(unsigned c) { return c < 128 && kTables.direct[c]; }
int Base64Value(unsigned c) { return c < 128 ? kTables.base64[c] : -1; }

[[noreturn]] void InvalidUtf7() { throw EUcGeneralError("Invalid UTF7"); }

}  // namespace

AnsiString WideToUTF7(const WideString& text) {
  AnsiString out;
  out.reserve(text.size());
  bool inRun = false;
  std::uint32_t bits = 0;  // pending bits, right-aligned
  int bitCount = 0;
  for (WideChar wc : text) {
    const unsigned c = static_cast<std::uint16_t>(wc);
    if (c == '+' || IsDirect(c)) {
      if (inRun) {
        // Leftover bits are shifted to the top of one last letter and padded with zeros. For
        // example, 4 pending bits are shifted left by 2.
        if (bitCount > 0) out += kBase64[(bits << (6 - bitCount)) & 0x3F];
        // Without "-" a following base64 letter or "-" would be read into the run.
        if (Base64Value(c) >= 0 || c == '-') out += '-';
        inRun = false;
        bitCount = 0;
      }
      if (c == '+') out += "+-";
      else out += static_cast<char>(c);
      continue;
    }
    if (!inRun) {
      out += '+';
      inRun = true;
      bits = 0;
      bitCount = 0;
    }
    // One unit adds 16 bits, giving two letters and leaving 4. A second unit makes 20, giving
    // three letters and leaving 2. A third makes 18, giving three letters and leaving 0, so three
    // units fill exactly eight letters.
    bits = (bits << 16) | c;
    bitCount += 16;
    while (bitCount >= 6) {
      bitCount -= 6;
      out += kBase64[(bits >> bitCount) & 0x3F];
    }
    // Keeping only the unwritten bits holds bits below 64, so the next shift by 16 still fits in
    // 32 bits.
    bits &= (1u << bitCount) - 1;
  }
  if (inRun && bitCount > 0) out += kBase64[(bits << (6 - bitCount)) & 0x3F];
  return out;
}

WideString UTF7ToWide(const AnsiString& text) {
  WideString out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = static_cast<unsigned char>(text[i++]);
    if (c > 127) InvalidUtf7();
    if (c != '+') {
      out += static_cast<WideChar>(c);
      continue;
    }
    // "+-" stands for a literal plus and opens no run.
    if (i < n && text[i] == '-') {
      out += WideChar('+');
      ++i;
      continue;
    }
    std::uint32_t bits = 0;
    int bitCount = 0;
    bool gaveChar = false;
    while (i < n) {
      const unsigned b = static_cast<unsigned char>(text[i]);
      const int v = Base64Value(b);
      if (v < 0) break;
      ++i;
      bits = (bits << 6) | static_cast<std::uint32_t>(v);
      bitCount += 6;
      if (bitCount >= 16) {
        bitCount -= 16;
        out += static_cast<WideChar>((bits >> bitCount) & 0xFFFF);
        bits &= (1u << bitCount) - 1;
        gaveChar = true;
      }
    }
    // A run that yields no unit, such as "+A" (6 bits only), is rejected. So is a run whose
    // padding bits are not zero.
    if (!gaveChar || bits != 0) InvalidUtf7();
    // The optional "-" that closes a run is consumed and never output. Any other non-base64 byte
    // is read as a direct character on the next pass.
    if (i < n && text[i] == '-') ++i;
  }
  return out;
}
