// Message texts ("CHS.ini" / "ENU.ini", section "Hint") and translation
// languages ("LangsCN.ini" / "LangsEn.ini", section "List") in the
// program directory, chosen by the interface language index (0 Chinese,
// any other English). Directory is the program directory with its
// trailing backslash.
#pragma once

#include <array>
#include <map>

#include "UcClasses.h"

// The text of Key, empty for an unknown key or an empty value. The file is
// opened at every lookup, so an edit shows with the next message; a
// missing file is created empty (UTF-16LE) and gives empty texts.
WideString GetHintText(const WideString& directory, Integer langIndex, const WideString& key);

// The texts of GetHintText, each read from its file once and again only
// when the file asked for is another (the language changed) or has
// changed (its last write time or size): a missing file is still created
// at the first lookup and an edit still shows with the next text, without
// opening the file for every message. A text read while the file could
// not be opened for reading is not kept.
class THintTexts {
 public:
  WideString Get(const WideString& directory, Integer langIndex, const WideString& key);

 private:
  WideString fileName_;
  std::array<DWORD, 4> version_{};
  std::map<WideString, WideString> texts_;
};

// The lines key=Name:code of the language list in file order (a missing
// file is created empty and gives none).
void ReadLanguageList(const WideString& directory, Integer langIndex, TUcStrings& lines);
// The language name of a list line: its value up to the first ":"; empty
// when the value has no ":".
WideString LanguageName(const WideString& line);
// The language code of a list line: its value after the first ":"; the
// whole value when it has no ":".
WideString LanguageCode(const WideString& line);
