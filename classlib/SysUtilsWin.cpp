// The system-bound routines of SysUtils.h.
#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "SysUtils.h"

// Converts from the system ANSI code page in two passes. The first call, with a null buffer,
// returns the UTF-16 length. The second fills a string of exactly that size. Empty input returns
// at once, so neither call is made with a zero length.
WideString AnsiStringToWide(const AnsiString& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  WideString r(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), r.data(), n);
  return r;
}

// Uses the same two-pass sizing toward the ANSI code page. No default character is passed, so
// characters the code page lacks become the system's default character.
AnsiString WideStringToAnsi(const WideString& s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  AnsiString r(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr, nullptr);
  return r;
}

// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so the address of buf is
// passed in place of a buffer and the block is freed with LocalFree. An unknown code gives n = 0
// and an empty result. Trim drops the line break that system messages end with.
WideString SysErrorMessage(Cardinal code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  WideString r = n ? WideString(buf, n) : WideString();
  if (buf) LocalFree(buf);
  return Trim(r);
}

// Code 0 means no error was recorded, so a generic message is used. Otherwise the text holds the
// number and the system's description, e.g. code 5 gives "System Error.  Code: 5." followed by a
// line break and that code's text.
void RaiseLastOSError(Cardinal code) {
  if (code == 0) throw EOSError(L"A call to an OS function failed", 0);
  throw EOSError(WideFormat(L"System Error.  Code: %d.\r\n%s", {code, SysErrorMessage(code)}), code);
}

// GetLastError holds only the most recent API failure, so call this straight after the failing
// call, before any other API call replaces the value.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

// CompareStringA returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2, 3), and
// subtracting CSTR_EQUAL turns these into -1, 0 and 1. If the call fails it returns 0, which comes
// out as -2.
int AnsiCompareText(const AnsiString& a, const AnsiString& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

// Uses the same -1/0/1 mapping as AnsiCompareText, but is case-sensitive under the user's locale
// rules.
int AnsiCompareStr(const AnsiString& a, const AnsiString& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, 0, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

int WideCompareStr(const WideString& a, const WideString& b) {
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

int WideCompareText(const WideString& a, const WideString& b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

bool WideSameText(const WideString& a, const WideString& b) { return WideCompareText(a, b) == 0; }

// CharUpperBuffW converts the copy in place with the system's case mapping; the empty check avoids
// a zero-length call.
WideString WideUpperCase(const WideString& s) {
  WideString r = s;
  if (!r.empty()) CharUpperBuffW(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

WideString WideLowerCase(const WideString& s) {
  WideString r = s;
  if (!r.empty()) CharLowerBuffW(r.data(), static_cast<DWORD>(r.size()));
  return r;
}

// ---- dates ----

namespace {
TDateTime FromSystemTime(const SYSTEMTIME& st) {
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}
SYSTEMTIME ToSystemTime(TDateTime d) {
  SYSTEMTIME st{};
  DecodeDate(d, st.wYear, st.wMonth, st.wDay);
  DecodeTime(d, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  return st;
}
}  // namespace

TDateTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return FromSystemTime(st);
}

// Dropping the fraction leaves midnight of the current day, e.g. 45000.75 becomes 45000.0.
TDateTime Date() { return static_cast<double>(static_cast<long long>(Now())); }

// Keeps only the fraction of the day, e.g. 45000.75 gives 0.75, which is 18:00.
TDateTime Time() {
  TDateTime n = Now();
  return n - static_cast<double>(static_cast<long long>(n));
}

AnsiString DateToStr(TDateTime d) {
  SYSTEMTIME st = ToSystemTime(d);
  char buf[128];
  // Formats with the user's short-date pattern.
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, sizeof buf);
  // The returned count includes the terminating null, hence n - 1; a failed call returns 0 and
  // gives an empty string.
  return n > 0 ? AnsiString(buf, n - 1) : AnsiString();
}

AnsiString TimeToStr(TDateTime d) {
  SYSTEMTIME st = ToSystemTime(d);
  char buf[128];
  int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, sizeof buf);
  return n > 0 ? AnsiString(buf, n - 1) : AnsiString();
}

TDateTime StrToDate(const AnsiString& s) {
  unsigned y, m, d;
  char tail;
  // The ISO form yyyy-mm-dd is tried first. The trailing %c converts only when characters follow
  // the date, so a result of exactly 3 means nothing trails it; any trailing text falls through to
  // the locale form.
  if (std::sscanf(s.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &tail) == 3)
    return EncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d));
  // The system's short date: find the order of day, month and year in it.
  char fmt[80];
  // The field order is the first appearance of each of d, m and y in the locale's short-date
  // pattern, e.g. "dd/MM/yyyy" gives "dmy". The two separators are read but not compared with the
  // pattern.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, fmt, sizeof fmt) > 0) {
    unsigned a, b, c;
    char sep1, sep2;
    if (std::sscanf(s.c_str(), "%u%c%u%c%u", &a, &sep1, &b, &sep2, &c) == 5) {
      AnsiString order;
      for (const char* p = fmt; *p; ++p) {
        char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if ((ch == 'd' || ch == 'm' || ch == 'y') && order.find(ch) == AnsiString::npos) order += ch;
      }
      if (order.size() == 3) {
        unsigned v[3] = {a, b, c}, yy = 0, mm = 0, dd = 0;
        // Assigns each of the three numbers to the field named at the same position in order.
        for (int i = 0; i < 3; ++i) (order[i] == 'y' ? yy : order[i] == 'm' ? mm : dd) = v[i];
        // Two-digit years are read as 2000 plus the value.
        if (yy < 100) yy += 2000;
        return EncodeDate(static_cast<Word>(yy), static_cast<Word>(mm), static_cast<Word>(dd));
      }
    }
  }
  throw EConvertError(Format("'%s' is not a valid date", {s}));
}

AnsiString DateTimeToStr(TDateTime d) {
  const AnsiString date = DateToStr(d);
  // A whole number has no time part, so only the date is shown; otherwise the date, one blank and
  // the time.
  return d == std::trunc(d) ? date : date + " " + TimeToStr(d);
}

namespace {
// The locale's AM or PM designator (8-bit).
AnsiString TimeDesignator(LCTYPE type) {
  char buf[16];
  // The count includes the terminating null, hence n - 1.
  const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf);
  return n > 0 ? AnsiString(buf, n - 1) : AnsiString();
}
}  // namespace

// Reads up to three colon-separated numbers; any text left over is taken as an AM/PM designator.
// Seconds are optional, and minutes and seconds must be below 60. For example, "7:05 PM" gives
// parts 7, 5, 0 and hour 19.
TDateTime StrToTime(const AnsiString& s) {
  const AnsiString t = Trim(s);
  unsigned parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (count < 3 && i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    unsigned v = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && v < 1000) v = v * 10 + (t[i++] - '0');
    parts[count++] = v;
    if (count < 3 && i < t.size() && t[i] == ':') ++i;
    else break;
  }
  unsigned hour = parts[0];
  const AnsiString designator = Trim(t.substr(i));
  bool valid = count >= 2 && parts[1] < 60 && parts[2] < 60;
  if (!designator.empty()) {
    const bool am = SameText(designator, "AM") || SameText(designator, TimeDesignator(LOCALE_S1159));
    const bool pm = SameText(designator, "PM") || SameText(designator, TimeDesignator(LOCALE_S2359));
    valid = valid && (am || pm) && hour >= 1 && hour <= 12;
    // 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (!valid || hour > 23) throw EConvertError(Format("'%s' is not a valid time", {s}));
  return EncodeTime(static_cast<Word>(hour), static_cast<Word>(parts[1]), static_cast<Word>(parts[2]), 0);
}

TDateTime StrToDateTime(const AnsiString& s) {
  const AnsiString t = Trim(s);
  // Splits at the first blank: date before it, time after it.
  const std::size_t blank = t.find(' ');
  try {
    // A first word with ":" is a time, not a date.
    if (t.substr(0, blank).find(':') != AnsiString::npos) return StrToTime(t);
    const TDateTime date = StrToDate(t.substr(0, blank));
    if (blank == AnsiString::npos) return date;
    const TDateTime time = StrToTime(t.substr(blank + 1));
    // Before the day-zero point the date is negative, and the time counts away from zero, so it is
    // subtracted.
    return date < 0 ? date - time : date + time;
  } catch (const EConvertError&) {
    throw EConvertError(Format("'%s' is not a valid date and time", {s}));
  }
}

// ---- files and the command line ----

bool FileExists(const AnsiString& fileName) {
  DWORD a = GetFileAttributesA(fileName.c_str());
  // A directory does not count as a file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const AnsiString& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates missing parents first by recursion. It stops, counting as success, at paths shorter than
// three characters (such as "C:") or when the parent equals the path. The result is false only
// when a CreateDirectoryA call fails.
bool CreateFolderPath(const AnsiString& dir) {
  AnsiString d = ExcludeTrailingBackslash(dir);
  if (d.size() < 3 || DirectoryExists(d)) return true;
  AnsiString parent = ExtractFilePath(d);
  if (parent == d) return true;
  if (!CreateFolderPath(parent)) return false;
  return CreateDirectoryA(d.c_str(), nullptr) != 0;
}

bool ForceDirectories(const AnsiString& dir) {
  if (dir.empty()) throw EInOutError("Unable to create directory");
  return CreateFolderPath(dir);
}

namespace {
// The library's 8-bit command-line parser: blanks separate arguments,
// quotes group them and are dropped.
AnsiString GetParam(const char* p, const char*& next) {
  // Skips blanks and control characters, and skips pairs of quotes that stand alone. Then it
  // copies up to the next blank, dropping quotes and keeping blanks inside them, e.g. a"b c"d
  // gives "ab cd".
  for (;;) {
    while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (p[0] == '"' && p[1] == '"') {
      p += 2;
      continue;
    }
    break;
  }
  AnsiString r;
  while (static_cast<unsigned char>(*p) > ' ') {
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') r += *p++;
      if (*p) ++p;
    } else r += *p++;
  }
  next = p;
  return r;
}
}  // namespace

AnsiString ParamStr(int index) {
  // Index 0 comes from the module's file name, not from the command line's first word; n is the
  // number of characters copied.
  if (index == 0) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    return AnsiString(buf, n);
  }
  const char* p = GetCommandLineA();
  AnsiString r;
  // Reads index + 1 words, because the first word is the program name; past the end the result is
  // empty.
  for (int i = 0; i <= index; ++i) {
    r = GetParam(p, p);
    if (r.empty() && !*p) return {};
  }
  return r;
}

int ParamCount() {
  const char* p = GetCommandLineA();
  // Skips the program name, then counts words up to the first empty one.
  GetParam(p, p);
  int n = 0;
  while (*p) {
    if (GetParam(p, p).empty()) break;
    ++n;
  }
  return n;
}

AnsiString ProgramDirectory() { return ExtractFilePath(ParamStr(0)); }
