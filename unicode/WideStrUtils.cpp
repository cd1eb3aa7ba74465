/*
 * Wide-string helpers with 1-based positions. They cover searching, replacing, line-break
 * normalising, splitting, parsing file names on backslash and colon, and reading command-line
 * arguments. Case-insensitive searches uppercase both inputs and reuse the plain search.
 * CopyAnsiResultToWide lets wrappers around 8-bit system calls fill a wide buffer and return what
 * the wide call would have returned.
 */
#include "WideStrUtils.h"

#include <algorithm>

namespace {

constexpr WideChar kBackslash = WideChar('\\');
constexpr WideChar kLineSeparator = WideChar(0x2028);

// The library's Pos: 1-based, 0 when absent or when SubStr is empty.
int WidePos(const WideString& subStr, const WideString& s) {
  if (subStr.empty()) return 0;
  const auto at = s.find(subStr);
  return at == WideString::npos ? 0 : static_cast<int>(at) + 1;
}

const WideString& PathDelimiters() {
  static const WideString delimiters = WIDE("\\:");
  return delimiters;
}

// Index of the last "." of the file name part, 0 when it has none.
int ExtensionDot(const WideString& fileName) {
  // Searching for ".", "\" and ":" together ignores any dot before the last path delimiter. For
  // example, "a.b\c" finds "\" at 4, which is not a dot, so the result is 0.
  const int i = WideLastDelimiter(WIDE(".\\:"), fileName);
  return i > 0 && fileName[i - 1] == WideChar('.') ? i : 0;
}

}  // namespace

// ---- encodings ----

void SwapUtf16ByteOrder(WideChar* text) {
  // For example, 0x1234 becomes 0x3412. The zero terminator is left as it is, because the loop
  // stops there.
  for (; *text; ++text) {
    const auto c = static_cast<std::uint16_t>(*text);
    *text = static_cast<WideChar>(static_cast<std::uint16_t>((c << 8) | (c >> 8)));
  }
}

// Take bufferLength 5. A 3-character result copies 4 units with its terminator and returns 3. A
// 5-character result with carExactFit copies 4 characters plus a zero and returns 6. Any other
// overflow returns 6, the size needed.
int CopyAnsiResultToWide(int bufferLength, WideChar* wideBuffer, const AnsiString& ansiResult, int rules) {
  const WideString wide = AnsiStringToWide(ansiResult);
  const int length = static_cast<int>(wide.size());
  if (length < bufferLength) {
    std::copy_n(wide.data(), length + 1, wideBuffer);
    return length;
  }
  if (rules & carTruncate) {
    std::copy_n(wide.data(), bufferLength, wideBuffer);
    return bufferLength;
  }
  if ((rules & carExactFit) && length == bufferLength && bufferLength > 0) {
    std::copy_n(wide.data(), bufferLength - 1, wideBuffer);
    wideBuffer[bufferLength - 1] = 0;
    return length + 1;
  }
  if (bufferLength != 0) {
    if (rules & carEmptyOnOverflow) wideBuffer[0] = 0;
    else if ((rules & carPathAware) && bufferLength >= 4) {
      // The search covers only indices below bufferLength, and just the text before that backslash
      // is copied. The result therefore holds whole folder names and has no terminator.
      const auto lastFit = wide.find_last_of(kBackslash, static_cast<std::size_t>(bufferLength - 1));
      if (lastFit != WideString::npos) std::copy_n(wide.data(), lastFit, wideBuffer);
    }
  }
  return length + 1;
}

// ---- strings ----

void WideDelete(WideString& s, int index, int count) {
  // An index outside 1..size, a count below 1, or an empty s leaves s unchanged.
  if (s.empty() || index < 1 || index > static_cast<int>(s.size()) || count < 1) return;
  s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// The first offset characters are deleted before searching, then offset is added back, so the
// result is a position in s. For example, "b" in "abab" from offset 2 searches "ab", finds 2 and
// returns 4.
int WidePosFrom(const WideString& subStr, const WideString& s, int offset) {
  WideString rest = s;
  WideDelete(rest, 1, offset);
  const int at = WidePos(subStr, rest);
  return at == 0 ? 0 : offset + at;
}

int WideTextPos(const WideString& subStr, const WideString& s) {
  return WidePos(WideUpperCase(subStr), WideUpperCase(s));
}

int WideTextPosFrom(const WideString& subStr, const WideString& s, int offset) {
  return WidePosFrom(WideUpperCase(subStr), WideUpperCase(s), offset);
}

// True only when the text starts with "{\rtf" or "{urtf" in any case, since both sides are
// compared in upper case at position 1.
bool IsRTFText(const WideString& s) {
  return WideTextPos(WIDE("{\\RTF"), s) == 1 || WideTextPos(WIDE("{URTF"), s) == 1;
}

// searchText is the copy that is scanned, possibly uppercased. rest holds the same remaining text
// in its original case. Both are cut by the same amounts, so a match offset found in one indexes
// the other.
WideString WideStringReplace(const WideString& s, const WideString& oldPattern, const WideString& newPattern,
                             TReplaceFlags flags, bool wholeWord, TWideCharTest isWordBoundary) {
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  WideString searchText = ignoreCase ? WideUpperCase(s) : s;
  const WideString pattern = ignoreCase ? WideUpperCase(oldPattern) : oldPattern;
  WideString rest = s;
  WideString result;
  while (!searchText.empty()) {
    const int offset = WidePos(pattern, searchText);
    if (offset == 0) {
      result += rest;
      break;
    }
    const std::size_t matchStart = static_cast<std::size_t>(offset - 1);
    const std::size_t matchEnd = matchStart + oldPattern.size();
    if (wholeWord) {
      // At the start of rest, the character before the match is the last character already written
      // to result. A boundary after an earlier skip or replacement is therefore judged on the
      // output, with 0 standing for the start of the text.
      const WideChar before = offset > 1 ? rest[matchStart - 1] : result.empty() ? WideChar(0) : result.back();
      const WideChar after = matchEnd < rest.size() ? rest[matchEnd] : WideChar(0);
      // A match that fails the boundary test is copied through unchanged, and the search resumes
      // after it.
      if (!isWordBoundary(before) || !isWordBoundary(after)) {
        result.append(rest, 0, matchEnd);
        rest.erase(0, matchEnd);
        searchText.erase(0, matchEnd);
        continue;
      }
    }
    result.append(rest, 0, matchStart);
    result += newPattern;
    rest.erase(0, matchEnd);
    // Without rfReplaceAll only the first accepted match is replaced, and the remainder is
    // appended as is.
    if (!flags.Contains(rfReplaceAll)) {
      result += rest;
      break;
    }
    searchText.erase(0, matchEnd);
  }
  return result;
}

// For example, "a\r\nb\rc" with lbsLF becomes "a\nb\nc". The first pass counts 5, so the result is
// reserved once.
WideString WideAdjustLineBreaks(const WideString& s, TLineBreakStyle style) {
  const WideString breakText = style == lbsLF ? WIDE("\n") : style == lbsCR ? WIDE("\r") : WIDE("\r\n");
  auto isBreak = [](WideChar c) { return c == WideChar('\r') || c == WideChar('\n') || c == kLineSeparator; };
  // The length first, so the result is allocated once.
  std::size_t length = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!isBreak(s[i])) {
      ++length;
      continue;
    }
    // A CR directly followed by LF counts as one break, so CR LF never turns into two breaks.
    if (s[i] == WideChar('\r') && i + 1 < s.size() && s[i + 1] == WideChar('\n')) ++i;
    length += breakText.size();
  }
  WideString result;
  result.reserve(length);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!isBreak(s[i])) {
      result += s[i];
      continue;
    }
    if (s[i] == WideChar('\r') && i + 1 < s.size() && s[i + 1] == WideChar('\n')) ++i;
    result += breakText;
  }
  return result;
}

// For example, "a,b,,c" with ',' gives "a" and "b", then stops at the empty piece. With delimiter
// 0, "x", zero, "y", zero, zero gives "x" and "y".
std::vector<WideString> WideSplitAtChar(const WideChar* text, WideChar delimiter) {
  std::vector<WideString> pieces;
  const WideChar* p = text;
  for (;;) {
    const WideChar* start = p;
    while (*p && *p != delimiter) ++p;
    // An empty piece ends the split, so a leading delimiter yields no pieces at all.
    if (p == start) break;
    pieces.emplace_back(start, p);
    if (*p == 0 && delimiter != 0) break;
    ++p;  // past the delimiter (or past the zero that ends a piece when zero delimits)
  }
  return pieces;
}

// ---- file names ----

int WideLastDelimiter(const WideString& delimiters, const WideString& s) {
  // Scans from the end and returns the 1-based index of the last character found in delimiters.
  // Zero characters never count.
  for (int i = static_cast<int>(s.size()); i >= 1; --i) {
    const WideChar c = s[i - 1];
    if (c != 0 && delimiters.find(c) != WideString::npos) return i;
  }
  return 0;
}

bool WideIsDelimiter(const WideString& delimiters, const WideString& s, int index) {
  if (index < 1 || index > static_cast<int>(s.size())) return false;
  const WideChar c = s[index - 1];
  return c != 0 && delimiters.find(c) != WideString::npos;
}

bool WideIsPathDelimiter(const WideString& s, int index) {
  return index >= 1 && index <= static_cast<int>(s.size()) && s[index - 1] == kBackslash;
}

WideString WideExtractFilePath(const WideString& fileName) {
  return fileName.substr(0, static_cast<std::size_t>(WideLastDelimiter(PathDelimiters(), fileName)));
}

WideString WideExtractFileDir(const WideString& fileName) {
  int i = WideLastDelimiter(PathDelimiters(), fileName);
  // A trailing backslash is dropped unless the character before it is also a delimiter. "C:\dir\f"
  // gives "C:\dir", but "C:\f" keeps "C:\" because ":" comes before the backslash.
  if (i > 1 && fileName[i - 1] == kBackslash && !WideIsDelimiter(PathDelimiters(), fileName, i - 1)) --i;
  return fileName.substr(0, static_cast<std::size_t>(i));
}

WideString WideExtractFileName(const WideString& fileName) {
  return fileName.substr(static_cast<std::size_t>(WideLastDelimiter(PathDelimiters(), fileName)));
}

WideString WideExtractFileExt(const WideString& fileName) {
  const int dot = ExtensionDot(fileName);
  return dot > 0 ? fileName.substr(static_cast<std::size_t>(dot - 1)) : WideString();
}

WideString WideChangeFileExt(const WideString& fileName, const WideString& extension) {
  const int dot = ExtensionDot(fileName);
  return (dot > 0 ? fileName.substr(0, static_cast<std::size_t>(dot - 1)) : fileName) + extension;
}

WideString WideIncludeTrailingBackslash(const WideString& s) {
  return !s.empty() && s.back() == kBackslash ? s : s + kBackslash;
}

WideString WideExcludeTrailingBackslash(const WideString& s) {
  return !s.empty() && s.back() == kBackslash ? s.substr(0, s.size() - 1) : s;
}

// ---- command line ----

const WideChar* WideGetParam(const WideChar* p, WideString& param) {
  constexpr WideChar kQuote = WideChar('"');
  for (;;) {
    while (*p && *p <= WideChar(' ')) ++p;
    if (p[0] == kQuote && p[1] == kQuote) {
      p += 2;
      continue;
    }
    break;
  }
  param.clear();
  // Reading stops at the first blank outside quotes. An unmatched opening quote takes the rest of
  // the line.
  while (*p > WideChar(' ')) {
    if (*p != kQuote) {
      param += *p++;
      continue;
    }
    ++p;
    while (*p && *p != kQuote) param += *p++;
    if (*p) ++p;
  }
  return p;
}

// WideGetParam is called index+1 times. An empty argument ends the loop early and gives an empty
// result. For example, index 1 of `prog "a b" c` gives "a b".
WideString WideCommandLineParam(const WideChar* commandLine, int index) {
  WideString param;
  const WideChar* p = commandLine;
  for (int i = 0; i <= index; ++i) {
    p = WideGetParam(p, param);
    if (param.empty()) break;
  }
  return param;
}
