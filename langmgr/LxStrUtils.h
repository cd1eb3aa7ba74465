// String, class-name and property-name routines of the language manager.
// Positions are 1-based. Needs no Windows header.
#pragma once

#include <bitset>
#include <utility>

#include "TypInfo.h"

using TLxCharSet = std::bitset<256>;

TLxCharSet MakeCharSet(const char* chars);
// False for characters above 255.
bool CharInSet(WideChar c, const TLxCharSet& set);
// The characters from Pos up to the next separator or the end; Pos moves
// past them and past one separator.
WideString ExtractToken(const WideString& text, int& pos, const TLxCharSet& separators);
// The whole text is a 32-bit integer: leading blanks, an optional sign,
// then decimal digits, or hex digits after "$", "x", "X", "0x" or "0X".
bool IsIntegerText(const AnsiString& text);
// The text without its trailing decimal digits, and those digits as a
// number (-1 when there are none or they do not fit 32 bits).
std::pair<AnsiString, Integer> SplitTrailingNumber(const AnsiString& text);
// Position of the n-th occurrence of C; 0 when there are fewer, for n of
// 0 or less and for an empty text.
int NthCharPos(char c, const AnsiString& text, int n);
// The class or an ancestor has the name (letter case ignored).
bool ClassNameInAncestry(TClass cls, const char* name);
bool ClassNameInAncestry(const TObject* obj, const char* name);
inline const AnsiString& PropertyNameOf(const TPropInfo* prop) { return prop->Name; }
