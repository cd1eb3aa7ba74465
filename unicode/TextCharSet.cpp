/*
 * Reads a text stream's byte-order mark to choose its character set, then decodes the stream's
 * remaining bytes into a wide string. DetectCharSet must run first so that ReadStreamText starts
 * after the mark.
 */
#include "TextCharSet.h"

#include <algorithm>

#include "WideStrUtils.h"

TFileCharSet DetectCharSet(TStream& stream) {
  const std::int64_t rest = stream.Size() - stream.Position();
  if (rest >= 2) {
    Byte mark[2];
    const std::int32_t n = stream.Read(mark, 2);
    if (n == 2 && mark[0] == 0xFF && mark[1] == 0xFE) return fcsUtf16LE;
    if (n == 2 && mark[0] == 0xFE && mark[1] == 0xFF) return fcsUtf16BE;
    // A failed two-byte test steps back by the bytes actually read, so the three-byte UTF-8 test
    // starts at the same position.
    stream.Seek(-n, TSeekOrigin::soCurrent);
  }
  if (rest >= 3) {
    Byte mark[3];
    const std::int32_t n = stream.Read(mark, 3);
    if (n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return fcsUtf8;
    stream.Seek(-n, TSeekOrigin::soCurrent);
  }
  return fcsAnsi;
}

WideString ReadStreamText(TStream& stream, TFileCharSet charSet) {
  const std::int64_t n = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  if (charSet == fcsUtf16LE || charSet == fcsUtf16BE) {
    // Halving drops an odd last byte. For example, a rest of 7 bytes gives 3 wide characters and
    // reads 6 bytes.
    WideString text(static_cast<std::size_t>(n / 2), L'\0');
    if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size() * 2));
    if (charSet == fcsUtf16BE) SwapUtf16ByteOrder(text.data());
    return text;
  }
  AnsiString bytes(static_cast<std::size_t>(n), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return charSet == fcsUtf8 ? UTF8ToWide(bytes) : AnsiStringToWide(bytes);
}
