#include "DataObject.h"

#include <windows.h>

#include "DesCipher.h"
#include "IniFiles.h"
#include "WideSysUtils.h"

IMPLEMENT_CLASS(TDataObject)

namespace {
const wchar_t kSection[] = L"Option";
const char kCipherKey[] = "tarnwick1987";
const char kDefaultHost[] = "translate.google.com";
}  // namespace

void TDataObject::Create() { Create(WideProgramDirectory()); }

void TDataObject::Create(const WideString& directory) {
  FIniPath = WideIncludeTrailingBackslash(directory) + L"ConfigEN.ini";
  LoadConfig();
}

// The file is read and written through the wide profile functions so that
// a program directory outside the system code page keeps its settings; its
// content stays 8-bit text in the system code page (the system writes a
// new file that way and reads an 8-bit file with that code page).

AnsiString TDataObject::ReadString(const wchar_t* ident) const {
  wchar_t buffer[2048];
  const DWORD n = GetPrivateProfileStringW(kSection, ident, L"", buffer, 2048, FIniPath.c_str());
  return WideStringToAnsi(WideString(buffer, n));
}

Integer TDataObject::ReadInteger(const wchar_t* ident, Integer defaultValue) const {
  return IniStrToIntDef(ReadString(ident), defaultValue);
}

void TDataObject::WriteString(const wchar_t* ident, const AnsiString& value) const {
  if (!WritePrivateProfileStringW(kSection, ident, AnsiStringToWide(value).c_str(), FIniPath.c_str()))
    throw EIniFileException(WideFormat(L"Unable to write to %s", {FIniPath}));
}

void TDataObject::LoadConfig() {
  TimeOut = ReadInteger(L"TimeOut", 15);
  TranslateMode = ReadInteger(L"TranslateMode", 1);
  SendMessageMode = ReadInteger(L"SendMessageMode", 1);
  TransMothed = ReadString(L"TransMothed");
  if (!TransMothed.empty()) TransMothed = DecipherFromHexText(TransMothed, kCipherKey);
  if (TransMothed.empty()) TransMothed = kDefaultHost;
  SendIndex = ReadInteger(L"SendIndex", 0);
  RecvIndex = ReadInteger(L"RecvIndex", 2);
  LangIndex = ReadInteger(L"LangIndex", 0);
}

void TDataObject::SaveConfig() {
  WriteString(L"TimeOut", IntToStr(TimeOut));
  WriteString(L"TranslateMode", IntToStr(TranslateMode));
  WriteString(L"SendMessageMode", IntToStr(SendMessageMode));
  WriteString(L"TransMothed", EncipherToHexText(TransMothed, kCipherKey));
  WriteString(L"SendIndex", IntToStr(SendIndex));
  WriteString(L"RecvIndex", IntToStr(RecvIndex));
  WriteString(L"LangIndex", IntToStr(LangIndex));
}
