/*
 * Builds type information for enumerations and the built-in scalar and string kinds, and reads and
 * writes published properties through each property's Get and Set function pointers. Every typed
 * getter and setter passes a TValue variant through the ValueTo conversions, which accept a few
 * neighbouring alternatives and raise EPropertyConvertError for the rest. Setters first check for
 * a Set function, so read-only properties raise EPropertyError. GetPropValueText and
 * SetPropValueText pick a text form by the property's kind: enumeration names, set lists,
 * identifier hooks or plain numbers.
 */
#include "TypInfo.h"

#include "Classes.h"
#include "SysUtils.h"

// Splits on commas, trims each item and skips empty ones, so "a, b,,c" gives names a, b, c at
// indexes 0, 1 and 2; each name's index is its ordinal value.
TTypeInfo MakeEnumTypeInfo(const char* name, const char* commaSeparatedNames) {
  TTypeInfo info;
  info.Kind = TTypeKind::tkEnumeration;
  info.Name = name;
  AnsiString item;
  for (const char* p = commaSeparatedNames;; ++p) {
    if (*p == ',' || *p == 0) {
      AnsiString t = Trim(item);
      // "name = value" is not allowed: run-time names need consecutive values.
      if (!t.empty()) info.EnumNames.push_back(t);
      item.clear();
      // The terminator is first handled like a comma, so the last item is flushed before the loop
      // ends.
      if (!*p) break;
    } else item += *p;
  }
  return info;
}

const TTypeInfo* BooleanTypeInfo() {
  // False sits at index 0 and True at 1, so the ordinals 0 and 1 map onto these names like any
  // enumeration.
  static const TTypeInfo info{TTypeKind::tkEnumeration, "Boolean", {"False", "True"}};
  return &info;
}

// The objects are function-local statics, so returned pointers stay valid for the program's life;
// any kind without its own entry, such as tkUnknown or tkEnumeration, gets the Integer
// information.
const TTypeInfo* SimpleTypeInfo(TTypeKind kind) {
  static const TTypeInfo integer{TTypeKind::tkInteger, "Integer"};
  static const TTypeInfo int64{TTypeKind::tkInt64, "Int64"};
  static const TTypeInfo floating{TTypeKind::tkFloat, "Double"};
  static const TTypeInfo lstring{TTypeKind::tkLString, "AnsiString"};
  static const TTypeInfo wstring{TTypeKind::tkWString, "WideString"};
  static const TTypeInfo wchar{TTypeKind::tkWChar, "WideChar"};
  static const TTypeInfo achar{TTypeKind::tkChar, "Char"};
  switch (kind) {
    case TTypeKind::tkInt64: return &int64;
    case TTypeKind::tkFloat: return &floating;
    case TTypeKind::tkLString: return &lstring;
    case TTypeKind::tkWString: return &wstring;
    case TTypeKind::tkWChar: return &wchar;
    case TTypeKind::tkChar: return &achar;
    default: return &integer;
  }
}

// ---- TValue conversions ----

namespace {
// The single error raised by every ValueTo conversion when the variant holds an alternative it
// does not accept.
[[noreturn]] void InvalidValue() { throw EPropertyConvertError("Invalid property value"); }
}  // namespace

std::int64_t ValueToOrd(const TValue& v) {
  if (auto p = std::get_if<std::int64_t>(&v)) return *p;
  // A double is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2.
  if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(*p);
  InvalidValue();
}

double ValueToFloat(const TValue& v) {
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
  InvalidValue();
}

AnsiString ValueToAnsi(const TValue& v) {
  if (auto p = std::get_if<AnsiString>(&v)) return *p;
  if (auto p = std::get_if<WideString>(&v)) return WideStringToAnsi(*p);
  // An empty TValue reads as an empty string; numbers are not turned into text here and raise.
  if (std::holds_alternative<std::monostate>(v)) return {};
  InvalidValue();
}

WideString ValueToWide(const TValue& v) {
  if (auto p = std::get_if<WideString>(&v)) return *p;
  if (auto p = std::get_if<AnsiString>(&v)) return AnsiStringToWide(*p);
  if (std::holds_alternative<std::monostate>(v)) return {};
  InvalidValue();
}

TObject* ValueToObject(const TValue& v) {
  if (auto p = std::get_if<TObject*>(&v)) return *p;
  if (std::holds_alternative<std::monostate>(v)) return nullptr;
  InvalidValue();
}

TMethod ValueToMethod(const TValue& v) {
  if (auto p = std::get_if<TMethod>(&v)) return *p;
  if (std::holds_alternative<std::monostate>(v)) return {};
  InvalidValue();
}

// ---- access by name ----

std::vector<const TPropInfo*> GetPropList(const TObject* obj) { return obj->ClassType()->Properties(); }

const TPropInfo* GetPropInfo(TClass cls, const AnsiString& name) { return cls->FindProperty(name); }

const TPropInfo* GetPropInfo(const TObject* obj, const AnsiString& name) { return GetPropInfo(obj->ClassType(), name); }

bool IsPublishedProp(const TObject* obj, const AnsiString& name) { return GetPropInfo(obj, name) != nullptr; }

// NeverStored wins over any Stored predicate; with neither set, the property is stored.
bool IsStoredProp(const TObject* obj, const TPropInfo* prop) {
  if (prop->NeverStored) return false;
  return !prop->Stored || prop->Stored(obj);
}

bool PropIsType(const TObject* obj, const AnsiString& name, TTypeKind kind) {
  const TPropInfo* p = GetPropInfo(obj, name);
  if (!p) throw EPropertyError(Format("Property %s does not exist", {name}));
  return p->Kind() == kind;
}

namespace {
void CheckWritable(const TPropInfo* prop) {
  // A property without a Set function is read-only; every setter calls this before touching the
  // object.
  if (!prop->Set) throw EPropertyError(Format("Property %s is read-only", {prop->Name}));
}
}  // namespace

std::int64_t GetOrdProp(const TObject* obj, const TPropInfo* prop) { return ValueToOrd(prop->Get(obj)); }

void SetOrdProp(TObject* obj, const TPropInfo* prop, std::int64_t value) {
  CheckWritable(prop);
  prop->Set(obj, TValue(value));
}

AnsiString GetStrProp(const TObject* obj, const TPropInfo* prop) { return ValueToAnsi(prop->Get(obj)); }

void SetStrProp(TObject* obj, const TPropInfo* prop, const AnsiString& value) {
  CheckWritable(prop);
  prop->Set(obj, TValue(value));
}

WideString GetWideStrProp(const TObject* obj, const TPropInfo* prop) { return ValueToWide(prop->Get(obj)); }

void SetWideStrProp(TObject* obj, const TPropInfo* prop, const WideString& value) {
  CheckWritable(prop);
  prop->Set(obj, TValue(value));
}

TObject* GetObjectProp(const TObject* obj, const TPropInfo* prop, TClass minClass) {
  TObject* o = ValueToObject(prop->Get(obj));
  // An object that does not inherit from minClass reads as null rather than raising; a null
  // minClass accepts any object.
  if (o && minClass && !o->InheritsFrom(minClass)) return nullptr;
  return o;
}

void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value) {
  CheckWritable(prop);
  // Null is always accepted; a non-null object must inherit from the property's class when its
  // type names one.
  if (value && prop->PropType->ClassRef && !value->InheritsFrom(prop->PropType->ClassRef))
    throw EPropertyConvertError("Invalid property value");
  prop->Set(obj, TValue(value));
}

TMethod GetMethodProp(const TObject* obj, const TPropInfo* prop) { return ValueToMethod(prop->Get(obj)); }

void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value) {
  CheckWritable(prop);
  prop->Set(obj, TValue(value));
}

AnsiString GetEnumName(const TTypeInfo* info, std::int64_t value) {
  // Values outside the name list, negatives included, give an empty string rather than raising.
  if (value >= 0 && value < static_cast<std::int64_t>(info->EnumNames.size())) return info->EnumNames[value];
  return {};
}

int GetEnumValue(const TTypeInfo* info, const AnsiString& name) {
  for (std::size_t i = 0; i < info->EnumNames.size(); ++i)
    if (SameText(info->EnumNames[i], name)) return static_cast<int>(i);
  return -1;
}

AnsiString SetToString(const TTypeInfo* setInfo, std::int64_t bits, bool brackets) {
  AnsiString r;
  const TTypeInfo* e = setInfo->ElementType;
  // Only the first 64 names can map to bits, and a null ElementType yields no names; with names a,
  // b, c and bits 5 (binary 101) the result is "[a,c]".
  for (std::size_t i = 0; e && i < e->EnumNames.size() && i < 64; ++i)
    if (bits & (std::int64_t(1) << i)) {
      if (!r.empty()) r += ',';
      r += e->EnumNames[i];
    }
  return brackets ? "[" + r + "]" : r;
}

std::int64_t StringToSet(const TTypeInfo* setInfo, const AnsiString& text) {
  AnsiString t = Trim(text);
  // After trimming, one leading "[" and one trailing "]" are removed; flush trims each name and
  // skips empty items, so "[a, c]" gives 5 for names a, b, c and "[]" gives 0.
  if (!t.empty() && t.front() == '[') t = t.substr(1);
  if (!t.empty() && t.back() == ']') t.pop_back();
  std::int64_t bits = 0;
  AnsiString item;
  auto flush = [&] {
    AnsiString name = Trim(item);
    item.clear();
    if (name.empty()) return;
    int v = GetEnumValue(setInfo->ElementType, name);
    if (v < 0) throw EPropertyConvertError(Format("Invalid enumeration name: %s", {name}));
    bits |= std::int64_t(1) << v;
  };
  for (char c : t) {
    if (c == ',') flush();
    else item += c;
  }
  flush();
  return bits;
}

AnsiString GetPropValueText(const TObject* obj, const TPropInfo* prop) {
  TValue v = prop->Get(obj);
  switch (prop->Kind()) {
    case TTypeKind::tkEnumeration: return GetEnumName(prop->PropType, ValueToOrd(v));
    case TTypeKind::tkSet: return SetToString(prop->PropType, ValueToOrd(v));
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
      AnsiString ident;
      // The type's IntToIdent hook may turn the number into an identifier; when it is absent or
      // declines, the decimal form is used.
      if (prop->PropType->IntToIdent && prop->PropType->IntToIdent(ValueToOrd(v), ident)) return ident;
      return IntToStr(ValueToOrd(v));
    }
    case TTypeKind::tkChar:
    // A character is held as its code number; it is made into a one-unit wide string and converted
    // to 8-bit text.
    case TTypeKind::tkWChar: return WideStringToAnsi(WideString(1, static_cast<WideChar>(ValueToOrd(v))));
    case TTypeKind::tkFloat: return FloatToStr(ValueToFloat(v));
    case TTypeKind::tkLString:
    case TTypeKind::tkWString: return ValueToAnsi(v);
    case TTypeKind::tkClass: {
      // Null and objects that are not components give empty text.
      auto* c = Cast<TComponent>(ValueToObject(v));
      return c ? c->Name() : AnsiString();
    }
    default: return {};
  }
}

void SetPropValueText(TObject* obj, const TPropInfo* prop, const AnsiString& text) {
  CheckWritable(prop);
  switch (prop->Kind()) {
    case TTypeKind::tkEnumeration: {
      // Names are tried first; when none matches, a decimal number is taken as the ordinal, so "1"
      // stands for the second name.
      int v = GetEnumValue(prop->PropType, Trim(text));
      if (v < 0) {
        int n;
        if (!TryStrToInt(text, n)) throw EPropertyConvertError(Format("Invalid enumeration name: %s", {text}));
        v = n;
      }
      prop->Set(obj, TValue(std::int64_t(v)));
      break;
    }
    case TTypeKind::tkSet: prop->Set(obj, TValue(StringToSet(prop->PropType, text))); break;
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
      std::int64_t v;
      // The IdentToInt hook gets the trimmed text first; when it is absent or declines, StrToInt
      // parses the text.
      if (!(prop->PropType->IdentToInt && prop->PropType->IdentToInt(Trim(text), v))) v = StrToInt(text);
      prop->Set(obj, TValue(v));
      break;
    }
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
      WideString w = AnsiStringToWide(text);
      // Only the first UTF-16 unit is kept, and empty text stores 0.
      prop->Set(obj, TValue(std::int64_t(w.empty() ? 0 : w[0])));
      break;
    }
    case TTypeKind::tkFloat: prop->Set(obj, TValue(StrToFloat(text))); break;
    case TTypeKind::tkLString:
    // Both string kinds are passed as an AnsiString value; the property's Set converts it through
    // FromValue, which turns 8-bit text into wide where the field is wide.
    case TTypeKind::tkWString: prop->Set(obj, TValue(text)); break;
    // Class, method and unknown kinds cannot be set from text.
    default: throw EPropertyConvertError("Invalid property value");
  }
}
