/*
 * Converts 8-bit text to UTF-16 with two calls: one measures the output length, the other fills a
 * buffer of that size.
 */
#include "AnsiToWide.h"

#include <windows.h>

Cardinal AnsiToWideCodePage = CP_ACP;

WideString AnsiToWide(const AnsiString& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(AnsiToWideCodePage, 0, text.data(), size, nullptr, 0);
  WideString result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(AnsiToWideCodePage, 0, text.data(), size, result.data(), n);
  return result;
}
