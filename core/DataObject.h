// The configuration object: the settings of "ConfigEN.ini", section
// "Option", in the program directory.
#pragma once

#include "System.h"

class TDataObject : public TObject {
  DECLARE_CLASS(TDataObject, TObject)
 public:
  // The file in the program directory; loads it.
  void Create();
  // The file in Directory; loads it.
  virtual void Create(const WideString& directory);

  // Every setting, a missing file, section or key giving the default. A
  // "TransMothed" that is not hex text raises "Error: not a Hex String".
  void LoadConfig();
  // Every setting, each a separate write; a refused write raises
  // EIniFileException "Unable to write to %s" and the later ones are not
  // written.
  void SaveConfig();
  const WideString& IniPath() const { return FIniPath; }

  Integer TimeOut = 15;  // handed to the engine with every translation
  Integer TranslateMode = 1;
  Integer SendMessageMode = 1;
  AnsiString TransMothed;  // stored enciphered
  Integer SendIndex = 0;   // -1: no send language chosen
  Integer RecvIndex = 2;
  Integer LangIndex = 0;   // interface language: 0 Chinese, else English

 private:
  AnsiString ReadString(const wchar_t* ident) const;
  Integer ReadInteger(const wchar_t* ident, Integer defaultValue) const;
  void WriteString(const wchar_t* ident, const AnsiString& value) const;

  WideString FIniPath;
};
