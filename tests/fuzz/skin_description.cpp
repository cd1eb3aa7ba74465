// A skin description: the reader's lines and sections, and every key of
// every section read as text, number and colour the way the parser does.
#include "FuzzSupport.h"
#include "QuickIni.h"

namespace {

// The keys a description may hold: the text before "=" on any line.
std::vector<AnsiString> KeysIn(const std::string& text) {
  std::vector<AnsiString> keys;
  std::size_t start = 0;
  while (start < text.size() && keys.size() < 32) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::size_t eq = text.find('=', start);
    if (eq < end && std::find(keys.begin(), keys.end(), Trim(text.substr(start, eq - start))) == keys.end())
      keys.push_back(Trim(text.substr(start, eq - start)));
    start = end + 1;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TOwn<TMemoryStream> stream = fuzz::StreamOf(text);
  TQuickIni ini;
  ini.LoadText(*stream);

  const std::vector<AnsiString> keys = KeysIn(text);
  std::vector<AnsiString> sections = ini.SectionNames();
  if (sections.size() > 8) sections.resize(8);
  for (const AnsiString& section : sections)
    for (const AnsiString& key : keys) {
      const AnsiString value = ini.ReadText(section, key, "\x01");
      fuzz::Check(value == "\x01" || (!value.empty() && value == Trim(value) &&
                                      value.find_first_of(std::string("\r\n\0", 3)) == AnsiString::npos),
                  "a value is trimmed text of one line");
      const std::int32_t number = ini.ReadNumber(section, key, -7);
      int parsed = 0;
      AnsiString numeric = value;
      if (numeric.size() > 2 && numeric[0] == '0' && (numeric[1] == 'x' || numeric[1] == 'X'))
        numeric = "$" + numeric.substr(2);
      fuzz::Check(TryStrToInt(numeric, parsed) ? number == parsed : number == -7, "numbers as the conversion reads them");
      fuzz::Check((ParseColourText(value) & ~0xFFFFFF) == 0, "colours are three bytes");
    }
  return 0;
}
