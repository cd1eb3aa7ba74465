// Companion stream properties of wide properties: older form descriptions
// carry a wide text property P also as P + "W" (UTF-8) and P + "_UTF7".
#pragma once

#include "Classes.h"

// Reads the companions of one wide-string property. Legacy streaming is
// off in this library (the property's own value holds the text), so their
// values are read and dropped.
class TUcWideStringPropertyFiler : public TObject {
  DECLARE_CLASS(TUcWideStringPropertyFiler, TObject)
 public:
  void DefineProperties(TFiler& filer, const TPropInfo* propInfo);

 private:
  void DropValue(TReader& reader);
};

// Reads the companions of one wide-character property into it. A "W"
// value must be a string of at most one character ("Invalid property
// value"); an empty one gives the character 0.
class TUcWideCharPropertyFiler : public TObject {
  DECLARE_CLASS(TUcWideCharPropertyFiler, TObject)
 public:
  void DefineProperties(TFiler& filer, TPersistent* instance, const TPropInfo* propInfo);

 private:
  void ReadData_W(TReader& reader);
  void ReadData_UTF7(TReader& reader);
  TPersistent* instance_ = nullptr;
  const TPropInfo* propInfo_ = nullptr;
};

// Defines the companions of every published wide-string and wide-character
// property of Instance, in the order of its class's properties.
void DefineWideProperties(TFiler& filer, TPersistent* instance);
