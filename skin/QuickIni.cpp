/*
 * Keeps a skin description in memory as its meaningful lines and answers lookups from them.
 * LoadText splits the text once into trimmed lines, dropping empty and ';' lines, and notes where
 * each section header stands. ReadText, ReadNumber and SectionNames then only scan those lists, so
 * before any LoadText every lookup yields its default.
 */
#include "QuickIni.h"

#include <algorithm>

namespace {

bool IsSectionHeader(const AnsiString& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

void TQuickIni::LoadText(TStream& stream) {
  lines_.clear();
  sections_.clear();
  // The rest of the stream is read in one piece, cut to the count Read returned, and then cut
  // again at the first NUL, so anything after a zero byte is ignored.
  AnsiString text(static_cast<std::size_t>(std::max<std::int64_t>(stream.Size() - stream.Position(), 0)), '\0');
  text.resize(static_cast<std::size_t>(stream.Read(text.data(), static_cast<std::int32_t>(text.size()))));
  text = text.substr(0, text.find('\0'));

  std::size_t start = 0;
  // Either '\r' or '\n' ends a line, and the end of the text ends the last one; a "\r\n" pair
  // therefore gives an extra empty line, which is dropped like any empty one.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    const AnsiString line = Trim(text.substr(start, i - start));
    start = i + 1;
    if (line.empty() || line.front() == ';') continue;
    // Headers stay in lines_ as well, so a section's keys are the lines after its header up to the
    // next header.
    if (IsSectionHeader(line)) sections_.emplace_back(line, lines_.size());
    lines_.push_back(line);
  }
}

AnsiString TQuickIni::ReadText(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) const {
  const AnsiString header = "[" + section + "]";
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [&](const auto& s) { return AnsiCompareText(s.first, header) == 0; });
  if (found == sections_.end()) return defaultValue;
  const AnsiString wanted = LowerCase(key);
  for (std::size_t i = found->second + 1; i < lines_.size() && !IsSectionHeader(lines_[i]); ++i) {
    const AnsiString& line = lines_[i];
    const std::size_t eq = line.find('=');
    // A line without '=' has an empty name and so never matches a non-empty key.
    const AnsiString name = eq == AnsiString::npos ? AnsiString() : LowerCase(Trim(line.substr(0, eq)));
    if (name != wanted) continue;
    const AnsiString value = eq == AnsiString::npos ? AnsiString() : Trim(line.substr(eq + 1));
    return value.empty() ? defaultValue : value;
  }
  return defaultValue;
}

std::int32_t TQuickIni::ReadNumber(const AnsiString& section, const AnsiString& key, std::int32_t defaultValue) const {
  AnsiString text = ReadText(section, key, "");
  // "0x1F" becomes "$1F", the hexadecimal form the conversion takes; a lone "0x" is left as it is
  // and fails. A missing key gives an empty text, which also fails and yields the default.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
  int value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

std::vector<AnsiString> TQuickIni::SectionNames() const {
  std::vector<AnsiString> names;
  for (const auto& s : sections_) names.push_back(Trim(s.first.substr(1, s.first.size() - 2)));
  return names;
}

std::int32_t ParseColourText(const AnsiString& text) {
  std::int32_t values[3] = {};
  int stored = 0;
  AnsiString digits;
  // A number the integer conversion refuses is skipped.
  auto store = [&] {
    int v = 0;
    if (stored < 3 && TryStrToInt(digits, v)) values[stored++] = v;
    digits.clear();
  };
  for (const char c : Trim(text)) {
    if (c >= '0' && c <= '9') digits += c;
    else if (!digits.empty()) store();
  }
  // A number that ends the text counts only as the third.
  if (!digits.empty() && stored == 2) store();
  // For "10, 20, 30" the separators store 10 and 20, and 30 is stored after the loop, giving
  // 0x1E140A. For "255 128" only 255 is stored, giving 0x0000FF. A value of 300 keeps only its low
  // 8 bits and counts as 44.
  return (values[0] & 0xFF) | ((values[1] & 0xFF) << 8) | ((values[2] & 0xFF) << 16);
}
