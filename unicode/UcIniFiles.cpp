/*
 * Reads and writes INI values through UTF-16 section names, keys and values. The base class turns
 * integers, booleans, dates, times, floats and binary data into strings and back, and relies on
 * the ReadString and WriteString of its descendant. TUcIniFile answers these on the Unicode
 * platform with the system's wide private-profile functions on FileName. Elsewhere it forwards
 * every call to an 8-bit TIniFile made in Create. Typed reads convert the wide text to 8-bit
 * before the library's conversions run, and text that does not convert gives the default.
 */
#include "UcIniFiles.h"

#include <cwchar>
#include <vector>

IMPLEMENT_CLASS(TUcCustomIniFile)
IMPLEMENT_CLASS(TUcIniFile)

// ---- TUcCustomIniFile ----

namespace {

// A value converted by an 8-bit routine of the library; Default when it is
// empty or does not convert.
template <class T, class F>
T ReadConverted(const WideString& value, T defaultValue, F convert) {
  // An empty value never reaches the conversion. Only EConvertError is turned into the default;
  // other exceptions pass through.
  if (value.empty()) return defaultValue;
  try {
    return convert(WideStringToAnsi(value));
  } catch (const EConvertError&) {
    return defaultValue;
  }
}

}  // namespace

void TUcCustomIniFile::WriteError() const {
  throw EIniFileException(WideFormat(L"Unable to write to %s", {fileName_}));
}

Integer TUcCustomIniFile::ReadInteger(const WideString& section, const WideString& ident, Integer defaultValue) {
  // A missing key reads as empty text, which is not a whole number and so gives Default.
  return IniStrToIntDef(WideStringToAnsi(ReadString(section, ident, L"")), defaultValue);
}

void TUcCustomIniFile::WriteInteger(const WideString& section, const WideString& ident, Integer value) {
  WriteString(section, ident, AnsiStringToWide(IntToStr(value)));
}

bool TUcCustomIniFile::ReadBool(const WideString& section, const WideString& ident, bool defaultValue) {
  // Any nonzero number is true, e.g. "2"; the default goes in as 1 or 0, so a missing or
  // non-numeric value keeps it.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TUcCustomIniFile::WriteBool(const WideString& section, const WideString& ident, bool value) {
  WriteString(section, ident, value ? L"1" : L"0");
}

// The bytes go at the stream's position, which is kept; the stream grows
// only as far as they need, so bytes already behind that position are not
// followed by filler.
Integer TUcCustomIniFile::ReadBinaryStream(const WideString& section, const WideString& ident, TStream& stream) {
  const AnsiString text = WideStringToAnsi(ReadString(section, ident, L""));
  if (text.empty()) return 0;
  // Two hex characters per byte; an odd last character is ignored, e.g. "A1F" gives 1 byte.
  const std::int32_t count = static_cast<std::int32_t>(text.size() / 2);
  TOwn<TMemoryStream> temporary;
  TMemoryStream* memory = Cast<TMemoryStream>(&stream);
  if (!memory) {
    temporary = Make<TMemoryStream>();
    memory = temporary.get();
  }
  const std::int64_t position = memory->Position();
  // Example: size 10, position 8, 3 bytes; the size grows to 11, bytes 8 to 10 are written and the
  // position returns to 8.
  if (memory->Size() < position + count) memory->SetSize(position + count);
  HexToBin(text, static_cast<Byte*>(memory->Memory()) + position, static_cast<std::size_t>(count));
  memory->SetPosition(position);
  // Another kind of stream receives the bytes from the temporary, which was filled from its start,
  // by CopyFrom at its own position.
  if (temporary) stream.CopyFrom(*temporary, count);
  return count;
}

TDateTime TUcCustomIniFile::ReadDate(const WideString& section, const WideString& ident, TDateTime defaultValue) {
  return ReadConverted(ReadString(section, ident, L""), defaultValue, &StrToDate);
}

TDateTime TUcCustomIniFile::ReadDateTime(const WideString& section, const WideString& ident, TDateTime defaultValue) {
  return ReadConverted(ReadString(section, ident, L""), defaultValue, &StrToDateTime);
}

double TUcCustomIniFile::ReadFloat(const WideString& section, const WideString& ident, double defaultValue) {
  return ReadConverted(ReadString(section, ident, L""), defaultValue, &StrToFloat);
}

TDateTime TUcCustomIniFile::ReadTime(const WideString& section, const WideString& ident, TDateTime defaultValue) {
  return ReadConverted(ReadString(section, ident, L""), defaultValue, &StrToTime);
}

void TUcCustomIniFile::WriteBinaryStream(const WideString& section, const WideString& ident, TStream& stream) {
  AnsiString text;
  // Example: size 5, position 2 gives 3 bytes and 6 hex characters; an empty remainder writes an
  // empty value.
  const std::int64_t count = stream.Size() - stream.Position();
  if (count > 0) {
    if (auto* memory = Cast<TCustomMemoryStream>(&stream)) {
      // A memory stream is read in place without moving its position; any other stream is copied,
      // which advances its position.
      text = BinToHex(static_cast<const Byte*>(memory->Memory()) + memory->Position(), static_cast<std::size_t>(count));
    } else {
      const TOwn<TMemoryStream> copy = Make<TMemoryStream>();
      copy->CopyFrom(stream, count);
      text = BinToHex(copy->Memory(), static_cast<std::size_t>(count));
    }
  }
  WriteString(section, ident, AnsiStringToWide(text));
}

void TUcCustomIniFile::WriteDate(const WideString& section, const WideString& ident, TDateTime value) {
  // The library's formats here match the conversions the Read methods use, so values read back.
  WriteString(section, ident, AnsiStringToWide(DateToStr(value)));
}

void TUcCustomIniFile::WriteDateTime(const WideString& section, const WideString& ident, TDateTime value) {
  WriteString(section, ident, AnsiStringToWide(DateTimeToStr(value)));
}

void TUcCustomIniFile::WriteFloat(const WideString& section, const WideString& ident, double value) {
  WriteString(section, ident, AnsiStringToWide(FloatToStr(value)));
}

void TUcCustomIniFile::WriteTime(const WideString& section, const WideString& ident, TDateTime value) {
  WriteString(section, ident, AnsiStringToWide(TimeToStr(value)));
}

void TUcCustomIniFile::ReadSections(const WideString& prefix, TUcStrings& strings) {
  ReadSections(strings);
  // Walks backwards so each deletion leaves the unvisited indices in place. A name shorter than
  // Prefix is compared whole: prefix "Win" keeps "window" and drops "Wi"; an empty prefix keeps
  // all.
  for (int i = strings.Count() - 1; i >= 0; --i)
    if (!WideSameText(strings[i].substr(0, prefix.size()), prefix)) strings.Delete(i);
}

// ---- TUcIniFile ----

void TUcIniFile::Create(const WideString& fileName) {
  TUcCustomIniFile::Create(fileName);
  if (!IsUnicodePlatform) {
    // On the Unicode platform ansiIniFile_ stays empty, which is the test every method below
    // makes.
    ansiIniFile_ = Make<TIniFile>(WideStringToAnsi(fileName));
  } else if (!WideFileExists(fileName)) {
    // An empty UTF-16LE file: the system then writes it as UTF-16 too.
    const TOwn<TUcStringList> empty = Make<TUcStringList>();
    empty->Add(L"");
    empty->SaveToFile(fileName);
  }
}

void TUcIniFile::Destroy() {
  // Runs before the 8-bit object is released, because UpdateFile picks its path by that object.
  UpdateFile();
  ansiIniFile_.reset();
  TUcCustomIniFile::Destroy();
}

WideString TUcIniFile::ReadString(const WideString& section, const WideString& ident, const WideString& defaultValue) {
  if (ansiIniFile_)
    return AnsiStringToWide(ansiIniFile_->ReadString(WideStringToAnsi(section), WideStringToAnsi(ident),
                                                     WideStringToAnsi(defaultValue)));
  // Longer values are cut to 2047 characters; a missing key yields defaultValue.
  wchar_t buffer[2048];
  GetPrivateProfileStringW(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer, 2048, FileName().c_str());
  buffer[2047] = L'\0';
  return buffer;
}

void TUcIniFile::WriteString(const WideString& section, const WideString& ident, const WideString& value) {
  if (ansiIniFile_) {
    ansiIniFile_->WriteString(WideStringToAnsi(section), WideStringToAnsi(ident), WideStringToAnsi(value));
    return;
  }
  // A refused write raises EIniFileException through WriteError.
  if (!WritePrivateProfileStringW(section.c_str(), ident.c_str(), value.c_str(), FileName().c_str())) WriteError();
}

void TUcIniFile::ReadNames(const wchar_t* section, std::size_t size, TUcStrings& strings) const {
  std::vector<wchar_t> buffer(size);
  DuringUpdate(strings, [&] {
    strings.Clear();
    // With a null section the system lists section names, with a null key the key names of the
    // section, as zero-terminated names followed by an empty one.
    const DWORD n = GetPrivateProfileStringW(section, nullptr, nullptr, buffer.data(), static_cast<DWORD>(size),
                                             FileName().c_str());
    if (n == 0) return;
    const wchar_t* const end = buffer.data() + size;
    // Stops at the empty name or the buffer end; wcsnlen keeps a name cut off at the end inside
    // the buffer. Example: "a\0b\0\0" adds "a" and "b".
    for (const wchar_t* p = buffer.data(); p < end && *p;) {
      const std::size_t length = wcsnlen(p, static_cast<std::size_t>(end - p));
      strings.Add(WideString(p, length));
      p += length + 1;
    }
  });
}

void TUcIniFile::ReadSection(const WideString& section, TUcStrings& strings) {
  // The 8-bit path fills the list's 8-bit view. Here 16384 and 32768 characters bound the listing
  // the system returns.
  if (ansiIniFile_) ansiIniFile_->ReadSection(WideStringToAnsi(section), *strings.AnsiStrings());
  else ReadNames(section.c_str(), 16384, strings);
}

void TUcIniFile::ReadSections(TUcStrings& strings) {
  if (ansiIniFile_) ansiIniFile_->ReadSections(*strings.AnsiStrings());
  else ReadNames(nullptr, 32768, strings);
}

void TUcIniFile::ReadSectionValues(const WideString& section, TUcStrings& strings) {
  if (ansiIniFile_) {
    ansiIniFile_->ReadSectionValues(WideStringToAnsi(section), *strings.AnsiStrings());
    return;
  }
  const TOwn<TUcStringList> keys = Make<TUcStringList>();
  // Keys first, then one ReadString per key, so each value is also cut at 2047 characters.
  ReadSection(section, *keys);
  DuringUpdate(strings, [&] {
    strings.Clear();
    for (int i = 0; i < keys->Count(); ++i) strings.Add((*keys)[i] + L"=" + ReadString(section, (*keys)[i], L""));
  });
}

void TUcIniFile::EraseSection(const WideString& section) {
  // A null key removes the whole section.
  if (ansiIniFile_) ansiIniFile_->EraseSection(WideStringToAnsi(section));
  else if (!WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, FileName().c_str())) WriteError();
}

void TUcIniFile::DeleteKey(const WideString& section, const WideString& ident) {
  // A null value removes the key; the result is not checked.
  if (ansiIniFile_) ansiIniFile_->DeleteKey(WideStringToAnsi(section), WideStringToAnsi(ident));
  else WritePrivateProfileStringW(section.c_str(), ident.c_str(), nullptr, FileName().c_str());
}

void TUcIniFile::UpdateFile() {
  // All-null arguments make the system flush its cached copy of the file.
  if (ansiIniFile_) ansiIniFile_->UpdateFile();
  else WritePrivateProfileStringW(nullptr, nullptr, nullptr, FileName().c_str());
}
