/*
 * Lets form data that carries "W" and "_UTF7" companion entries load. For each wide-string
 * property, both entries are read and dropped; for each wide-character property, their value is
 * set into the property. No writer is given, so the entries are never written back.
 */
#include "UcPropertyFilers.h"

#include "Utf7.h"

IMPLEMENT_CLASS(TUcWideStringPropertyFiler)
IMPLEMENT_CLASS(TUcWideCharPropertyFiler)

void TUcWideStringPropertyFiler::DefineProperties(TFiler& filer, const TPropInfo* propInfo) {
  // One reader serves both companion entries.
  const TReaderProc drop = MakeEvent<&TUcWideStringPropertyFiler::DropValue>(this);
  filer.DefineProperty(propInfo->Name + "W", drop, TWriterProc(), false);
  filer.DefineProperty(propInfo->Name + "_UTF7", drop, TWriterProc(), false);
}

void TUcWideStringPropertyFiler::DropValue(TReader& reader) { reader.ReadUTF8String(); }

void TUcWideCharPropertyFiler::DefineProperties(TFiler& filer, TPersistent* instance, const TPropInfo* propInfo) {
  // Kept for the read callbacks; each call replaces them with the current property.
  instance_ = instance;
  propInfo_ = propInfo;
  filer.DefineProperty(propInfo->Name + "W", MakeEvent<&TUcWideCharPropertyFiler::ReadData_W>(this), TWriterProc(),
                       false);
  filer.DefineProperty(propInfo->Name + "_UTF7", MakeEvent<&TUcWideCharPropertyFiler::ReadData_UTF7>(this),
                       TWriterProc(), false);
}

void TUcWideCharPropertyFiler::ReadData_W(TReader& reader) {
  if (reader.NextValue() != TValueType::vaString) throw EReadError("Invalid property value");
  const WideString text = reader.ReadWideString();
  if (text.size() > 1) throw EReadError("Invalid property value");
  // An empty text gives character 0.
  SetOrdProp(instance_, propInfo_, text.empty() ? 0 : text[0]);
}

void TUcWideCharPropertyFiler::ReadData_UTF7(TReader& reader) {
  // Decoded from UTF-7; only the first character is kept, and an empty result gives 0.
  const WideString text = UTF7ToWide(reader.ReadUTF8String());
  SetOrdProp(instance_, propInfo_, text.empty() ? 0 : text[0]);
}

void DefineWideProperties(TFiler& filer, TPersistent* instance) {
  // Both filers are owned here and freed when the function returns.
  const TOwn<TUcWideStringPropertyFiler> strings = Make<TUcWideStringPropertyFiler>();
  const TOwn<TUcWideCharPropertyFiler> chars = Make<TUcWideCharPropertyFiler>();
  for (const TPropInfo* prop : GetPropList(instance)) {
    if (prop->Kind() == TTypeKind::tkWString) strings->DefineProperties(filer, prop);
    else if (prop->Kind() == TTypeKind::tkWChar) chars->DefineProperties(filer, instance, prop);
  }
}
