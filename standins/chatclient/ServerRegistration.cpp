/*
 * Writes and removes the COM registration of the automation class under HKEY_LOCAL_MACHINE.
 * ClassKey builds the class key from the class GUID, and SetValue creates a key and stores one
 * string in it. Registration stops at the first failed write and returns its Win32 error.
 */
#include "ServerRegistration.h"

#include "Skype4COM.h"

namespace {

std::wstring ClassKey() {
  wchar_t clsid[40];
  // The braced GUID text is 38 characters plus a terminator, so 40 wide characters hold it.
  StringFromGUID2(CLSID_Skype, clsid, 40);
  return std::wstring(L"Software\\Classes\\CLSID\\") + clsid;
}

LONG SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k;
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  if (r != ERROR_SUCCESS) return r;
  // The size is in bytes and counts the terminator, so a 5-character value stores 12 bytes.
  r = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return r;
}

}  // namespace

LONG RegisterChatClientServer(const std::wstring& dllPath) {
  const std::wstring key = ClassKey();
  LONG r = SetValue(key, nullptr, L"Chat client automation");
  if (r == ERROR_SUCCESS) r = SetValue(key + L"\\InprocServer32", nullptr, dllPath);
  if (r == ERROR_SUCCESS) r = SetValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  return r;
}

// RegDeleteTreeW removes the class key together with all its subkeys, including InprocServer32.
LONG UnregisterChatClientServer() { return RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey().c_str()); }
