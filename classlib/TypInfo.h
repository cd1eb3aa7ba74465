// Run-time type information: published properties, methods and fields
// of every class, readable and writable by name. Needs no Windows header.
#pragma once

#include <variant>

#include "System.h"

enum class TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,  // 8-bit string
  tkWString,  // UTF-16 string
  tkInt64,
};

struct TTypeInfo {
  TTypeKind Kind = TTypeKind::tkUnknown;
  AnsiString Name;
  std::vector<AnsiString> EnumNames;       // enumerations, Boolean included
  const TTypeInfo* ElementType = nullptr;  // sets
  TClass ClassRef = nullptr;               // classes
  // Integers with identifiers (colours, cursors, character sets).
  bool (*IntToIdent)(std::int64_t value, AnsiString& ident) = nullptr;
  bool (*IdentToInt)(const AnsiString& ident, std::int64_t& value) = nullptr;
};

// A property value in transit.
using TValue = std::variant<std::monostate, std::int64_t, double, AnsiString, WideString, TObject*, TMethod>;

struct TPropInfo {
  AnsiString Name;
  const TTypeInfo* PropType = nullptr;
  TValue (*Get)(const TObject*) = nullptr;
  void (*Set)(TObject*, const TValue&) = nullptr;  // null: read-only
  bool (*Stored)(const TObject*) = nullptr;        // null: stored unless NeverStored
  bool NeverStored = false;
  TTypeKind Kind() const { return PropType->Kind; }
};

struct TMethodEntry {
  AnsiString Name;
  const TTypeInfo* Signature = nullptr;  // the event type it can be bound to
  void* Code = nullptr;
};

struct TFieldEntry {
  AnsiString Name;
  TClass FieldClass = nullptr;
  TObject** (*Address)(TObject* instance) = nullptr;
};

class TMetaClass::Builder {
 public:
  void AddProperty(TPropInfo p) { props.push_back(std::move(p)); }
  void AddMethod(TMethodEntry m) { methods.push_back(std::move(m)); }
  void AddField(TFieldEntry f) { fields.push_back(std::move(f)); }
  std::vector<TPropInfo> props;
  std::vector<TMethodEntry> methods;
  std::vector<TFieldEntry> fields;
};

// ---- type information of C++ types ----

TTypeInfo MakeEnumTypeInfo(const char* name, const char* commaSeparatedNames);

// An enumeration with run-time names for its values (listed in order,
// from 0). Declares the enum and its type information.
#define DECLARE_ENUM(E, ...)                                                 \
  enum E : std::uint8_t { __VA_ARGS__ };                                     \
  inline const TTypeInfo* TypeInfoOf(E*) {                                   \
    static const TTypeInfo info = MakeEnumTypeInfo(#E, #__VA_ARGS__);        \
    return &info;                                                            \
  }

template <class T> struct IsTSet : std::false_type {};
template <class E> struct IsTSet<TSet<E>> : std::true_type {
  using Element = E;
};
template <class T> struct IsTEvent : std::false_type {};
template <class... A> struct IsTEvent<TEvent<A...>> : std::true_type {};

const TTypeInfo* BooleanTypeInfo();
const TTypeInfo* SimpleTypeInfo(TTypeKind kind);  // Integer, Int64, Float, strings, chars

template <class T> const TTypeInfo* TypeInfoFor();

template <class E> const TTypeInfo* TypeInfoOf(TSet<E>*) {
  static const TTypeInfo info{TTypeKind::tkSet, "set", {}, TypeInfoFor<E>()};
  return &info;
}
template <class... A> const TTypeInfo* TypeInfoOf(TEvent<A...>*) {
  static const TTypeInfo info{TTypeKind::tkMethod, "event"};
  return &info;
}

template <class T> const TTypeInfo* TypeInfoFor() {
  if constexpr (std::is_same_v<T, bool>) return BooleanTypeInfo();
  else if constexpr (std::is_same_v<T, AnsiString>) return SimpleTypeInfo(TTypeKind::tkLString);
  else if constexpr (std::is_same_v<T, WideString>) return SimpleTypeInfo(TTypeKind::tkWString);
  else if constexpr (std::is_same_v<T, WideChar>) return SimpleTypeInfo(TTypeKind::tkWChar);
  else if constexpr (std::is_same_v<T, char>) return SimpleTypeInfo(TTypeKind::tkChar);
  else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>)
    return SimpleTypeInfo(TTypeKind::tkInt64);
  else if constexpr (std::is_integral_v<T>) return SimpleTypeInfo(TTypeKind::tkInteger);
  else if constexpr (std::is_floating_point_v<T>) return SimpleTypeInfo(TTypeKind::tkFloat);
  else if constexpr (std::is_pointer_v<T>) {
    using C = std::remove_cv_t<std::remove_pointer_t<T>>;
    static_assert(std::is_base_of_v<TObject, C>, "class properties hold class-library objects");
    static const TTypeInfo info{TTypeKind::tkClass, C::StaticClass()->ClassName(), {}, nullptr, C::StaticClass()};
    return &info;
  } else return TypeInfoOf(static_cast<T*>(nullptr));  // enums, sets, events, idents
}

// ---- conversions between C++ values and TValue ----

std::int64_t ValueToOrd(const TValue& v);
double ValueToFloat(const TValue& v);
AnsiString ValueToAnsi(const TValue& v);
WideString ValueToWide(const TValue& v);
TObject* ValueToObject(const TValue& v);
TMethod ValueToMethod(const TValue& v);

template <class T> TValue ToValue(const T& v) {
  if constexpr (std::is_same_v<T, AnsiString> || std::is_same_v<T, WideString>) return TValue(v);
  else if constexpr (IsTSet<T>::value) return TValue(static_cast<std::int64_t>(v.Bits()));
  else if constexpr (IsTEvent<T>::value) return TValue(v.Method());
  else if constexpr (std::is_pointer_v<T>) return TValue(static_cast<TObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<T>>*>(v)));
  else if constexpr (std::is_floating_point_v<T>) return TValue(static_cast<double>(v));
  else return TValue(static_cast<std::int64_t>(v));
}

template <class T> T FromValue(const TValue& v) {
  if constexpr (std::is_same_v<T, AnsiString>) return ValueToAnsi(v);
  else if constexpr (std::is_same_v<T, WideString>) return ValueToWide(v);
  else if constexpr (IsTSet<T>::value) return T::FromBits(static_cast<std::uint64_t>(ValueToOrd(v)));
  else if constexpr (IsTEvent<T>::value) return T(ValueToMethod(v));
  else if constexpr (std::is_pointer_v<T>) {
    using C = std::remove_pointer_t<T>;
    TObject* o = ValueToObject(v);
    return o ? static_cast<T>(static_cast<C*>(Cast<C>(o))) : nullptr;
  } else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(ValueToFloat(v));
  else return static_cast<T>(ValueToOrd(v));
}

// ---- the builder used between BEGIN_PUBLISHED and END_PUBLISHED ----

struct TNotStored {};
inline constexpr TNotStored NotStored{};

namespace detail {
template <class G> struct GetterType;
template <class C, class T> struct GetterType<T C::*> {
  using type = T;
};
template <class C, class T> struct GetterType<T (C::*)() const> {
  using type = std::remove_cvref_t<T>;
};
template <class C, class T> struct GetterType<T (C::*)()> {
  using type = std::remove_cvref_t<T>;
};
template <class C, class M> decltype(auto) Read(const C* obj, M member) {
  if constexpr (std::is_member_function_pointer_v<M>) return (const_cast<C*>(obj)->*member)();
  else return obj->*member;
}
template <class C, class T, class M> void Write(C* obj, M member, const T& value) {
  if constexpr (std::is_member_function_pointer_v<M>) (obj->*member)(value);
  else obj->*member = value;
}
}  // namespace detail

template <class C> class TClassBuilder {
 public:
  explicit TClassBuilder(TMetaClass::Builder& raw) : raw_(raw) {}

  // A published property. Get and Set are member functions or fields of
  // C (Set may be nullptr: read-only); Stored is nullptr (stored),
  // NotStored, or a member predicate.
  template <auto Get, auto Set = nullptr, auto Stored = nullptr> void Property(const char* name) {
    using T = typename detail::GetterType<decltype(Get)>::type;
    TPropInfo p;
    p.Name = name;
    p.PropType = TypeInfoFor<T>();
    p.Get = [](const TObject* o) -> TValue { return ToValue<T>(detail::Read(static_cast<const C*>(o), Get)); };
    if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>)
      p.Set = [](TObject* o, const TValue& v) { detail::Write(static_cast<C*>(o), Set, FromValue<T>(v)); };
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(Stored)>, TNotStored>) p.NeverStored = true;
    else if constexpr (!std::is_same_v<decltype(Stored), std::nullptr_t>)
      p.Stored = [](const TObject* o) -> bool { return detail::Read(static_cast<const C*>(o), Stored); };
    raw_.AddProperty(std::move(p));
  }

  // A published method, bindable by name to events of its signature.
  template <auto M> void Method(const char* name) {
    using E = typename detail::EventTypeOf<decltype(M)>::type;
    raw_.AddMethod(TMethodEntry{name, TypeInfoFor<E>(), E::template CodeOf<M>()});
  }

  // A published field: the form reader stores the component of that name in it.
  template <auto F> void Field(const char* name) {
    using T = typename detail::GetterType<decltype(F)>::type;
    using Target = std::remove_pointer_t<T>;
    raw_.AddField(TFieldEntry{name, Target::StaticClass(), [](TObject* o) -> TObject** {
                                // Fields hold derived pointers; the reader stores a checked object.
                                return reinterpret_cast<TObject**>(&(static_cast<C*>(o)->*F));
                              }});
  }

 private:
  TMetaClass::Builder& raw_;
};

#define PUBLISH(Name, Get, Set) b.template Property<Get, Set>(#Name);
#define PUBLISH_STORED(Name, Get, Set, Stored) b.template Property<Get, Set, Stored>(#Name);
#define PUBLISH_METHOD(C, Name) b.template Method<&C::Name>(#Name);
#define PUBLISH_FIELD(C, Name) b.template Field<&C::Name>(#Name);

// ---- access by name ----

std::vector<const TPropInfo*> GetPropList(const TObject* obj);
const TPropInfo* GetPropInfo(const TObject* obj, const AnsiString& name);  // case-insensitive
const TPropInfo* GetPropInfo(TClass cls, const AnsiString& name);
bool IsPublishedProp(const TObject* obj, const AnsiString& name);
bool IsStoredProp(const TObject* obj, const TPropInfo* prop);
bool PropIsType(const TObject* obj, const AnsiString& name, TTypeKind kind);

std::int64_t GetOrdProp(const TObject* obj, const TPropInfo* prop);
void SetOrdProp(TObject* obj, const TPropInfo* prop, std::int64_t value);
AnsiString GetStrProp(const TObject* obj, const TPropInfo* prop);   // 8-bit form of any string
void SetStrProp(TObject* obj, const TPropInfo* prop, const AnsiString& value);
WideString GetWideStrProp(const TObject* obj, const TPropInfo* prop);
void SetWideStrProp(TObject* obj, const TPropInfo* prop, const WideString& value);
TObject* GetObjectProp(const TObject* obj, const TPropInfo* prop, TClass minClass = nullptr);
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value);
TMethod GetMethodProp(const TObject* obj, const TPropInfo* prop);
void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value);

AnsiString GetEnumName(const TTypeInfo* info, std::int64_t value);
int GetEnumValue(const TTypeInfo* info, const AnsiString& name);  // -1 when unknown
AnsiString SetToString(const TTypeInfo* setInfo, std::int64_t bits, bool brackets = true);
std::int64_t StringToSet(const TTypeInfo* setInfo, const AnsiString& text);  // EPropertyConvertError

// Text form of any property (enumerations by name, sets as "[a,b]",
// objects by their Name when they are components).
AnsiString GetPropValueText(const TObject* obj, const TPropInfo* prop);
// Sets a property from text, by the rules of its kind (EConvertError and
// EPropertyError on bad input).
void SetPropValueText(TObject* obj, const TPropInfo* prop, const AnsiString& text);
