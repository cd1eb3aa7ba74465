/*
 * Reads text values from one registry key that Create opens once and keeps in key_. The key is
 * closed by the handle's deleter on Destroy or when Create opens another key. ReadString opens the
 * section subkey anew on each call, asks for the value's size first, then reads the value into a
 * zeroed buffer.
 */
#include "Registry.h"

#include <vector>

#include "TypInfo.h"

IMPLEMENT_CLASS(TRegIniFile)

TRegIniFile::TKeyHandle TRegIniFile::OpenForReading(HKEY parent, const WideString& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return TKeyHandle(key);
}

void TRegIniFile::Create(HKEY rootKey, const WideString& fileName) {
  // A leading backslash is dropped, so "\Software\X" and "Software\X" open the same subkey of
  // rootKey.
  key_ = OpenForReading(rootKey, !fileName.empty() && fileName[0] == L'\\' ? fileName.substr(1) : fileName);
}

void TRegIniFile::Destroy() { key_.reset(); }

WideString TRegIniFile::ReadString(const WideString& section, const WideString& ident,
                                   const WideString& defaultValue) const {
  if (!key_) return defaultValue;
  const TKeyHandle sectionKey = OpenForReading(key_.get(), section);
  if (!sectionKey) return defaultValue;
  const wchar_t* name = ident.empty() ? nullptr : ident.c_str();
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(sectionKey.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return defaultValue;
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');  // room for a missing terminator
  // got leaves out the extra element, so the buffer's last wchar_t stays zero. For example, 10
  // bytes gives 6 elements and got stays 10.
  DWORD got = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
  if (RegQueryValueExW(sectionKey.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) !=
      ERROR_SUCCESS)
    return defaultValue;
  return data.data();
}
