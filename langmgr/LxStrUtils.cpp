/*
 * Parsing helpers for 8-bit and wide text that use 1-based positions, plus class-name checks.
 * Character sets are 256-bit masks.
 */
#include "LxStrUtils.h"

#include <limits>

TLxCharSet MakeCharSet(const char* chars) {
  TLxCharSet set;
  for (; *chars; ++chars) set.set(static_cast<unsigned char>(*chars));
  return set;
}

// Checking c < 256 first keeps bitset::test from throwing out_of_range for wide characters.
bool CharInSet(WideChar c, const TLxCharSet& set) { return c < 256 && set.test(static_cast<std::size_t>(c)); }

// With text "a,b", pos 1 and separator ",", the scan stops at pos 2, returns "a" and moves pos to
// 3. The next call returns "b" and leaves pos at 4, past the end. A pos already past the end gives
// an empty token and stays unchanged.
WideString ExtractToken(const WideString& text, int& pos, const TLxCharSet& separators) {
  const auto size = static_cast<int>(text.size());
  if (pos < 1) pos = 1;
  const int start = pos;
  while (pos <= size && !CharInSet(text[static_cast<std::size_t>(pos - 1)], separators)) ++pos;
  WideString token;
  if (start <= size) token = text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(pos - start));
  if (pos <= size) ++pos;
  return token;
}

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The value is checked after every digit, so the 64-bit total never overflows. "-2147483648"
// passes against the 0x80000000 limit, while "2147483648" fails. A prefix with no digits after it
// ("$", "-") and any trailing blank give false.
bool IsIntegerText(const AnsiString& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return false;
  // Hex texts may use all 32 bits; decimal ones must fit a signed integer.
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], hex);
    if (d < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
    if (value > limit) return false;
  }
  return true;
}

// "Item12" gives {"Item", 12}, and "Item" gives {"Item", -1}. number starts at -1 to mean no
// digits. Digits that exceed Integer return the whole text with -1.
std::pair<AnsiString, Integer> SplitTrailingNumber(const AnsiString& text) {
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  std::int64_t number = -1;
  for (std::size_t i = start; i < text.size(); ++i) {
    number = (number < 0 ? 0 : number * 10) + (text[i] - '0');
    if (number > std::numeric_limits<Integer>::max()) return {text, -1};
  }
  return {text.substr(0, start), static_cast<Integer>(number)};
}

// For '.' in "a.b.c" with n = 2, the result is 4.
int NthCharPos(char c, const AnsiString& text, int n) {
  if (n <= 0) return 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == c && --n == 0) return static_cast<int>(i + 1);
  return 0;
}

bool ClassNameInAncestry(TClass cls, const char* name) { return cls && cls->ClassNameInAncestry(name); }

bool ClassNameInAncestry(const TObject* obj, const char* name) {
  return obj && ClassNameInAncestry(obj->ClassType(), name);
}
