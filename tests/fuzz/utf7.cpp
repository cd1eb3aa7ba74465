// UTF-7 texts from form descriptions: decoding any bytes, and encoding
// any UTF-16 text so that it decodes back unchanged.
#include "FuzzSupport.h"
#include "UcExceptions.h"
#include "Utf7.h"

namespace {

bool SevenBit(const AnsiString& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    const WideString decoded = UTF7ToWide(bytes);
    fuzz::Check(decoded.size() <= bytes.size(), "never more characters than bytes");
    fuzz::Check(UTF7ToWide(WideToUTF7(decoded)) == decoded, "what was decoded encodes back");
  } catch (const EUcGeneralError&) {
  }

  WideString text(size / 2, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<WideChar>(data[2 * i] | data[2 * i + 1] << 8);
  const AnsiString encoded = WideToUTF7(text);
  fuzz::Check(SevenBit(encoded), "UTF-7 is 7-bit");
  fuzz::Check(UTF7ToWide(encoded) == text, "any text round-trips");
  return 0;
}
