/*
 * Implements the metaclass and object runtime of System.h. Each TMetaClass walks its parent_ chain
 * for ancestry tests and member look-ups. It builds its published tables once, on first access, by
 * running the class's publish function. A class's property list starts as a copy of its parent's
 * and then takes its own entries by name, so a parent's tables are always built before its
 * child's. Free runs BeforeDestruction and Destroy before delete. A locked map keyed by
 * upper-cased class name serves RegisterClasses and GetClass.
 */
#include "System.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "SysUtils.h"
#include "TypInfo.h"

struct TMetaClass::Tables {
  std::vector<TPropInfo> ownProps;
  std::vector<const TPropInfo*> props;  // with the ancestors'
  std::vector<TMethodEntry> methods;
  std::vector<TFieldEntry> fields;
};

TMetaClass::TMetaClass(const char* name, TClass parent, TObject* (*factory)(), PublishFn publish)
    : name_(name), parent_(parent), factory_(factory), publish_(publish) {}

bool TMetaClass::InheritsFrom(TClass ancestor) const {
  for (TClass c = this; c; c = c->parent_)
    if (c == ancestor) return true;
  return false;
}

bool TMetaClass::ClassNameInAncestry(const char* name) const {
  for (TClass c = this; c; c = c->parent_)
    if (SameText(c->name_, name)) return true;
  return false;
}

TObject* TMetaClass::NewInstance() const {
  if (!factory_) throw EAbstractError(Format("Cannot create an instance of abstract class %s", {name_}));
  return factory_();
}

const TMetaClass::Tables& TMetaClass::Published() const {
  // Built once per class on first use; classes are made and read on the
  // main thread, but a lock keeps a worker thread's look-up safe.
  static std::recursive_mutex lock;
  std::lock_guard guard(lock);
  if (tables_) return *tables_;
  auto* t = new Tables;  // lives as long as the class
  if (publish_) {
    Builder b;
    publish_(b);
    t->ownProps = std::move(b.props);
    t->methods = std::move(b.methods);
    t->fields = std::move(b.fields);
  }
  // Copies the parent's pointers; they stay valid because each class's tables are kept for the
  // life of the process.
  if (parent_) t->props = parent_->Properties();
  // A redeclared name replaces the inherited pointer at the ancestor's position, and new names are
  // appended. For example, a parent with [A, B] and a child declaring B and C give [A, child's B,
  // C].
  for (const TPropInfo& p : t->ownProps) {
    auto same = std::find_if(t->props.begin(), t->props.end(),
                             [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
    if (same != t->props.end()) *same = &p;
    else t->props.push_back(&p);
  }
  tables_ = t;
  return *t;
}

const std::vector<const TPropInfo*>& TMetaClass::Properties() const { return Published().props; }

const TPropInfo* TMetaClass::FindProperty(const AnsiString& name) const {
  for (const TPropInfo* p : Properties())
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

const TMethodEntry* TMetaClass::FindMethod(const AnsiString& name) const {
  // Methods and fields are not merged across classes, so the search goes class by class and the
  // nearest class wins a duplicate name.
  for (TClass c = this; c; c = c->parent_)
    for (const TMethodEntry& m : c->Published().methods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TMethodEntry* TMetaClass::FindMethodByCode(const void* code) const {
  for (TClass c = this; c; c = c->parent_)
    for (const TMethodEntry& m : c->Published().methods)
      if (m.Code == code) return &m;
  return nullptr;
}

const TFieldEntry* TMetaClass::FindField(const AnsiString& name) const {
  for (TClass c = this; c; c = c->parent_)
    for (const TFieldEntry& f : c->Published().fields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

TClass TObject::StaticClass() {
  static const TMetaClass meta("TObject", nullptr, nullptr, nullptr);
  return &meta;
}

bool TObject::ClassNameIs(const char* name) const { return SameText(ClassName(), name); }

void Free(TObject* obj) {
  if (!obj) return;
  obj->BeforeDestruction();
  obj->Destroy();
  delete obj;
}

namespace {
std::map<AnsiString, TClass>& ClassRegistry() {
  static std::map<AnsiString, TClass> registry;
  return registry;
}
std::mutex& ClassRegistryLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void RegisterClasses(std::initializer_list<TClass> classes) {
  std::lock_guard guard(ClassRegistryLock());
  // Upper-cased keys make look-up case-insensitive; registering a second class with the same name
  // replaces the first.
  for (TClass c : classes) ClassRegistry()[UpperCase(c->ClassName())] = c;
}

TClass GetClass(const AnsiString& name) {
  std::lock_guard guard(ClassRegistryLock());
  auto it = ClassRegistry().find(UpperCase(name));
  return it == ClassRegistry().end() ? nullptr : it->second;
}
