// An interface-language file as the language storage loads it: the text
// by its byte-order mark, one entry per line into the string map, and the
// line breaks of values.
#include <map>

#include "FuzzSupport.h"
#include "LxLangFile.h"
#include "TextCharSet.h"

namespace {

bool HasBreakTag(const WideString& s) {
  for (std::size_t i = 0; i + 4 <= s.size(); ++i)
    if (s[i] == WideChar('<') && (s[i + 1] | 0x20) == WideChar('b') && (s[i + 2] | 0x20) == WideChar('r') && s[i + 3] == WideChar('>')) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TOwn<TMemoryStream> file = fuzz::StreamOf(std::string(reinterpret_cast<const char*>(data), size));
  TOwn<fuzz::TLineList> lines = Make<fuzz::TLineList>();
  lines->SetTextStr(ReadStreamText(*file, DetectCharSet(*file)));

  // The storage's table, and what it must hold: the last value of every
  // key, keys being equal when their 8-bit forms are.
  TOwn<TLxStrToStrHashMap> table = Make<TLxStrToStrHashMap>(1024, 2);
  std::map<AnsiString, WideString> expected;
  for (const WideString& line : lines->lines) {
    AddLangLine(*table, line);
    const TLxLangEntry entry = SplitLangLine(line);
    fuzz::Check(line.find(WideChar('=')) == WideString::npos ? entry.Key.empty() && entry.Value.empty()
                                                    : entry.Key + WIDE("=") + entry.Value == line,
                "a line splits at its first \"=\"");
    expected[WideStringToAnsi(entry.Key)] = entry.Value;
  }
  fuzz::Check(table->Count() == static_cast<Integer>(expected.size()), "one entry per key");
  for (const auto& [key, value] : expected) {
    WideString found;
    fuzz::Check(table->Find(AnsiStringToWide(key), found) && found == value, "the last line of a key wins");
    const WideString expanded = ExpandLineBreaks(found);
    fuzz::Check(!HasBreakTag(expanded), "every break tag is expanded");
    fuzz::Check(ExpandLineBreaks(CollapseLineBreaks(expanded)) == expanded, "line breaks survive a round trip");
  }
  if (!lines->lines.empty()) IsLangHeaderLine(lines->lines.front());
  return 0;
}
