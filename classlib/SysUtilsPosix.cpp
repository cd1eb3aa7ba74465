// Portable stand-ins for the system routines of SysUtils.h that the
// natively built pieces need. Compiled only by the native build
// (tests/native), never into the programs: the system code page is
// taken as Latin-1 and case and comparison rules as those of Latin-1.
#ifdef _WIN32
#error "SysUtilsPosix.cpp is for the native build only"
#endif

#include "SysUtils.h"

namespace {

WideChar UpperLatin1(WideChar c) {
  const bool lower = (c >= WideChar('a') && c <= WideChar('z')) ||
                     (c >= WideChar(0xE0) && c <= WideChar(0xFE) && c != WideChar(0xF7));
  return lower ? static_cast<WideChar>(c - 0x20) : c;
}

int CompareWide(const WideString& a, const WideString& b) { return a < b ? -1 : a == b ? 0 : 1; }

}  // namespace

WideString AnsiStringToWide(const AnsiString& s) {
  WideString r;
  r.reserve(s.size());
  for (char c : s) r += static_cast<WideChar>(static_cast<unsigned char>(c));
  return r;
}

AnsiString WideStringToAnsi(const WideString& s) {
  AnsiString r;
  r.reserve(s.size());
  for (WideChar c : s) r += c < 0x100 ? static_cast<char>(c) : '?';
  return r;
}

WideString WideUpperCase(const WideString& s) {
  WideString r = s;
  for (WideChar& c : r) c = UpperLatin1(c);
  return r;
}

int WideCompareText(const WideString& a, const WideString& b) {
  return CompareWide(WideUpperCase(a), WideUpperCase(b));
}

int AnsiCompareStr(const AnsiString& a, const AnsiString& b) {
  return CompareWide(AnsiStringToWide(a), AnsiStringToWide(b));
}

int AnsiCompareText(const AnsiString& a, const AnsiString& b) {
  return WideCompareText(AnsiStringToWide(a), AnsiStringToWide(b));
}

AnsiString DateToStr(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

AnsiString TimeToStr(TDateTime d) { return FormatDateTime("hh:nn:ss", d); }
