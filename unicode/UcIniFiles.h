// INI files addressed with UTF-16 section names, keys and values.
#pragma once

#include "UcClasses.h"  // first: the system headers before the library's
#include "IniFiles.h"

class TUcCustomIniFile : public TObject {
  DECLARE_CLASS(TUcCustomIniFile, TObject)
 public:
  virtual void Create(const WideString& fileName) { fileName_ = fileName; }
  const WideString& FileName() const { return fileName_; }

  virtual WideString ReadString(const WideString& section, const WideString& ident,
                                const WideString& defaultValue) = 0;
  // Raises EIniFileException "Unable to write to %s" when the write is refused.
  virtual void WriteString(const WideString& section, const WideString& ident, const WideString& value) = 0;
  // "0x1F" and "$1F" are hexadecimal; anything but a whole number gives Default.
  virtual Integer ReadInteger(const WideString& section, const WideString& ident, Integer defaultValue);
  virtual void WriteInteger(const WideString& section, const WideString& ident, Integer value);
  virtual bool ReadBool(const WideString& section, const WideString& ident, bool defaultValue);
  virtual void WriteBool(const WideString& section, const WideString& ident, bool value);
  // The hexadecimal value decoded into Stream at its position, which is
  // kept; returns the number of bytes placed there.
  virtual Integer ReadBinaryStream(const WideString& section, const WideString& ident, TStream& stream);
  // Date, time and number values in the system's formats; an empty value
  // or one that does not convert gives Default.
  virtual TDateTime ReadDate(const WideString& section, const WideString& ident, TDateTime defaultValue);
  virtual TDateTime ReadDateTime(const WideString& section, const WideString& ident, TDateTime defaultValue);
  virtual double ReadFloat(const WideString& section, const WideString& ident, double defaultValue);
  virtual TDateTime ReadTime(const WideString& section, const WideString& ident, TDateTime defaultValue);
  // The bytes from the stream's position to its end as hexadecimal text.
  virtual void WriteBinaryStream(const WideString& section, const WideString& ident, TStream& stream);
  virtual void WriteDate(const WideString& section, const WideString& ident, TDateTime value);
  virtual void WriteDateTime(const WideString& section, const WideString& ident, TDateTime value);
  virtual void WriteFloat(const WideString& section, const WideString& ident, double value);
  virtual void WriteTime(const WideString& section, const WideString& ident, TDateTime value);
  // Key names of a section and section names, in file order, the list
  // cleared first.
  virtual void ReadSection(const WideString& section, TUcStrings& strings) = 0;
  virtual void ReadSections(TUcStrings& strings) = 0;
  // The sections whose names begin with Prefix, ignoring case.
  virtual void ReadSections(const WideString& prefix, TUcStrings& strings);
  // Lines key=value of a section in file order.
  virtual void ReadSectionValues(const WideString& section, TUcStrings& strings) = 0;
  virtual void EraseSection(const WideString& section) = 0;
  virtual void DeleteKey(const WideString& section, const WideString& ident) = 0;
  virtual void UpdateFile() = 0;

 protected:
  [[noreturn]] void WriteError() const;

 private:
  WideString fileName_;
};

// An INI file of the system's wide private-profile functions. A missing
// file is first created as an empty UTF-16LE file (FF FE 0D 00 0A 00), so
// that the system keeps it UTF-16. Off the Unicode platform every call
// goes to the 8-bit INI class. Values are cut at 2047 characters.
class TUcIniFile : public TUcCustomIniFile {
  DECLARE_CLASS(TUcIniFile, TUcCustomIniFile)
 public:
  // Raises the file-creation error when a missing file cannot be made.
  void Create(const WideString& fileName) override;
  void Destroy() override;  // flushes the system's copy of the file

  WideString ReadString(const WideString& section, const WideString& ident, const WideString& defaultValue) override;
  void WriteString(const WideString& section, const WideString& ident, const WideString& value) override;
  using TUcCustomIniFile::ReadSections;
  void ReadSection(const WideString& section, TUcStrings& strings) override;
  void ReadSections(TUcStrings& strings) override;
  void ReadSectionValues(const WideString& section, TUcStrings& strings) override;
  void EraseSection(const WideString& section) override;  // "Unable to write to %s" when refused
  void DeleteKey(const WideString& section, const WideString& ident) override;  // failures ignored
  void UpdateFile() override;                                                     // failures ignored

 private:
  // The zero-terminated names the system writes into a buffer of Size characters.
  void ReadNames(const wchar_t* section, std::size_t size, TUcStrings& strings) const;
  TOwn<TIniFile> ansiIniFile_;  // off the Unicode platform only
};
