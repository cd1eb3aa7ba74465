// The text form of form descriptions:
//
//   object frmMain: TfrmMain
//     Caption = '主窗口'            strings: UTF-8 in quotes, '' for a quote,
//     Font.Height = -11               #13 style character codes between parts
//     Options = [ofA, ofB]            sets
//     Items.Strings = ('a' 'b')       lists
//     Picture.Data = {0A1B...}        binary data
//     OnClick = btnClick              identifiers: enumerations, methods, references
//     Languages = <item ... end>      collections
//     object btnOk: TButton ... end   owned components
//   end
//
// Needs no Windows header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SysUtils.h"

struct TFormProperty;

struct TFormValue {
  enum class Kind { Integer, Float, String, Ident, Set, List, Binary, Collection };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;                     // strings (UTF-8) and identifiers
  std::vector<TFormValue> items;        // lists; sets hold identifiers
  std::string bytes;                    // binary data
  std::vector<std::vector<TFormProperty>> collection;  // one property list per item
};

struct TFormProperty {
  std::string name;  // dotted path, e.g. "Font.Name"
  TFormValue value;
  int line = 0;
};

struct TFormObject {
  std::string name;
  std::string className;
  std::vector<TFormProperty> properties;
  std::vector<TFormObject> children;
  int line = 0;
};

DECLARE_EXCEPTION(EParserError, Exception)

// Parses one description; errors raise EParserError naming the line.
TFormObject ParseFormText(const std::string& utf8);
