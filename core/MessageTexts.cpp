#include "MessageTexts.h"

#include "AnsiToWide.h"
#include "UcIniFiles.h"

namespace {

// The value of a line key=value: everything after its first "=".
WideString LineValue(const WideString& line) {
  const std::size_t equals = line.find(L'=');
  return equals == WideString::npos ? line : line.substr(equals + 1);
}

}  // namespace

WideString GetHintText(const WideString& directory, Integer langIndex, const WideString& key) {
  const WideString fileName = directory + AnsiToWide(langIndex == 0 ? "CHS.ini" : "ENU.ini");
  const TOwn<TUcIniFile> ini = Make<TUcIniFile>(fileName);
  return ini->ReadString(L"Hint", key, L"");
}

void ReadLanguageList(const WideString& directory, Integer langIndex, TUcStrings& lines) {
  const TOwn<TUcIniFile> ini = Make<TUcIniFile>(directory + (langIndex == 0 ? L"LangsCN.ini" : L"LangsEn.ini"));
  ini->ReadSectionValues(L"List", lines);
}

WideString LanguageName(const WideString& line) {
  const WideString value = LineValue(line);
  const std::size_t colon = value.find(L':');
  return colon == WideString::npos ? WideString() : value.substr(0, colon);
}

WideString LanguageCode(const WideString& line) {
  const WideString value = LineValue(line);
  return value.substr(value.find(L':') + 1);  // npos + 1 is 0: the whole value
}
