/*
 * Leaves a handle that already passes every test unchanged and otherwise escapes only the
 * offending characters; the reverse mapping decodes every escape, then accepts the result only
 * when encoding it again gives back the same folder name.
 */
#include "PartnerFolderName.h"

#include <algorithm>

namespace {

constexpr WideChar kEscape = WideChar('%');

bool IsHexDigit(WideChar c) {
  return (c >= WideChar('0') && c <= WideChar('9')) || (c >= WideChar('A') && c <= WideChar('F')) ||
         (c >= WideChar('a') && c <= WideChar('f'));
}

int HexValue(WideChar c) {
  // Expects a digit that IsHexDigit accepted; "| 0x20" folds 'A'..'F' to lower case, so 'B' and
  // 'b' both give 11.
  if (c <= WideChar('9')) return c - WideChar('0');
  return (c | 0x20) - WideChar('a') + 10;
}

// "%" and two hexadecimal digits, in either case: the system compares
// names without regard to case.
bool IsEscapeAt(const WideString& s, std::size_t i) {
  // "i + 2 < size" makes sure both digits exist: in "a%4" the "%" at 1 is no escape, as 3 < 3
  // fails.
  return s[i] == kEscape && i + 2 < s.size() && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2]);
}

bool CannotStandInAName(WideChar c) {
  static const WideString forbidden = WIDE("<>:\"/\\|?*");
  return c < 0x20 || forbidden.find(c) != WideString::npos;
}

WideChar AsciiUpper(WideChar c) { return c >= WideChar('a') && c <= WideChar('z') ? WideChar(c - 0x20) : c; }

// The system's device names, also with an extension or blanks before it.
bool IsDeviceName(const WideString& name) {
  // Only the part before the first dot counts, and blanks before the dot are dropped: "com1 .txt"
  // tests as "COM1".
  WideString base = name.substr(0, name.find(WideChar('.')));
  while (!base.empty() && base.back() == WideChar(' ')) base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
  for (const WideChar* device : {WIDE("CON"), WIDE("PRN"), WIDE("AUX"), WIDE("NUL"), WIDE("CONIN$"), WIDE("CONOUT$")})
    if (base == device) return true;
  if (base.size() != 4 || (base.compare(0, 3, WIDE("COM")) != 0 && base.compare(0, 3, WIDE("LPT")) != 0)) return false;
  const WideChar n = base[3];
  return (n >= WideChar('0') && n <= WideChar('9')) || n == 0xB9 || n == 0xB2 || n == 0xB3;  // also ¹ ² ³
}

bool IsTrimmed(WideChar c) { return c == WideChar('.') || c == WideChar(' '); }

bool KeepsItsName(const WideString& partner) {
  if (partner.empty()) return true;
  for (std::size_t i = 0; i < partner.size(); ++i)
    if (CannotStandInAName(partner[i]) || IsEscapeAt(partner, i)) return false;
  return !IsTrimmed(partner.back()) && !IsDeviceName(partner);
}

}  // namespace

WideString PartnerFolderName(const WideString& partner) {
  if (KeepsItsName(partner)) return partner;
  static const char digits[] = "0123456789ABCDEF";
  // A device name gets its first character escaped, so "CON" becomes "%43ON", which is no device
  // name any more.
  const bool device = IsDeviceName(partner);
  WideString name;
  for (std::size_t i = 0; i < partner.size(); ++i) {
    const WideChar c = partner[i];
    // A first dot too: names beginning with one are hidden on some
    // systems. Every character written so is below 0x80.
    if (CannotStandInAName(c) || c == kEscape || (i == 0 && (device || c == WideChar('.'))) ||
        (i + 1 == partner.size() && IsTrimmed(c))) {
      name += kEscape;
      // For example '/' (0x2F) is written as "%2F".
      name += WideChar(digits[c >> 4]);
      name += WideChar(digits[c & 0xF]);
    } else {
      name += c;
    }
  }
  return name;
}

WideString PartnerOfFolderName(const WideString& folderName) {
  WideString partner;
  bool escaped = false;
  for (std::size_t i = 0; i < folderName.size(); ++i) {
    if (IsEscapeAt(folderName, i)) {
      partner += WideChar(HexValue(folderName[i + 1]) * 16 + HexValue(folderName[i + 2]));
      i += 2;
      escaped = true;
    } else {
      partner += folderName[i];
    }
  }
  // Without the round trip, a hand-made "%41b" would read as "Ab", whose own folder name is "Ab",
  // so "%41b" stays its own partner; "x%2E" decodes to "x.", which encodes back to "x%2E" and is
  // accepted.
  return escaped && PartnerFolderName(partner) == folderName ? partner : folderName;
}
