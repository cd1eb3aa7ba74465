// Run-time core: string types, the root object with its metaclass,
// method closures and small value types. Needs no Windows header.
#pragma once

#ifdef _WIN32
// Not used here: included first so that the system headers' macros
// (GetObject, TextOut...) rename members alike in every unit.
#include <windows.h>
#endif

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef _WIN32
using WideChar = wchar_t;
#define WIDE(s) L##s
#else
using WideChar = char16_t;
#define WIDE(s) u##s
#endif

using AnsiChar = char;
using AnsiString = std::string;                // 8-bit text in the system code page
using WideString = std::basic_string<WideChar>; // UTF-16 text
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;
using Integer = std::int32_t;
using TDateTime = double;                       // days since 1899-12-30

class TObject;
class TMetaClass;
using TClass = const TMetaClass*;
struct TPropInfo;
struct TMethodEntry;
struct TFieldEntry;
struct TTypeInfo;

// The message record every window procedure and dispatcher works on.
// Sized as WPARAM/LPARAM/LRESULT on the target.
struct TMessage {
  Cardinal Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// A bound method: the object and a trampoline that calls the member
// function on it. Comparable, so method chains can be tested and undone.
struct TMethod {
  void* Code = nullptr;
  TObject* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  bool operator==(const TMethod&) const = default;
};

namespace detail {
template <class M> struct MemberFn;
template <class C, class R, class... A> struct MemberFn<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
};
template <class C, class R, class... A> struct MemberFn<R (C::*)(A...) const> {
  using Class = C;
  using Result = R;
};
template <auto M> using MemberClass = typename MemberFn<decltype(M)>::Class;
}  // namespace detail

// An event or procedure-of-object: TEvent<TObject*> is TNotifyEvent.
template <class... A> class TEvent {
 public:
  using Thunk = void (*)(TObject*, A...);
  TEvent() = default;
  explicit TEvent(const TMethod& m) : m_(m) {}

  template <auto M> static TEvent Bind(detail::MemberClass<M>* obj) {
    Thunk t = &Trampoline<M>;
    return TEvent(TMethod{reinterpret_cast<void*>(t), obj});
  }
  template <auto M> static void* CodeOf() { return reinterpret_cast<void*>(static_cast<Thunk>(&Trampoline<M>)); }

  void operator()(A... a) const { reinterpret_cast<Thunk>(m_.Code)(m_.Data, std::forward<A>(a)...); }
  explicit operator bool() const { return m_.Code != nullptr; }
  bool operator==(const TEvent&) const = default;
  const TMethod& Method() const { return m_; }
  void Clear() { m_ = TMethod{}; }

 private:
  template <auto M> static void Trampoline(TObject* o, A... a) {
    using C = detail::MemberClass<M>;
    (static_cast<C*>(o)->*M)(std::forward<A>(a)...);
  }
  TMethod m_;
};

// Binds a member function of obj as an event of the matching type.
template <auto M, class C> auto MakeEvent(C* obj);

using TNotifyEvent = TEvent<TObject*>;
using TWndMethod = TEvent<TMessage&>;

// Small bit set over an enumeration of at most 64 elements.
template <class E> class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= Bit(e);
  }
  static constexpr TSet FromBits(std::uint64_t b) {
    TSet s;
    s.bits_ = b;
    return s;
  }
  constexpr std::uint64_t Bits() const { return bits_; }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& Include(E e) { bits_ |= Bit(e); return *this; }
  constexpr TSet& Exclude(E e) { bits_ &= ~Bit(e); return *this; }
  constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
  constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr std::uint64_t Bit(E e) { return std::uint64_t(1) << static_cast<unsigned>(e); }
  std::uint64_t bits_ = 0;
};

// The class of a class: its exact name, parent, factory and published
// members (properties in declaration order, methods, fields).
class TMetaClass {
 public:
  class Builder;
  using PublishFn = void (*)(Builder&);

  TMetaClass(const char* name, TClass parent, TObject* (*factory)(), PublishFn publish);
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;

  const char* ClassName() const { return name_; }
  TClass ClassParent() const { return parent_; }
  bool InheritsFrom(TClass ancestor) const;
  // True when this class or an ancestor has the name (case-insensitive).
  bool ClassNameInAncestry(const char* name) const;
  bool CanCreate() const { return factory_ != nullptr; }
  // A new, not yet constructed instance (the caller runs its Create).
  TObject* NewInstance() const;

  // Published properties: ancestors first, a re-declaration replacing the
  // inherited entry in place.
  const std::vector<const TPropInfo*>& Properties() const;
  const TPropInfo* FindProperty(const AnsiString& name) const;  // case-insensitive
  const TMethodEntry* FindMethod(const AnsiString& name) const;
  const TMethodEntry* FindMethodByCode(const void* code) const;
  const TFieldEntry* FindField(const AnsiString& name) const;

 private:
  struct Tables;
  const Tables& Published() const;

  const char* name_;
  TClass parent_;
  TObject* (*factory_)();
  PublishFn publish_;
  mutable const Tables* tables_ = nullptr;
};

// Root of every class-library object. Construction is two-phase: the C++
// constructor only initialises members; the virtual Create overloads do
// the work, so virtual calls made there reach the most derived class.
// Destruction runs the virtual Destroy before the object is deleted;
// objects are released through Free, never with delete.
class TObject {
 public:
  using inherited = void;
  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  virtual ~TObject() = default;

  const char* ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
  bool ClassNameIs(const char* name) const;

  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  virtual void Destroy() {}

  // Message methods: each class handles its messages in Dispatch and
  // hands the others to its ancestor's; the root calls DefaultHandler.
  virtual void Dispatch(TMessage& message) { DefaultHandler(message); }
  virtual void DefaultHandler(TMessage&) {}

  // Look-up of an interface without reference counting.
  template <class I> I* As() { return dynamic_cast<I*>(this); }

  void Create() {}

 protected:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

// Releases an object (nothing for null): BeforeDestruction, Destroy, delete.
void Free(TObject* obj);
template <class T> void FreeAndNil(T*& obj) {
  T* o = obj;
  obj = nullptr;
  Free(o);
}

struct TFreeDeleter {
  void operator()(TObject* o) const { Free(o); }
};
// Sole ownership of an object released through Free.
template <class T> using TOwn = std::unique_ptr<T, TFreeDeleter>;

// Makes an object: C++ construction, then its Create(args...), then
// AfterConstruction. If Create throws, Destroy runs and the object goes.
template <class T, class... A> T* New(A&&... args) {
  T* obj = new T();
  try {
    obj->Create(std::forward<A>(args)...);
  } catch (...) {
    obj->Destroy();
    delete obj;
    throw;
  }
  obj->AfterConstruction();
  return obj;
}
template <class T, class... A> TOwn<T> Make(A&&... args) { return TOwn<T>(New<T>(std::forward<A>(args)...)); }

template <class T> T* Cast(TObject* obj) { return obj && obj->InheritsFrom(T::StaticClass()) ? static_cast<T*>(obj) : nullptr; }
template <class T> bool Is(const TObject* obj) { return obj && obj->InheritsFrom(T::StaticClass()); }

// Class declaration: put DECLARE_CLASS(Class, Parent) first in the class
// body, and in its source BEGIN_PUBLISHED(Class) ... END_PUBLISHED (or
// IMPLEMENT_CLASS(Class) when nothing is published).
#define DECLARE_CLASS(C, P)                                              \
 public:                                                                 \
  using inherited = P;                                                   \
  static TClass StaticClass();                                           \
  TClass ClassType() const override { return StaticClass(); }            \
  static void PublishMembers(TMetaClass::Builder& builder);

template <class C> TObject* MetaFactory() {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) return nullptr;
  else return new C();
}
template <class C> constexpr TObject* (*MetaFactoryOf())() {
  if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) return nullptr;
  else return &MetaFactory<C>;
}

#define BEGIN_PUBLISHED(C)                                                                 \
  TClass C::StaticClass() {                                                                \
    static const TMetaClass meta(#C, C::inherited::StaticClass(), MetaFactoryOf<C>(),      \
                                 &C::PublishMembers);                                      \
    return &meta;                                                                          \
  }                                                                                        \
  void C::PublishMembers([[maybe_unused]] TMetaClass::Builder& builder) {                  \
    [[maybe_unused]] TClassBuilder<C> b(builder);
#define END_PUBLISHED }
#define IMPLEMENT_CLASS(C) BEGIN_PUBLISHED(C) END_PUBLISHED

// Registry of classes that can be made by name (form reading).
void RegisterClasses(std::initializer_list<TClass> classes);
TClass GetClass(const AnsiString& name);  // null when unknown

namespace detail {
template <class F> struct EventTypeOf;
template <class C, class... A> struct EventTypeOf<void (C::*)(A...)> {
  using type = TEvent<A...>;
};
}  // namespace detail

template <auto M, class C> auto MakeEvent(C* obj) {
  return detail::EventTypeOf<decltype(M)>::type::template Bind<M>(obj);
}
