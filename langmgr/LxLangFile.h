// The language-file format: one key=value entry per line, the first
// five lines a header, "<BR>" standing for a line break in a value.
// Needs no Windows header.
#pragma once

#include "LxHashMap.h"

inline const WideString kLangIDKey = WIDE("!LanguageID");
inline const WideString kLangNameKey = WIDE("!LanguageName");
inline const WideString kLangAuthorKey = WIDE("!TranslationAuthor");
inline const WideString kLangAuthorEmailKey = WIDE("!TranslationAuthorEmail");
inline const WideString kLangDefaultFontKey = WIDE("!TranslationDefaultFont");
constexpr int kLangHeaderLines = 5;

struct TLxLangEntry {
  WideString Key;
  WideString Value;
};

// The key is everything before the first "=", the value everything after
// it; neither is trimmed. A line without "=" is the empty key with an
// empty value.
TLxLangEntry SplitLangLine(const WideString& line);
// Stores the line's entry; a later line with the same key wins.
void AddLangLine(TLxBaseHashMap& table, const WideString& line);
// The folder scan takes a file only when its first line begins with
// "!LanguageID" (case-sensitive).
bool IsLangHeaderLine(const WideString& firstLine);
// Every "<BR>", in any letter case, becomes CR LF.
WideString ExpandLineBreaks(const WideString& value);
// Every CR LF becomes "<BR>".
WideString CollapseLineBreaks(const WideString& value);
