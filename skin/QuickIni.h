// The reader of skin descriptions: INI text with simpler rules than the
// system's profile functions, and the colour texts of descriptions.
// Needs no Windows header.
#pragma once

#include <utility>
#include <vector>

#include "Classes.h"

// One description, read once and looked up many times.
class TQuickIni {
 public:
  // Reads from the stream's position to its end (8-bit text), replacing
  // what was read before.
  void LoadText(TStream& stream);
  // The value of the first line of that key in the first section of that
  // name (both without regard to case); Default when either is missing
  // or the value is empty.
  AnsiString ReadText(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) const;
  // Decimal, or hexadecimal after "0x", "0X" or "$"; Default otherwise.
  std::int32_t ReadNumber(const AnsiString& section, const AnsiString& key, std::int32_t defaultValue) const;
  // The section names without brackets, in file order.
  std::vector<AnsiString> SectionNames() const;

 private:
  std::vector<AnsiString> lines_;  // trimmed, without empty and remark lines
  std::vector<std::pair<AnsiString, std::size_t>> sections_;  // header line, its index in lines_
};

// Three numbers, red, green and blue, separated by anything but digits,
// as a colour value 0x00BBGGRR; numbers missing count as 0.
std::int32_t ParseColourText(const AnsiString& text);
