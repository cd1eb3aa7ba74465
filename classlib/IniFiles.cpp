/*
 * Implements the INI file classes. TCustomIniFile turns integers and booleans into strings, hands
 * them to the subclass's ReadString and WriteString, and filters section names by prefix. TIniFile
 * passes each read, write and erase straight to the system's private-profile functions with the
 * stored file name. Reads that fill a list run between its BeginUpdate and EndUpdate and clear it
 * first. ReadSectionValues builds its lines from ReadSection plus one ReadString per key, and
 * Destroy flushes the system's copy of the file.
 */
#include "IniFiles.h"

#include <windows.h>

#include <vector>

IMPLEMENT_CLASS(TCustomIniFile)
IMPLEMENT_CLASS(TIniFile)

int IniStrToIntDef(const AnsiString& value, int defaultValue) {
  AnsiString text = value;
  // "0x1F" becomes "$1F" and is read as hexadecimal. The length test leaves a bare "0x" as it is,
  // so it gives the default.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return StrToIntDef(text, defaultValue);
}

// ---- TCustomIniFile ----

void TCustomIniFile::Create(const AnsiString& fileName) { fileName_ = fileName; }

void TCustomIniFile::WriteError() const { throw EIniFileException(Format("Unable to write to %s", {fileName_})); }

int TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue) {
  // A missing key reads back as the empty string, which fails to parse and so yields defaultValue.
  return IniStrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) {
  // Any nonzero number counts as true, such as "2" or "$10". Text that is not a number gives the
  // default, through ReadInteger.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TCustomIniFile::ReadSections(const AnsiString& prefix, TStrings& strings) {
  ReadSections(strings);
  // Walks from the end, so deleting entry i never shifts entries still to be checked. A name
  // shorter than the prefix compares whole and fails, and an empty prefix keeps every name.
  for (int i = strings.Count() - 1; i >= 0; --i)
    if (AnsiCompareText(strings[i].substr(0, prefix.size()), prefix) != 0) strings.Delete(i);
}

// ---- TIniFile ----

namespace {

// The zero-separated names the profile functions return, up to the empty one.
void AddNames(const std::vector<char>& buffer, DWORD count, TStrings& strings) {
  const char* p = buffer.data();
  const char* end = p + count;
  // Stops at the empty name that ends the list, or at the count the system returned, whichever
  // comes first.
  while (p < end && *p) {
    const AnsiString name(p);
    strings.Add(name);
    // Skips the name and its terminating zero.
    p += name.size() + 1;
  }
}

// Runs body between the list's BeginUpdate and EndUpdate.
template <class F> void Updating(TStrings& strings, F&& body) {
  strings.BeginUpdate();
  // EndUpdate also runs when the body throws, so the list is never left in update mode.
  try {
    body();
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

}  // namespace

void TIniFile::Destroy() {
  // The flush runs before the base Destroy, while FileName is still set.
  UpdateFile();
  TCustomIniFile::Destroy();
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) {
  char buffer[2048];
  // n counts the characters copied, without the terminator, so at most 2047 come back from this
  // 2048-byte buffer.
  const DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer, sizeof buffer,
                                           FileName().c_str());
  return AnsiString(buffer, n);
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), FileName().c_str())) WriteError();
}

void TIniFile::ReadSection(const AnsiString& section, TStrings& strings) {
  std::vector<char> buffer(32768);
  Updating(strings, [&] {
    strings.Clear();
    // A null key name asks for every key name of the section, separated by zeros. A list longer
    // than the buffer comes back cut.
    const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, nullptr, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), FileName().c_str());
    AddNames(buffer, n, strings);
  });
}

void TIniFile::ReadSections(TStrings& strings) {
  std::vector<char> buffer(65536);
  Updating(strings, [&] {
    strings.Clear();
    // A null section name asks for the names of all sections.
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), FileName().c_str());
    AddNames(buffer, n, strings);
  });
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) {
  // The keys go into a list owned here, so that strings can be cleared and refilled within its own
  // update block.
  const TOwn<TStringList> keys = Make<TStringList>();
  ReadSection(section, *keys);
  Updating(strings, [&] {
    strings.Clear();
    for (int i = 0; i < keys->Count(); ++i) strings.Add((*keys)[i] + "=" + ReadString(section, (*keys)[i], ""));
  });
}

void TIniFile::EraseSection(const AnsiString& section) {
  // A null key name removes the whole section.
  if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FileName().c_str())) WriteError();
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  // A null value removes the key. The result is not checked, so removing a missing key raises
  // nothing.
  WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, FileName().c_str());
}

// Three nulls flush the system's cached copy of this file to disk.
void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, FileName().c_str()); }
