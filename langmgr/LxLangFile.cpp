/*
 * Splits language-file lines into map entries, and converts values between the file's "<BR>" tag
 * and CR LF.
 */
#include "LxLangFile.h"

TLxLangEntry SplitLangLine(const WideString& line) {
  const std::size_t eq = line.find(WideChar('='));
  // Both halves stay empty, so AddLangLine stores such a line under the empty key.
  if (eq == WideString::npos) return {};
  return {line.substr(0, eq), line.substr(eq + 1)};
}

void AddLangLine(TLxBaseHashMap& table, const WideString& line) {
  const TLxLangEntry entry = SplitLangLine(line);
  table.Add(entry.Key, entry.Value);
}

bool IsLangHeaderLine(const WideString& firstLine) { return firstLine.starts_with(kLangIDKey); }

namespace {

bool IsBreakTag(const WideString& s, std::size_t at) {
  // Checks four characters starting at at; the length test comes first so that at + 3 stays in
  // range.
  if (s.size() - at < 4 || s[at] != WideChar('<') || s[at + 3] != WideChar('>')) return false;
  const WideChar b = s[at + 1], r = s[at + 2];
  return (b == WideChar('B') || b == WideChar('b')) && (r == WideChar('R') || r == WideChar('r'));
}

}  // namespace

WideString ExpandLineBreaks(const WideString& value) {
  WideString result;
  result.reserve(value.size());
  // Example: "a<br>b" becomes "a", CR LF, "b", and a "<B" at the very end is copied unchanged.
  for (std::size_t i = 0; i < value.size();) {
    if (IsBreakTag(value, i)) {
      result += WIDE("\r\n");
      i += 4;
    } else {
      result += value[i++];
    }
  }
  return result;
}

WideString CollapseLineBreaks(const WideString& value) {
  WideString result;
  result.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    // compare clips the count at the end of the text, so a lone CR at the end is copied as it is.
    if (value.compare(i, 2, WIDE("\r\n")) == 0) {
      result += WIDE("<BR>");
      i += 2;
    } else {
      result += value[i++];
    }
  }
  return result;
}
