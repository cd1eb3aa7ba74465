/*
 * Implements the library's argument formatting, exception text, UTF-8 conversion and the 8-bit
 * string, number, date, file-name and GUID routines. Format and WideFormat share one parser,
 * FormatT, which walks the pattern, takes TVarRec arguments in order and builds numeric pieces
 * with snprintf, widening the ASCII result into either string type. Parsing comes in layers:
 * ParseInteger does the work, TryStrToInt and TryStrToInt64 return false on bad text, and StrToInt
 * raises EConvertError. Dates are doubles counting days from 1899-12-30, with the fraction as time
 * of day; FormatDateTime decodes them and zero-pads through Format. No state is shared between
 * calls.
 */
#include "SysUtils.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- formatting ----

long long TVarRec::AsInt() const {
  // Char, WChar and Pointer arguments pass and give their stored code or address, so %d on a char
  // prints its byte value.
  if (kind_ == Kind::Float || kind_ == Kind::Ansi || kind_ == Kind::Wide) throw EConvertError("Format invalid or incompatible with argument");
  return i_;
}

double TVarRec::AsFloat() const {
  if (kind_ == Kind::Float) return f_;
  // Integers widen to double, so Format("%f", {3}) prints "3.00".
  if (kind_ == Kind::Int || kind_ == Kind::UInt) return static_cast<double>(i_);
  throw EConvertError("Format invalid or incompatible with argument");
}

WideString TVarRec::AsWide() const {
  switch (kind_) {
    case Kind::Wide: return w_;
    case Kind::Ansi: return AnsiStringToWide(a_);
    // A single char goes through the system code page, the same conversion as a whole 8-bit
    // string.
    case Kind::Char: return AnsiStringToWide(AnsiString(1, static_cast<char>(i_)));
    case Kind::WChar: return WideString(1, static_cast<WideChar>(i_));
    default: throw EConvertError("Format invalid or incompatible with argument");
  }
}

AnsiString TVarRec::AsAnsi() const {
  switch (kind_) {
    case Kind::Ansi: return a_;
    case Kind::Wide: return WideStringToAnsi(w_);
    case Kind::Char: return AnsiString(1, static_cast<char>(i_));
    case Kind::WChar: return WideStringToAnsi(WideString(1, static_cast<WideChar>(i_)));
    default: throw EConvertError("Format invalid or incompatible with argument");
  }
}

namespace {

// Widens each byte as unsigned char, so snprintf's ASCII output can build either string type
// without a code page conversion.
template <class S> S FromAscii(const char* s) {
  S r;
  while (*s) r.push_back(static_cast<typename S::value_type>(static_cast<unsigned char>(*s++)));
  return r;
}

// Builds a printf spec from the flags and conversion, e.g. flags "08" and 'X' give "%08llX". u, x
// and X cast to unsigned long long so negatives print as their 64-bit two's complement.
template <class S> S FormatNumber(const char* flags, long long v, bool isUnsigned, char conv) {
  char buf[96];
  char f[32];
  std::snprintf(f, sizeof f, "%%%sll%c", flags, conv);
  if (isUnsigned || conv == 'x' || conv == 'X' || conv == 'u')
    std::snprintf(buf, sizeof buf, f, static_cast<unsigned long long>(v));
  else std::snprintf(buf, sizeof buf, f, v);
  return FromAscii<S>(buf);
}

// conv arrives lowercased, so exponent letters are always lowercase, and the spec has no length
// modifier because the value is a double.
template <class S> S FormatFloat(const char* flags, double v, char conv) {
  char buf[512];
  char f[32];
  std::snprintf(f, sizeof f, "%%%s%c", flags, conv);
  std::snprintf(buf, sizeof buf, f, v);
  return FromAscii<S>(buf);
}

// text turns an argument into the result's string type for %s and %c, which keeps the parser
// shared between the 8-bit and wide entry points.
template <class S, class Text> S FormatT(const S& fmt, std::initializer_list<TVarRec> args, Text text) {
  using C = typename S::value_type;
  auto invalid = [&] { return EConvertError(WIDE("Format invalid or incompatible with argument")); };
  S out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    C c = fmt[i];
    if (c != C('%')) {
      out.push_back(c);
      continue;
    }
    // A lone '%' at the end of the pattern is an error, not literal text.
    if (++i >= fmt.size()) throw invalid();
    if (fmt[i] == C('%')) {
      out.push_back(C('%'));
      continue;
    }
    std::string flags;
    bool left = false;
    // '-' is only recognised as the first flag character, directly after '%'.
    if (fmt[i] == C('-')) {
      left = true;
      ++i;
    }
    int width = -1, prec = -1;
    // n starts at -1 meaning "absent"; the first digit replaces it with 0, so "%5.2f" yields width
    // 5 and precision 2. '*' consumes the next argument as the number, before the value argument.
    auto readNum = [&](int& n) {
      if (i < fmt.size() && fmt[i] == C('*')) {
        if (arg == args.end()) throw invalid();
        n = static_cast<int>((arg++)->AsInt());
        ++i;
        return;
      }
      while (i < fmt.size() && fmt[i] >= C('0') && fmt[i] <= C('9')) n = (n < 0 ? 0 : n * 10) + int(fmt[i++] - C('0'));
    };
    // A leading zero is read as a flag and then again as part of the width, so "%05d" with 42
    // gives width 5 and output "00042".
    bool zero = i < fmt.size() && fmt[i] == C('0');
    readNum(width);
    if (i < fmt.size() && fmt[i] == C('.')) {
      ++i;
      // Precision becomes 0 before reading, so "%.f" means precision 0 rather than absent.
      prec = 0;
      readNum(prec);
    }
    // Too few arguments raise EConvertError; surplus arguments are ignored.
    if (i >= fmt.size() || arg == args.end()) throw invalid();
    char conv = static_cast<char>(fmt[i]);
    const TVarRec& a = *arg++;
    if (left) flags += '-';
    // Zero padding is dropped when left-justifying, so "%-05d" pads with spaces on the right.
    if (zero && !left) flags += '0';
    if (width >= 0) flags += std::to_string(width);
    S piece;
    switch (conv) {
      case 'd':
      case 'D': {
        // The library's %.Nd pads with zeros to N digits.
        std::string s2 = flags;
        if (prec >= 0) s2 += "." + std::to_string(prec);
        // A UInt argument is printed unsigned, so a large unsigned value does not come out
        // negative.
        piece = FormatNumber<S>(s2.c_str(), a.AsInt(), a.kind() == TVarRec::Kind::UInt, 'd');
        break;
      }
      case 'u':
      case 'U':
        piece = FormatNumber<S>((flags + (prec >= 0 ? "." + std::to_string(prec) : "")).c_str(), a.AsInt(), true, 'u');
        break;
      case 'x':
      case 'X': {
        // %.8X pads with zeros; hexadecimal is always uppercase in the library.
        std::string s2 = flags;
        if (prec >= 0) s2 += "." + std::to_string(prec);
        long long v = a.AsInt();
        // Negative values of Kind::Int, including long long, are cut to 32 bits: Format("%x",
        // {-1}) gives "FFFFFFFF", while a UInt keeps all 64 bits.
        if (a.kind() == TVarRec::Kind::Int && v < 0) v &= 0xFFFFFFFFLL;
        piece = FormatNumber<S>(s2.c_str(), v, true, 'X');
        break;
      }
      case 'p':
      // Pointers ignore width and flags and always print at least eight uppercase hex digits.
      case 'P': piece = FormatNumber<S>("08", a.AsInt(), true, 'X'); break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        std::string s2 = flags;
        if (prec >= 0) s2 += "." + std::to_string(prec);
        else if (conv == 'f' || conv == 'F') s2 += ".2";
        piece = FormatFloat<S>(s2.c_str(), a.AsFloat(), static_cast<char>(conv | 0x20));
        break;
      }
      case 's':
      case 'S': {
        // Padding and truncation are done by hand rather than by snprintf so they work the same on
        // wide strings. "%-5s" with "ab" gives "ab   ", and "%.1s" gives "a".
        S s = text(a);
        if (prec >= 0 && static_cast<std::size_t>(prec) < s.size()) s.resize(prec);
        if (width > 0 && s.size() < static_cast<std::size_t>(width)) {
          S pad(width - s.size(), C(' '));
          s = left ? s + pad : pad + s;
        }
        piece = s;
        break;
      }
      case 'c':
      // %c takes the argument's text as is, so a string argument is inserted whole and width is
      // not applied.
      case 'C': piece = text(a); break;
      default: throw invalid();
    }
    out += piece;
  }
  return out;
}

}  // namespace

AnsiString Format(const AnsiString& fmt, std::initializer_list<TVarRec> args) {
  return FormatT(fmt, args, [](const TVarRec& a) { return a.AsAnsi(); });
}

WideString WideFormat(const WideString& fmt, std::initializer_list<TVarRec> args) {
  return FormatT(fmt, args, [](const TVarRec& a) { return a.AsWide(); });
}

// ---- exceptions ----

Exception::Exception(const AnsiString& message) : message_(AnsiStringToWide(message)) {}

// The UTF-8 text is built on first use and kept in the mutable cache; SetMessage clears it. If
// encoding throws, the fixed text "Exception" is returned so what() keeps its noexcept promise.
const char* Exception::what() const noexcept {
  if (what_.empty()) {
    try {
      what_ = UTF8Encode(message_);
    } catch (...) {
      return "Exception";
    }
  }
  return what_.c_str();
}

WideString ExceptionMessage(const std::exception_ptr& e) {
  try {
    // Rethrowing lets the catch clauses sort by type. Exception must be caught before
    // std::exception because it derives from it, otherwise its wide message would be replaced by
    // the UTF-8 what() text.
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    return ex.Message();
  } catch (const std::exception& ex) {
    return UTF8Decode(ex.what());
  } catch (...) {
    return WIDE("Unknown exception");
  }
}

void Assert(bool condition, const AnsiString& message) {
  if (!condition) throw EAssertionFailed(message);
}

void Abort() { throw EAbort("Operation aborted"); }

// ---- UTF-8 ----

AnsiString UTF8Encode(const WideString& s) {
  AnsiString out;
  // The input length is a lower bound on the output, since each UTF-16 unit gives at least one
  // byte.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(s[i]);
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x1F600,
    // written as F0 9F 98 80. An unpaired surrogate falls through and is written as three bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) {
      std::uint32_t lo = static_cast<std::uint16_t>(s[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

WideString UTF8Decode(const AnsiString& s) {
  WideString out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char b = p[i];
    std::uint32_t c;
    int extra;
    // The lead byte sets how many continuation bytes follow and supplies the top bits; C3 A9
    // becomes (0x03 << 6) | 0x29 = 0xE9.
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      // A stray continuation byte or an invalid lead byte becomes U+FFFD on its own.
      out.push_back(static_cast<WideChar>(0xFFFD));
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(static_cast<WideChar>(0xFFFD));
      // Only the lead byte is skipped after a broken sequence, so the bytes after it are decoded
      // again as possible lead bytes.
      ++i;
      continue;
    }
    i += extra + 1;
    // Code points above the BMP are split back into a surrogate pair, the inverse of the step in
    // UTF8Encode.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<WideChar>(0xD800 + (c >> 10)));
      out.push_back(static_cast<WideChar>(0xDC00 + (c & 0x3FF)));
    } else out.push_back(static_cast<WideChar>(c));
  }
  return out;
}

// ---- string routines ----

namespace {
template <class S> S TrimT(const S& s, bool left, bool right) {
  std::size_t b = 0, e = s.size();
  if (left)
    while (b < e && static_cast<std::make_unsigned_t<typename S::value_type>>(s[b]) <= 32) ++b;
  if (right)
    while (e > b && static_cast<std::make_unsigned_t<typename S::value_type>>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}
// Only a-z map, so non-ASCII bytes pass unchanged and the length always stays the same, which
// StringReplace depends on.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

AnsiString Trim(const AnsiString& s) { return TrimT(s, true, true); }
AnsiString TrimLeft(const AnsiString& s) { return TrimT(s, true, false); }
AnsiString TrimRight(const AnsiString& s) { return TrimT(s, false, true); }
WideString Trim(const WideString& s) { return TrimT(s, true, true); }
WideString TrimLeft(const WideString& s) { return TrimT(s, true, false); }
WideString TrimRight(const WideString& s) { return TrimT(s, false, true); }

AnsiString UpperCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

AnsiString LowerCase(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r) c = AsciiLower(c);
  return r;
}

int CompareText(const AnsiString& a, const AnsiString& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The result is the difference of the first unequal uppercased bytes, e.g. "abc" against "ABD"
    // gives 'C' - 'D' = -1; otherwise the length difference decides.
    int d = static_cast<unsigned char>(AsciiUpper(a[i])) - static_cast<unsigned char>(AsciiUpper(b[i]));
    if (d) return d;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(const AnsiString& a, const AnsiString& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int Pos(const AnsiString& sub, const AnsiString& s) {
  // An empty substring is reported as absent rather than found at position 1.
  if (sub.empty()) return 0;
  auto p = s.find(sub);
  return p == AnsiString::npos ? 0 : static_cast<int>(p) + 1;
}

int LastDelimiter(const AnsiString& delimiters, const AnsiString& s) {
  for (int i = static_cast<int>(s.size()); i >= 1; --i)
    if (s[i - 1] != 0 && delimiters.find(s[i - 1]) != AnsiString::npos) return i;
  return 0;
}

AnsiString Copy(const AnsiString& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int>(s.size())) return {};
  // substr clips count to the end of the string, so Copy("abc", 2, 10) gives "bc".
  return s.substr(index - 1, count);
}

AnsiString QuotedStr(const AnsiString& s) {
  AnsiString r = "'";
  for (char c : s) {
    // Embedded quotes are doubled: it's becomes 'it''s'.
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

AnsiString StringOfChar(char c, int count) { return count > 0 ? AnsiString(count, c) : AnsiString(); }

AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern, const AnsiString& newPattern,
                         TReplaceFlags flags) {
  // An empty pattern leaves the text unchanged instead of matching everywhere.
  if (oldPattern.empty()) return s;
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  const AnsiString search = ignoreCase ? UpperCase(s) : s;
  const AnsiString pattern = ignoreCase ? UpperCase(oldPattern) : oldPattern;
  AnsiString result;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = search.find(pattern, from);
    if (at == AnsiString::npos) break;
    // Matches are found in the uppercased copy, but text is copied from the original; offsets
    // agree because UpperCase keeps the length. "aXbx" with "x", "-", ignoring case and replacing
    // all, gives "a-b-".
    result.append(s, from, at - from);
    result += newPattern;
    from = at + pattern.size();
    if (!flags.Contains(rfReplaceAll)) break;
  }
  result.append(s, from, AnsiString::npos);
  return result;
}

// ---- numbers ----

AnsiString IntToStr(long long v) { return std::to_string(v); }

// digits is a minimum width, and the value is reinterpreted as unsigned, so IntToHex(-1, 4) gives
// sixteen F's.
AnsiString IntToHex(long long v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

namespace {
bool ParseInteger(const AnsiString& text, long long& value, bool& hex) {
  AnsiString s = Trim(text);
  if (s.empty()) return false;
  std::size_t i = 0;
  bool neg = false;
  // The sign may come before a hex prefix, so "-$10" parses as -16.
  if (s[i] == '-' || s[i] == '+') neg = s[i++] == '-';
  hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it, such as "0x", is rejected.
  if (i >= s.size()) return false;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    const unsigned base = hex ? 16 : 10;
    // Checks before multiplying that v * base + d cannot pass ULLONG_MAX, so very long texts fail
    // instead of wrapping.
    if (v > (ULLONG_MAX - static_cast<unsigned>(d)) / base) return false;
    v = v * base + static_cast<unsigned>(d);
  }
  // Beyond the 64-bit range the number does not convert (it would wrap).
  const unsigned long long limit = neg ? 1ULL << 63 : LLONG_MAX;
  if (v > limit) return false;
  // A negative value is formed by unsigned negation, which lets "-9223372036854775808" reach
  // LLONG_MIN even though its magnitude is above LLONG_MAX.
  value = static_cast<long long>(neg ? 0 - v : v);
  return true;
}
}  // namespace

bool TryStrToInt64(const AnsiString& s, long long& value) {
  bool hex;
  return ParseInteger(s, value, hex);
}

bool TryStrToInt(const AnsiString& s, int& value) {
  long long v;
  bool hex;
  if (!ParseInteger(s, v, hex)) return false;
  // Hexadecimal texts denote 32-bit patterns ("$FFFFFFFF" is -1).
  if (hex ? (v < -0xFFFFFFFFLL || v > 0xFFFFFFFFLL) : (v < INT32_MIN || v > INT32_MAX)) return false;
  // Going through uint32 maps the upper hex range onto negatives: "$FFFFFFFF" is 4294967295, then
  // 0xFFFFFFFF, then -1.
  value = static_cast<int>(static_cast<std::uint32_t>(v));
  return true;
}

int StrToInt(const AnsiString& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {s}));
  return v;
}

int StrToIntDef(const AnsiString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

double StrToFloat(const AnsiString& s) {
  AnsiString t = Trim(s);
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // Trailing characters after the number reject the text; the emptiness check is needed because
  // strtod on "" stops at once without pointing past any character.
  if (t.empty() || *end) throw EConvertError(Format("'%s' is not a valid floating point value", {s}));
  return v;
}

AnsiString FloatToStr(double v) {
  char buf[64];
  // Fifteen significant digits round away binary noise, so 0.1 prints as "0.1".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

AnsiString BinToHex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  AnsiString r;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    r += digits[p[i] >> 4];
    r += digits[p[i] & 15];
  }
  return r;
}

std::size_t HexToBin(const AnsiString& text, void* buffer, std::size_t size) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t n = 0;
  // Stops at an odd trailing character, at the first pair that is not hex, or when the buffer is
  // full, whichever comes first.
  for (std::size_t i = 0; i + 1 < text.size() && n < size; i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out[n++] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return n;
}

// ---- dates ----

namespace {
const Word kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
constexpr int kDateDelta = 693594;  // days from 0001-01-01 to 1899-12-30
}  // namespace

bool IsLeapYear(Word y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

// Counts days from 0001-01-01 as day 1, then shifts by kDateDelta. 1899-12-30 gives 30 + 334 +
// 693230 = 693594, which is 0; 1900-01-01 gives 2.
TDateTime EncodeDate(Word year, Word month, Word day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[IsLeapYear(year)][month - 1])
    throw EConvertError("Invalid argument to date encode");
  int days = day;
  for (int m = 1; m < month; ++m) days += kDaysInMonth[IsLeapYear(year)][m - 1];
  int y = year - 1;
  days += y * 365 + y / 4 - y / 100 + y / 400;
  return static_cast<double>(days - kDateDelta);
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) throw EConvertError("Invalid argument to time encode");
  return (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / 86400000.0;
}

void DecodeDate(TDateTime d, Word& year, Word& month, Word& day) {
  // Works in 400-, 100-, 4- and 1-year cycles of 146097, 36524, 1461 and 365 days. For d = 0, n =
  // 693593 splits into 4, 2, 24 and 2 cycles with 363 days left, which is year 1899, day 30 of
  // December.
  int t = static_cast<int>(std::floor(d)) + kDateDelta;  // days since 0001-01-01, 1-based below
  int n = t - 1;
  int y400 = n / 146097;
  n %= 146097;
  int y100 = n / 36524;
  // Clamping 4 to 3 keeps the last day of a 400-year cycle, and the last day of a leap cycle,
  // inside the final century or year instead of rolling into the next one.
  if (y100 == 4) y100 = 3;
  n -= y100 * 36524;
  int y4 = n / 1461;
  n %= 1461;
  int y1 = n / 365;
  if (y1 == 4) y1 = 3;
  n -= y1 * 365;
  int y = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
  const Word* dim = kDaysInMonth[IsLeapYear(static_cast<Word>(y))];
  int m = 0;
  while (n >= dim[m]) n -= dim[m++];
  year = static_cast<Word>(y);
  month = static_cast<Word>(m + 1);
  day = static_cast<Word>(n + 1);
}

void DecodeTime(TDateTime d, Word& hour, Word& min, Word& sec, Word& msec) {
  double frac = std::fabs(d - std::floor(d));
  // Rounds to whole milliseconds, so 0.5 gives 43200000, i.e. 12:00:00.000.
  auto ms = static_cast<long long>(std::llround(frac * 86400000.0));
  // A fraction that rounds to a full day is held at 23:59:59.999 so the hour never reaches 24.
  if (ms >= 86400000) ms = 86399999;
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

int DaysBetween(TDateTime a, TDateTime b) {
  double d = std::fabs(a - b);
  // The small tolerance counts a difference such as 0.9999999999, left by floating-point error, as
  // one whole day.
  return static_cast<int>(std::floor(d + 1e-9));
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime d) {
  Word y, mo, da, h, mi, s, ms;
  DecodeDate(d, y, mo, da);
  DecodeTime(d, h, mi, s, ms);
  AnsiString out;
  auto two = [](int v) { return Format("%.2d", {v}); };
  for (std::size_t i = 0; i < format.size();) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    std::size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == c) ++run;
    switch (c) {
      case 'y': out += run <= 2 ? two(y % 100) : Format("%.4d", {int(y)}); break;
      case 'm': out += run == 1 ? IntToStr(mo) : two(mo); break;
      case 'd': out += run == 1 ? IntToStr(da) : two(da); break;
      case 'h': out += run == 1 ? IntToStr(h) : two(h); break;
      case 'n': out += run == 1 ? IntToStr(mi) : two(mi); break;
      case 's': out += run == 1 ? IntToStr(s) : two(s); break;
      case 'z': out += run >= 3 ? Format("%.3d", {int(ms)}) : IntToStr(ms); break;
      case 'c': out += DateToStr(d) + " " + TimeToStr(d); break;
      case '"':
      case '\'': {
        // Text up to the matching quote is copied literally; an unclosed quote takes the rest of
        // the picture.
        std::size_t end = format.find(format[i], i + 1);
        if (end == AnsiString::npos) end = format.size();
        out.append(format, i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
      default: out.append(run, format[i]);
    }
    i += run;
  }
  return out;
}

// ---- 8-bit file names ----

AnsiString ExtractFilePath(const AnsiString& f) { return f.substr(0, LastDelimiter("\\:", f)); }

// The trailing backslash is dropped unless it follows a colon or another backslash, so
// "C:\dir\a.txt" gives "C:\dir" but "C:\a.txt" gives "C:\".
AnsiString ExtractFileDir(const AnsiString& f) {
  int i = LastDelimiter("\\:", f);
  if (i > 1 && f[i - 1] == '\\' && f[i - 2] != '\\' && f[i - 2] != ':') --i;
  return f.substr(0, i);
}

AnsiString ExtractFileName(const AnsiString& f) { return f.substr(LastDelimiter("\\:", f)); }

AnsiString ExtractFileExt(const AnsiString& f) {
  int i = LastDelimiter(".\\:", f);
  // Because backslash and colon are delimiters too, a dot in a directory name does not count:
  // "dir.x\file" has no extension. The result includes the dot.
  return i > 0 && f[i - 1] == '.' ? f.substr(i - 1) : AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& f, const AnsiString& ext) {
  int i = LastDelimiter(".\\:", f);
  // With no extension i is set past the end, so the new extension is appended: "a" with ".bak"
  // gives "a.bak".
  if (i == 0 || f[i - 1] != '.') i = static_cast<int>(f.size()) + 1;
  return f.substr(0, i - 1) + ext;
}

AnsiString IncludeTrailingBackslash(const AnsiString& s) { return !s.empty() && s.back() == '\\' ? s : s + "\\"; }

AnsiString ExcludeTrailingBackslash(const AnsiString& s) {
  return !s.empty() && s.back() == '\\' ? s.substr(0, s.size() - 1) : s;
}

// ---- GUIDs ----

TGUID StringToGUID(const AnsiString& s) {
  TGUID g;
  unsigned d4[8];
  unsigned d1, d2, d3;
  char close = 0;
  // The length check, the count of 12 fields and the trailing '}' read by %c together require the
  // full braced form.
  if (s.size() != 38 ||
      std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &d4[0], &d4[1], &d4[2], &d4[3],
                  &d4[4], &d4[5], &d4[6], &d4[7], &close) != 12 ||
      close != '}')
    throw EConvertError(Format("'%s' is not a valid GUID value", {s}));
  g.D1 = d1;
  g.D2 = static_cast<Word>(d2);
  g.D3 = static_cast<Word>(d3);
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<Byte>(d4[i]);
  return g;
}

AnsiString GUIDToString(const TGUID& g) {
  char buf[40];
  // Uppercase, zero-padded fields give 38 characters, which fits the buffer with its terminator.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.D1), unsigned(g.D2),
                unsigned(g.D3), g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}
