// Partner handles as history folder names: every handle gets a name that
// the system keeps as it is and that reads back as the handle; any
// folder name reads back as a handle whose name it is, or as itself.
#include <cctype>

#include "FuzzSupport.h"
#include "PartnerFolderName.h"

namespace {

WideString UnitsOf(const std::string& bytes) {
  WideString s;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    s += static_cast<WideChar>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
  return s;
}

// A name the system takes as it is: no character it refuses, nothing it
// trims at the end, no device name, not "." or "..".
bool StandsAsAName(const WideString& name) {
  for (WideChar c : name)
    if (c < 0x20 || WideString(WIDE("<>:\"/\\|?*")).find(c) != WideString::npos) return false;
  if (name.back() == WideChar('.') || name.back() == WideChar(' ')) return false;
  WideString base = name.substr(0, name.find(WideChar('.')));
  while (!base.empty() && base.back() == WideChar(' ')) base.pop_back();
  for (WideChar& c : base)
    if (c >= WideChar('a') && c <= WideChar('z')) c = WideChar(c - 0x20);
  for (const WideChar* device : {WIDE("CON"), WIDE("PRN"), WIDE("AUX"), WIDE("NUL"), WIDE("CONIN$"), WIDE("CONOUT$")})
    if (base == device) return false;
  return !(base.size() == 4 && (base.compare(0, 3, WIDE("COM")) == 0 || base.compare(0, 3, WIDE("LPT")) == 0) &&
           ((base[3] >= WideChar('0') && base[3] <= WideChar('9')) || base[3] == 0xB9 || base[3] == 0xB2 ||
            base[3] == 0xB3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const WideString text = UnitsOf(std::string(reinterpret_cast<const char*>(data), size));
  const WideString folder = PartnerFolderName(text);
  fuzz::Check(PartnerOfFolderName(folder) == text, "the folder reads back as its partner");
  if (!text.empty()) fuzz::Check(StandsAsAName(folder), "the folder name stands as it is");
  if (folder != text) fuzz::Check(folder[0] != WideChar('.'), "a written name does not begin with a dot");
  bool hasEscape = false;
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    hasEscape |= text[i] == WideChar('%') && std::isxdigit(text[i + 1] < 0x80 ? text[i + 1] : 0) &&
                 std::isxdigit(text[i + 2] < 0x80 ? text[i + 2] : 0);
  if (text.empty() || (StandsAsAName(text) && !hasEscape))
    fuzz::Check(folder == text, "a name that stands keeps it");

  const WideString partner = PartnerOfFolderName(text);
  fuzz::Check(partner == text || PartnerFolderName(partner) == text, "a folder name reads back as whose it is");
  return 0;
}
