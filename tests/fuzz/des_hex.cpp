// The configuration's cipher: deciphering any hex text with any key, and
// enciphering any text so that it deciphers back.
#include "DesCipher.h"
#include "FuzzSupport.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const AnsiString key = input.Text(12);
  const AnsiString text = input.Rest();

  // Only the pairs count; an odd last character is never looked at.
  const std::size_t pairs = text.size() / 2;
  const bool allHex = std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(2 * pairs), IsHexDigit);
  try {
    const AnsiString plain = DecipherFromHexText(text, key);
    fuzz::Check(allHex, "a text with other characters is refused");
    fuzz::Check(plain.size() <= pairs / 8 * 8 && (plain.empty() || plain.back() != '\0'),
                "whole blocks without trailing zero bytes");
  } catch (const Exception& e) {
    fuzz::Check(!allHex && e.Message() == WIDE("Error: not a Hex String"), "only a bad digit is refused");
  }

  AnsiString plain = text;
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  const AnsiString hex = EncipherToHexText(plain, key);
  fuzz::Check(hex.size() == (plain.size() + 7) / 8 * 16, "two digits per padded byte");
  fuzz::Check(std::all_of(hex.begin(), hex.end(), [](char c) { return IsHexDigit(c) && !(c >= 'a' && c <= 'f'); }),
              "uppercase hex digits");
  fuzz::Check(DecipherFromHexText(LowerCase(hex), key) == plain, "deciphers back in either case");
  return 0;
}
