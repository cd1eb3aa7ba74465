#include "MessageTexts.h"

#include "AnsiToWide.h"
#include "UcIniFiles.h"
#include "WideSysUtils.h"

namespace {

WideString HintFileName(const WideString& directory, Integer langIndex) {
  return directory + AnsiToWide(langIndex == 0 ? "CHS.ini" : "ENU.ini");
}

// What tells one state of a file from another: its last write time and
// size; all zero while it is missing.
std::array<DWORD, 4> VersionOf(const WideString& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExWideOrAnsi(fileName.c_str(), &data)) return {};
  return {data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime, data.nFileSizeLow,
          data.nFileSizeHigh};
}

// The value of a line key=value: everything after its first "=".
WideString LineValue(const WideString& line) {
  const std::size_t equals = line.find(L'=');
  return equals == WideString::npos ? line : line.substr(equals + 1);
}

}  // namespace

WideString GetHintText(const WideString& directory, Integer langIndex, const WideString& key) {
  const TOwn<TUcIniFile> ini = Make<TUcIniFile>(HintFileName(directory, langIndex));
  return ini->ReadString(L"Hint", key, L"");
}

WideString THintTexts::Get(const WideString& directory, Integer langIndex, const WideString& key) {
  const WideString fileName = HintFileName(directory, langIndex);
  if (fileName == fileName_ && VersionOf(fileName) == version_) {
    const auto found = texts_.find(key);
    if (found != texts_.end()) return found->second;
  }
  // Opening creates a missing file; its version is taken before the text
  // is read, so that an edit in between is read again next time.
  const TOwn<TUcIniFile> ini = Make<TUcIniFile>(fileName);
  const std::array<DWORD, 4> version = VersionOf(fileName);
  if (fileName != fileName_ || version != version_) {
    fileName_ = fileName;
    version_ = version;
    texts_.clear();
  }
  // A file held without sharing (an editor, a virus scanner) reads as
  // empty: that text is not kept, so the next lookup reads again. Held
  // open while it is read, the file cannot be taken away in between.
  const THandle reading = WideFileOpen(fileName, fmOpenRead | fmShareDenyNone);
  if (reading < 0) return ini->ReadString(L"Hint", key, L"");
  const TOwn<TUcFileStream> held = Make<TUcFileStream>(reading);
  return texts_[key] = ini->ReadString(L"Hint", key, L"");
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
