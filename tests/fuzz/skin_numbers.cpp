// The number and colour texts of skin descriptions against a plain
// reading of the same texts.
#include <optional>

#include "FuzzSupport.h"
#include "QuickIni.h"

namespace {

// Decimal with an optional sign, or hexadecimal after "$", "0x" or "0X"
// giving a 32-bit pattern; nothing when the text is no such number or
// does not fit.
std::optional<std::int32_t> PlainNumber(const std::string& text) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'                 ? c - '0'
                      : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1;
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 16) {
    const auto pattern = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(pattern);
  }
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The value as a description line holds it: one line, trimmed.
  const std::string line = text.substr(0, text.find_first_of(std::string("\r\n\0", 3)));
  TOwn<TMemoryStream> stream = fuzz::StreamOf("[S]\r\nKey=" + line);
  TQuickIni ini;
  ini.LoadText(*stream);
  const AnsiString value = Trim(line);
  const std::optional<std::int32_t> expected = PlainNumber(value);
  fuzz::Check(ini.ReadNumber("S", "Key", -7) == expected.value_or(-7), "number as the plain reading gives it");

  const std::int32_t colour = ParseColourText(text);
  fuzz::Check((colour & ~0xFFFFFF) == 0, "colours are three bytes");
  // Three small numbers between any separators are the colour's bytes.
  if (size >= 3) {
    const int r = data[0], g = data[1], b = data[2];
    const AnsiString three = Format("%d %d,%d", {r, g, b});
    fuzz::Check(ParseColourText(three) == (r | g << 8 | b << 16), "three numbers give red, green, blue");
  }
  return 0;
}
