// Wide string, path-name and command-line text routines that need no
// Windows header. Positions are 1-based; 0 means not found.
#pragma once

#include <vector>

#include "SysUtils.h"

// ---- encodings ----

inline AnsiString WideToUTF8(const WideString& s) { return UTF8Encode(s); }
inline WideString UTF8ToWide(const AnsiString& s) { return UTF8Decode(s); }
// Swaps the bytes of every unit up to the first zero unit, in place.
void SwapUtf16ByteOrder(WideChar* text);

// Rules of CopyAnsiResultToWide, combined with "or".
enum : int {
  carExactFit = 1,        // a result of exactly the buffer length loses its last character to the terminator
  carEmptyOnOverflow = 2, // a result that does not fit leaves an empty text
  carTruncate = 4,        // a result that does not fit is cut to the buffer, without terminator
  carPathAware = 8,       // a result that does not fit keeps the folders that fit, without terminator
};
// Widens the 8-bit result of an 8-bit system call into the caller's buffer
// of bufferLength characters; returns what the wide call would have
// returned (the length copied, or the size needed).
int CopyAnsiResultToWide(int bufferLength, WideChar* wideBuffer, const AnsiString& ansiResult, int rules);

// ---- strings ----

void WideDelete(WideString& s, int index, int count);
int WidePosFrom(const WideString& subStr, const WideString& s, int offset);
int WideTextPos(const WideString& subStr, const WideString& s);  // ignoring case
int WideTextPosFrom(const WideString& subStr, const WideString& s, int offset);
bool IsRTFText(const WideString& s);

using TWideCharTest = bool (*)(WideChar);
// Replaces OldPattern by NewPattern (rfReplaceAll, rfIgnoreCase); with
// wholeWord only where the characters around the match (0 at either end)
// pass isWordBoundary. Unreplaced parts keep their case.
WideString WideStringReplace(const WideString& s, const WideString& oldPattern, const WideString& newPattern,
                             TReplaceFlags flags, bool wholeWord, TWideCharTest isWordBoundary);

enum TLineBreakStyle { lbsLF = 0, lbsCRLF = 1, lbsCR = 2 };
// Every CR LF, lone CR, lone LF and U+2028 becomes one break of the style.
WideString WideAdjustLineBreaks(const WideString& s, TLineBreakStyle style);

// The pieces of a zero-terminated text between delimiter characters, up
// to the first empty piece; with delimiter 0 the text ends at two zeros.
std::vector<WideString> WideSplitAtChar(const WideChar* text, WideChar delimiter);

// A text pointer that is really a resource identifier.
inline bool IsResourceId(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }

// ---- file names ----

int WideLastDelimiter(const WideString& delimiters, const WideString& s);
bool WideIsDelimiter(const WideString& delimiters, const WideString& s, int index);
bool WideIsPathDelimiter(const WideString& s, int index);
WideString WideExtractFilePath(const WideString& fileName);
WideString WideExtractFileDir(const WideString& fileName);
WideString WideExtractFileName(const WideString& fileName);
WideString WideExtractFileExt(const WideString& fileName);
WideString WideChangeFileExt(const WideString& fileName, const WideString& extension);
WideString WideIncludeTrailingBackslash(const WideString& s);
WideString WideExcludeTrailingBackslash(const WideString& s);
inline WideString WideIncludeTrailingPathDelimiter(const WideString& s) { return WideIncludeTrailingBackslash(s); }
inline WideString WideExcludeTrailingPathDelimiter(const WideString& s) { return WideExcludeTrailingBackslash(s); }

// ---- command line ----

// Reads the argument that starts at p into param and returns where the
// next one starts. Blanks and empty quote pairs in front are skipped;
// quoted parts may hold blanks; the quotes are dropped.
const WideChar* WideGetParam(const WideChar* p, WideString& param);
// Argument index of a command line (0: the program as typed); empty when
// the line has fewer arguments.
WideString WideCommandLineParam(const WideChar* commandLine, int index);
