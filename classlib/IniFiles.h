// INI files with 8-bit section names, keys and values (system code page).
// TIniFile goes to the system's private-profile functions on every call:
// nothing is cached here.
#pragma once

#include "Classes.h"

// The integer rule of ReadInteger: "0x"/"0X" followed by more characters
// means "$"; then a whole decimal number, or hexadecimal after "$";
// anything else gives the default.
int IniStrToIntDef(const AnsiString& value, int defaultValue);

class TCustomIniFile : public TObject {
  DECLARE_CLASS(TCustomIniFile, TObject)
 public:
  virtual void Create(const AnsiString& fileName);
  const AnsiString& FileName() const { return fileName_; }

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue) = 0;
  // Raises EIniFileException "Unable to write to %s" when the write is refused.
  virtual void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) = 0;
  virtual int ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue);
  virtual void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
  virtual bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
  virtual void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  // Key names of a section, section names: in file order, the list cleared first.
  virtual void ReadSection(const AnsiString& section, TStrings& strings) = 0;
  virtual void ReadSections(TStrings& strings) = 0;
  // The sections whose names begin with Prefix, ignoring case.
  virtual void ReadSections(const AnsiString& prefix, TStrings& strings);
  // Lines key=value of a section in file order.
  virtual void ReadSectionValues(const AnsiString& section, TStrings& strings) = 0;
  virtual void EraseSection(const AnsiString& section) = 0;
  virtual void DeleteKey(const AnsiString& section, const AnsiString& ident) = 0;
  virtual void UpdateFile() = 0;

 protected:
  [[noreturn]] void WriteError() const;

 private:
  AnsiString fileName_;
};

// An INI file of the system's private-profile functions (8-bit). A file
// name without a folder is the system's (Windows folder).
class TIniFile : public TCustomIniFile {
  DECLARE_CLASS(TIniFile, TCustomIniFile)
 public:
  void Destroy() override;  // flushes the system's copy of the file

  // Values longer than 2047 bytes come back cut to 2047.
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) override;
  using TCustomIniFile::ReadSections;
  void ReadSection(const AnsiString& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings& strings) override;
  void EraseSection(const AnsiString& section) override;     // "Unable to write to %s" when refused
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;  // failures ignored
  void UpdateFile() override;                                 // failures ignored
};
