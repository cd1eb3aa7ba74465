// Exceptions, formatting and the string, number, date and file-name
// routines of the run-time library. The header needs no Windows header;
// the routines marked "system" are implemented over the platform.
#pragma once

#include <exception>
#include <initializer_list>

#include "System.h"

// ---- formatting ----

// One argument of Format: integers, floats, 8-bit and wide strings, chars.
class TVarRec {
 public:
  enum class Kind { Int, UInt, Float, Ansi, Wide, Char, WChar, Pointer };
  TVarRec(int v) : kind_(Kind::Int), i_(v) {}
  TVarRec(long v) : kind_(Kind::Int), i_(v) {}
  TVarRec(long long v) : kind_(Kind::Int), i_(v) {}
  TVarRec(unsigned v) : kind_(Kind::UInt), i_(static_cast<long long>(v)) {}
  TVarRec(unsigned long v) : kind_(Kind::UInt), i_(static_cast<long long>(v)) {}
  TVarRec(unsigned long long v) : kind_(Kind::UInt), i_(static_cast<long long>(v)) {}
  TVarRec(double v) : kind_(Kind::Float), f_(v) {}
  TVarRec(const char* s) : kind_(Kind::Ansi), a_(s ? s : "") {}
  TVarRec(const AnsiString& s) : kind_(Kind::Ansi), a_(s) {}
  TVarRec(const WideChar* s) : kind_(Kind::Wide), w_(s ? s : WIDE("")) {}
  TVarRec(const WideString& s) : kind_(Kind::Wide), w_(s) {}
  TVarRec(char c) : kind_(Kind::Char), i_(static_cast<unsigned char>(c)) {}
  TVarRec(WideChar c) : kind_(Kind::WChar), i_(c) {}
  TVarRec(const void* p) : kind_(Kind::Pointer), i_(static_cast<long long>(reinterpret_cast<std::uintptr_t>(p))) {}

  Kind kind() const { return kind_; }
  long long AsInt() const;
  double AsFloat() const;
  WideString AsWide() const;
  AnsiString AsAnsi() const;

 private:
  Kind kind_;
  long long i_ = 0;
  double f_ = 0;
  AnsiString a_;
  WideString w_;
};

// %[-][width][.precision] with d u x X s c f e g p %: the library's format.
// A mismatched argument raises EConvertError "Format '%s' invalid or
// incompatible with argument".
AnsiString Format(const AnsiString& fmt, std::initializer_list<TVarRec> args);
WideString WideFormat(const WideString& fmt, std::initializer_list<TVarRec> args);

// ---- exceptions ----

class Exception : public std::exception {
 public:
  explicit Exception(const WideString& message) : message_(message) {}
  explicit Exception(const AnsiString& message);  // 8-bit text in the system code page
  explicit Exception(const char* message) : Exception(AnsiString(message)) {}
  const WideString& Message() const { return message_; }
  void SetMessage(const WideString& m) { message_ = m; what_.clear(); }
  const char* what() const noexcept override;  // UTF-8
  virtual const char* ClassName() const { return "Exception"; }

 private:
  WideString message_;
  mutable std::string what_;
};

// The text of any exception: an Exception's message, a standard
// exception's text, else "Unknown exception".
WideString ExceptionMessage(const std::exception_ptr& e);

#define DECLARE_EXCEPTION(E, Base)                                 \
  class E : public Base {                                          \
   public:                                                         \
    using Base::Base;                                              \
    const char* ClassName() const override { return #E; }          \
  };

DECLARE_EXCEPTION(EAbort, Exception)  // silent: the default display ignores it
DECLARE_EXCEPTION(EConvertError, Exception)
DECLARE_EXCEPTION(EAbstractError, Exception)
DECLARE_EXCEPTION(EAssertionFailed, Exception)
DECLARE_EXCEPTION(EInvalidOperation, Exception)
DECLARE_EXCEPTION(EOutOfResources, Exception)
DECLARE_EXCEPTION(EListError, Exception)
DECLARE_EXCEPTION(EStringListError, Exception)
DECLARE_EXCEPTION(EStreamError, Exception)
DECLARE_EXCEPTION(EFileStreamError, EStreamError)
DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
DECLARE_EXCEPTION(EFilerError, EStreamError)
DECLARE_EXCEPTION(EReadError, EFilerError)
DECLARE_EXCEPTION(EClassNotFound, EFilerError)
DECLARE_EXCEPTION(EResNotFound, Exception)
DECLARE_EXCEPTION(EComponentError, Exception)
DECLARE_EXCEPTION(EPropertyError, Exception)
DECLARE_EXCEPTION(EPropertyConvertError, Exception)
DECLARE_EXCEPTION(EIniFileException, Exception)
DECLARE_EXCEPTION(EInvalidGraphic, Exception)
DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
DECLARE_EXCEPTION(EThread, Exception)
DECLARE_EXCEPTION(EPlatformVersionException, Exception)
DECLARE_EXCEPTION(EOleError, Exception)
DECLARE_EXCEPTION(EInOutError, Exception)
DECLARE_EXCEPTION(EWriteError, EFilerError)

// A failed system call: the system's text for its error code.
class EOSError : public Exception {
 public:
  EOSError(const WideString& message, Cardinal code) : Exception(message), ErrorCode(code) {}
  const char* ClassName() const override { return "EOSError"; }
  Cardinal ErrorCode;
};

// A failed COM call: its HRESULT with the object's error text, or the
// system's text for the code.
class EOleSysError : public EOleError {
 public:
  EOleSysError(const WideString& message, Integer code) : EOleError(message), ErrorCode(code) {}
  const char* ClassName() const override { return "EOleSysError"; }
  Integer ErrorCode;
};

[[noreturn]] void RaiseLastOSError();                 // system
[[noreturn]] void RaiseLastOSError(Cardinal code);    // system
WideString SysErrorMessage(Cardinal code);            // system
// Raises EAssertionFailed with the message when the condition is false.
void Assert(bool condition, const AnsiString& message = "Assertion failure");
// Raises a silent EAbort.
[[noreturn]] void Abort();

// ---- text conversions ----

WideString AnsiStringToWide(const AnsiString& s);   // system code page; system
AnsiString WideStringToAnsi(const WideString& s);   // system code page, default character; system
AnsiString UTF8Encode(const WideString& s);
WideString UTF8Decode(const AnsiString& s);         // invalid sequences become U+FFFD

// ---- 8-bit string routines ----

AnsiString Trim(const AnsiString& s);  // removes characters up to U+0020 at both ends
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);
WideString Trim(const WideString& s);
WideString TrimLeft(const WideString& s);
WideString TrimRight(const WideString& s);
AnsiString UpperCase(const AnsiString& s);  // ASCII letters only
AnsiString LowerCase(const AnsiString& s);
int CompareText(const AnsiString& a, const AnsiString& b);  // ASCII, ignoring case
bool SameText(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);  // locale; system
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);   // locale; system
int Pos(const AnsiString& sub, const AnsiString& s);             // 1-based, 0 when absent
int LastDelimiter(const AnsiString& delimiters, const AnsiString& s);
AnsiString Copy(const AnsiString& s, int index, int count);       // 1-based
AnsiString QuotedStr(const AnsiString& s);
AnsiString StringOfChar(char c, int count);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         TReplaceFlags flags);

// ---- wide comparisons and case (locale-aware; system) ----

int WideCompareStr(const WideString& a, const WideString& b);
int WideCompareText(const WideString& a, const WideString& b);
bool WideSameText(const WideString& a, const WideString& b);
WideString WideUpperCase(const WideString& s);
WideString WideLowerCase(const WideString& s);

// ---- numbers ----

AnsiString IntToStr(long long v);
AnsiString IntToHex(long long v, int digits);
// Decimal with optional sign, or hexadecimal after "$" or "0x".
bool TryStrToInt(const AnsiString& s, int& value);
int StrToInt(const AnsiString& s);  // EConvertError "'%s' is not a valid integer value"
int StrToIntDef(const AnsiString& s, int def);
bool TryStrToInt64(const AnsiString& s, long long& value);
double StrToFloat(const AnsiString& s);  // EConvertError
AnsiString FloatToStr(double v);
AnsiString BinToHex(const void* data, std::size_t size);  // uppercase
// Converts pairs of hex digits until the first pair that is not one;
// returns the number of bytes written.
std::size_t HexToBin(const AnsiString& text, void* buffer, std::size_t size);

// ---- dates ----

TDateTime EncodeDate(Word year, Word month, Word day);  // EConvertError on an invalid date
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
void DecodeDate(TDateTime d, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime d, Word& hour, Word& min, Word& sec, Word& msec);
bool IsLeapYear(Word year);
TDateTime Now();   // system
TDateTime Date();  // system
TDateTime Time();  // system
int DaysBetween(TDateTime a, TDateTime b);  // whole days, without sign
// Picture letters: yyyy yy mm m dd d hh h nn n ss s zzz, quoted text kept;
// "c" is the system short date and long time.
AnsiString FormatDateTime(const AnsiString& format, TDateTime d);
AnsiString DateToStr(TDateTime d);   // system short date format; system
AnsiString TimeToStr(TDateTime d);   // system long time format; system
TDateTime StrToDate(const AnsiString& s);  // "yyyy-mm-dd" or the system short date; EConvertError
// The short date, and the long time unless it is midnight; system.
AnsiString DateTimeToStr(TDateTime d);
// Hours and minutes, optional seconds, then optionally the system's AM or
// PM designator; EConvertError "'%s' is not a valid time"; system.
TDateTime StrToTime(const AnsiString& s);
// A date, or a date, a blank and a time, or a time alone; EConvertError
// "'%s' is not a valid date and time"; system.
TDateTime StrToDateTime(const AnsiString& s);

// ---- 8-bit file names and files ----

AnsiString ExtractFilePath(const AnsiString& fileName);
AnsiString ExtractFileDir(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext);
AnsiString IncludeTrailingBackslash(const AnsiString& s);
AnsiString ExcludeTrailingBackslash(const AnsiString& s);
bool FileExists(const AnsiString& fileName);        // system
bool DirectoryExists(const AnsiString& name);       // system
bool ForceDirectories(const AnsiString& dir);       // system
bool CreateFolderPath(const AnsiString& dir);       // recursive CreateDirectoryA; system
AnsiString ParamStr(int index);                      // system
int ParamCount();                                    // system
AnsiString ProgramDirectory();  // directory of ParamStr(0) with its backslash; system

// ---- GUIDs ----

struct TGUID {
  Cardinal D1 = 0;
  Word D2 = 0, D3 = 0;
  Byte D4[8] = {};
  bool operator==(const TGUID&) const = default;
};
TGUID StringToGUID(const AnsiString& s);  // "{xxxxxxxx-xxxx-...}"; EConvertError
AnsiString GUIDToString(const TGUID& g);
