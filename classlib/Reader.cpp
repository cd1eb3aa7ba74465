// Form reading: TReader and the loading of form descriptions.
#include "Classes.h"

IMPLEMENT_CLASS(TReader)

namespace {

// Splits a dotted property name at every '.', so "Font.Style" gives {"Font", "Style"}; the loop
// runs through i == size so the last segment is pushed too, and an empty name gives one empty
// segment.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t b = 0;
  for (std::size_t i = 0; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '.') {
      parts.push_back(path.substr(b, i - b));
      b = i + 1;
    }
  return parts;
}

[[noreturn]] void InvalidValue() { throw EReadError("Invalid property value"); }

AnsiString Utf8ToAnsi(const std::string& s) { return WideStringToAnsi(UTF8Decode(s)); }

// A function-local static holds the loader that SetFormResourceLoader installs; it stays null
// until then, and LoadFormResource returns false while it is null.
TFormResourceLoader& ResourceLoader() {
  static TFormResourceLoader loader = nullptr;
  return loader;
}

}  // namespace

// Holds the global name-space lock for the whole read. On any exception, every component read so
// far has its reading and loading flags cleared before the exception passes on. Loaded runs only
// after success, in the order the components were read, with the root first.
void TReader::ReadRootComponent(TComponent* root, const TFormObject& description) {
  std::lock_guard lock(GlobalNameSpace());
  root_ = root;
  root->SetComponentState(csLoading, true);
  root->SetComponentState(csReading, true);
  try {
    // Gives the root a name no other live form already uses.
    if (!description.name.empty()) root->SetName(FindUniqueName(description.name));
    loaded_.push_back(root);
    parent_ = nullptr;
    ReadProperties(root, description.properties, root->Name());
    for (const TFormObject& child : description.children) ReadComponent(child, root);
    // Children clear their own reading flag in ReadComponent; the root's is cleared here, before
    // references are resolved.
    root->SetComponentState(csReading, false);
    FixupReferences();
  } catch (...) {
    for (TComponent* c : loaded_) {
      c->SetComponentState(csReading, false);
      c->SetComponentState(csLoading, false);
    }
    throw;
  }
  for (TComponent* c : loaded_) c->Loaded();
}

// Tries the plain name, then name_1, name_2 and so on, until no global component has that name or
// the one found is the root itself. For example, "Form1" held by another form is tried next as
// "Form1_1"; each suffix is built from the plain name, so suffixes never pile up.
AnsiString TReader::FindUniqueName(const AnsiString& name) const {
  // A second form of a class gets the name with "_1", "_2", ...
  AnsiString result = name;
  for (int i = 1;; ++i) {
    TComponent* other = FindGlobalComponent(result);
    if (!other || other == root_) return result;
    result = Format("%s_%d", {name, i});
  }
}

// Reuses a component the root already owns under that name, such as one an earlier read of an
// ancestor's text made; otherwise it creates one of the named class, owned by the root. parent_ is
// saved and restored so that nested children see their own parent while later siblings see the
// outer one.
void TReader::ReadComponent(const TFormObject& description, TComponent* parent) {
  TComponent* c = root_->FindComponent(description.name);
  if (!c) {
    TClass cls = GetClass(description.className);
    if (!cls) throw EClassNotFound(Format("Class %s not found", {description.className}));
    c = CreateComponent(cls, root_);
  }
  c->SetComponentState(csLoading, true);
  c->SetComponentState(csReading, true);
  loaded_.push_back(c);
  c->SetName(description.name);
  TComponent* outer = parent_;
  parent_ = parent;
  c->SetParentComponent(parent);
  ReadProperties(c, description.properties, root_->Name() + "." + c->Name());
  for (const TFormObject& child : description.children) ReadComponent(child, c);
  parent_ = outer;
  c->SetComponentState(csReading, false);
}

// An EReadError passes through unchanged, so the innermost message is kept; any other Exception is
// wrapped with the path and the property name.
void TReader::ReadProperties(TPersistent* instance, const std::vector<TFormProperty>& props, const AnsiString& path) {
  for (const TFormProperty& p : props) {
    try {
      ReadProperty(instance, p, path);
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& e) {
      throw EReadError(WideFormat(WIDE("Error reading %s.%s: %s"), {path, p.name, e.Message()}));
    }
  }
}

// Walks a dotted name through class-typed properties: for "Font.Color" it gets the Font object and
// sets Color on it. A null object along the way is an invalid value. A name with no published
// property falls back to the properties the object defines itself.
void TReader::ReadProperty(TPersistent* instance, const TFormProperty& prop, const AnsiString& path) {
  std::vector<std::string> segs = SplitPath(prop.name);
  TPersistent* obj = instance;
  for (std::size_t k = 0; k + 1 < segs.size(); ++k) {
    const TPropInfo* pi = GetPropInfo(obj, segs[k]);
    if (!pi || pi->Kind() != TTypeKind::tkClass)
      throw EReadError(Format("Error reading %s.%s: Property %s does not exist", {path, prop.name, segs[k]}));
    obj = Cast<TPersistent>(GetObjectProp(obj, pi));
    if (!obj) InvalidValue();
  }
  const std::string& last = segs.back();
  if (const TPropInfo* pi = GetPropInfo(obj, last)) {
    if (pi->Kind() == TTypeKind::tkClass && prop.value.kind == TFormValue::Kind::Collection) {
      auto* coll = Cast<TCollection>(GetObjectProp(obj, pi));
      if (!coll) InvalidValue();
      ReadCollection(coll, prop.value, path + "." + prop.name);
    } else SetProperty(obj, pi, prop.value);
  } else if (!ReadDefinedProperty(obj, last, prop.value)) {
    throw EReadError(Format("Error reading %s.%s: Property %s does not exist", {path, prop.name, last}));
  }
}

// A property without a setter is rejected before the value's kind is checked against the
// property's type.
void TReader::SetProperty(TPersistent* obj, const TPropInfo* pi, const TFormValue& v) {
  if (!pi->Set) InvalidValue();
  using K = TFormValue::Kind;
  switch (pi->Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
      std::int64_t n = v.integer;
      if (v.kind == K::Ident) {
        // An identifier needs the type's name-to-number mapping, and the mapping must accept the
        // name.
        if (!pi->PropType->IdentToInt || !pi->PropType->IdentToInt(v.text, n)) InvalidValue();
      } else if (v.kind != K::Integer) InvalidValue();
      SetOrdProp(obj, pi, n);
      break;
    }
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
      std::int64_t code;
      if (v.kind == K::Integer) code = v.integer;
      else if (v.kind == K::String) {
        // The string must decode to at most one UTF-16 unit, and an empty string gives 0. For an
        // 8-bit char the unit is converted to the system code page and its first byte is taken.
        WideString w = UTF8Decode(v.text);
        if (w.size() > 1) InvalidValue();
        if (pi->Kind() == TTypeKind::tkChar) {
          AnsiString a = WideStringToAnsi(w);
          code = a.empty() ? 0 : static_cast<unsigned char>(a[0]);
        } else code = w.empty() ? 0 : w[0];
      } else InvalidValue();
      SetOrdProp(obj, pi, code);
      break;
    }
    case TTypeKind::tkEnumeration: {
      std::int64_t n = v.integer;
      if (v.kind == K::Ident) n = GetEnumValue(pi->PropType, v.text);
      else if (v.kind != K::Integer) InvalidValue();
      // Only the enumeration's own values, which code may index tables by.
      if (n < 0 || n >= static_cast<std::int64_t>(pi->PropType->EnumNames.size())) InvalidValue();
      SetOrdProp(obj, pi, n);
      break;
    }
    case TTypeKind::tkFloat:
      if (v.kind == K::Float) pi->Set(obj, TValue(v.number));
      else if (v.kind == K::Integer) pi->Set(obj, TValue(static_cast<double>(v.integer)));
      else InvalidValue();
      break;
    case TTypeKind::tkLString:
      if (v.kind != K::String) InvalidValue();
      SetStrProp(obj, pi, Utf8ToAnsi(v.text));
      break;
    case TTypeKind::tkWString:
      if (v.kind != K::String) InvalidValue();
      SetWideStrProp(obj, pi, UTF8Decode(v.text));
      break;
    case TTypeKind::tkSet: {
      if (v.kind != K::Set) InvalidValue();
      std::int64_t bits = 0;
      for (const TFormValue& item : v.items) {
        // Each element name sets the bit of its ordinal; elements with ordinals 0 and 2 give 0b101
        // = 5.
        int e = GetEnumValue(pi->PropType->ElementType, item.text);
        if (e < 0) InvalidValue();
        bits |= std::int64_t(1) << e;
      }
      SetOrdProp(obj, pi, bits);
      break;
    }
    case TTypeKind::tkClass:
      if (v.kind != K::Ident) InvalidValue();
      if (SameText(v.text, "nil")) SetObjectProp(obj, pi, nullptr);
      else fixups_.push_back(Fixup{obj, pi, v.text});
      break;
    case TTypeKind::tkMethod: {
      if (v.kind != K::Ident) InvalidValue();
      if (SameText(v.text, "nil")) {
        SetMethodProp(obj, pi, TMethod{});
        break;
      }
      // The method is looked up on the root's class, must have exactly the property's signature,
      // and is bound to the root.
      const TMethodEntry* m = root_->ClassType()->FindMethod(v.text);
      if (!m) throw EReadError(Format("Method %s not found", {v.text}));
      if (m->Signature != pi->PropType) throw EReadError(Format("Method %s is incompatible with %s", {v.text, pi->Name}));
      SetMethodProp(obj, pi, TMethod{m->Code, root_});
      break;
    }
    default: InvalidValue();
  }
}

// The existing items are cleared, and each entry adds one item and reads its properties. EndUpdate
// runs on both the error path and the normal path, so every BeginUpdate is matched.
void TReader::ReadCollection(TCollection* collection, const TFormValue& value, const AnsiString& path) {
  collection->BeginUpdate();
  try {
    collection->Clear();
    for (const auto& props : value.collection) ReadProperties(collection->Add(), props, path);
  } catch (...) {
    collection->EndUpdate();
    throw;
  }
  collection->EndUpdate();
}

// Asks the instance to list its defined properties; DefineProperty and DefineBinaryProperty act
// only for the one whose name matches wanted_. wanted_ is cleared on both paths so that later
// DefineProperties calls match nothing.
bool TReader::ReadDefinedProperty(TPersistent* instance, const AnsiString& name, const TFormValue& value) {
  wanted_ = name;
  wantedValue_ = &value;
  found_ = false;
  try {
    instance->DefineProperties(*this);
  } catch (...) {
    wanted_.clear();
    throw;
  }
  wanted_.clear();
  return found_;
}

// Only the first matching definition with a reader runs. The reader must consume exactly the
// single value and close every list it opened, or the value is invalid.
void TReader::DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc, bool) {
  if (found_ || wanted_.empty() || !SameText(name, wanted_) || !readData) return;
  found_ = true;
  single_ = wantedValue_;
  singleRead_ = false;
  cursors_.clear();
  readData(*this);
  if (!singleRead_ || !cursors_.empty()) InvalidValue();
  single_ = nullptr;
}

// The value must be binary. Its bytes are copied into a memory stream that is freed when the
// function returns.
void TReader::DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc, bool) {
  if (found_ || wanted_.empty() || !SameText(name, wanted_) || !readData) return;
  found_ = true;
  if (wantedValue_->kind != TFormValue::Kind::Binary) InvalidValue();
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  stream->SetBytes(wantedValue_->bytes.data(), wantedValue_->bytes.size());
  readData(*stream);
}

// Runs after all components are read. A plain name means the root or one of its components, and an
// unknown plain name is an error.
void TReader::FixupReferences() {
  for (const Fixup& f : fixups_) {
    TComponent* target = nullptr;
    std::size_t dot = f.name.find('.');
    if (dot == AnsiString::npos) {
      target = SameText(f.name, root_->Name()) ? root_ : root_->FindComponent(f.name);
      if (!target) throw EReadError(Format("Unresolved reference to %s", {f.name}));
    } else {
      // A component of another live form; left empty when that form is absent.
      if (TComponent* form = FindGlobalComponent(f.name.substr(0, dot))) target = form->FindComponent(f.name.substr(dot + 1));
    }
    SetObjectProp(f.instance, f.prop, target);
  }
  fixups_.clear();
}

// ---- the value cursor ----

const TFormValue& TReader::Current() const {
  // Inside a list, the current value is the innermost list's item at its index, and reading past
  // the end is invalid. Outside a list it is the single defined-property value, which can be read
  // once.
  if (!cursors_.empty()) {
    const Cursor& c = cursors_.back();
    if (c.index >= c.items->size()) InvalidValue();
    return (*c.items)[c.index];
  }
  if (!single_ || singleRead_) InvalidValue();
  return *single_;
}

// Inside a list this moves to the next item; otherwise it marks the single value as consumed.
void TReader::Advance() {
  if (!cursors_.empty()) ++cursors_.back().index;
  else singleRead_ = true;
}

// At the end of an open list this returns vaNull instead of throwing, so readers can test for the
// end. The identifiers True, False and nil, in any case, get their own types.
TValueType TReader::NextValue() const {
  if (!cursors_.empty() && cursors_.back().index >= cursors_.back().items->size()) return TValueType::vaNull;
  const TFormValue& v = Current();
  using K = TFormValue::Kind;
  switch (v.kind) {
    case K::Integer: return TValueType::vaInt;
    case K::Float: return TValueType::vaExtended;
    case K::String: return TValueType::vaString;
    case K::Set: return TValueType::vaSet;
    case K::List: return TValueType::vaList;
    case K::Binary: return TValueType::vaBinary;
    case K::Collection: return TValueType::vaCollection;
    case K::Ident:
      if (SameText(v.text, "True")) return TValueType::vaTrue;
      if (SameText(v.text, "False")) return TValueType::vaFalse;
      if (SameText(v.text, "nil")) return TValueType::vaNil;
      return TValueType::vaIdent;
  }
  return TValueType::vaNull;
}

// Only meaningful inside a list; outside one it is an invalid value.
bool TReader::EndOfList() const {
  if (cursors_.empty()) InvalidValue();
  return cursors_.back().index >= cursors_.back().items->size();
}

// Opens a cursor over the list's items: ReadListBegin, three ReadString calls and ReadListEnd read
// a list of three strings.
void TReader::ReadListBegin() {
  const TFormValue& v = Current();
  if (v.kind != TFormValue::Kind::List) InvalidValue();
  cursors_.push_back(Cursor{&v.items, 0});
}

// Every item must have been consumed. Popping the cursor and advancing then steps the outer cursor
// past the list value itself, or marks the single value as read.
void TReader::ReadListEnd() {
  if (!EndOfList()) InvalidValue();
  cursors_.pop_back();
  Advance();
}

// Returns the raw UTF-8 text; ReadString converts it to the system code page and ReadWideString to
// UTF-16.
AnsiString TReader::ReadUTF8String() {
  const TFormValue& v = Current();
  if (v.kind != TFormValue::Kind::String) InvalidValue();
  Advance();
  return v.text;
}

AnsiString TReader::ReadString() { return Utf8ToAnsi(ReadUTF8String()); }

WideString TReader::ReadWideString() { return UTF8Decode(ReadUTF8String()); }

int TReader::ReadInteger() {
  const TFormValue& v = Current();
  if (v.kind != TFormValue::Kind::Integer) InvalidValue();
  Advance();
  return static_cast<int>(v.integer);
}

// Goes through NextValue, so the identifiers True and False are accepted in any case.
bool TReader::ReadBoolean() {
  TValueType t = NextValue();
  if (t != TValueType::vaTrue && t != TValueType::vaFalse) InvalidValue();
  Advance();
  return t == TValueType::vaTrue;
}

AnsiString TReader::ReadIdent() {
  const TFormValue& v = Current();
  if (v.kind != TFormValue::Kind::Ident) InvalidValue();
  Advance();
  return v.text;
}

// Current throws when there is no value left to skip.
void TReader::SkipValue() {
  Current();
  Advance();
}

// ---- form resources ----

void SetFormResourceLoader(TFormResourceLoader loader) { ResourceLoader() = loader; }

bool LoadFormResource(const char* className, AnsiString& text) {
  return ResourceLoader() && ResourceLoader()(className, text);
}

// Collects the classes from the instance's class up to, but not including, rootAncestor. It then
// reads their texts from the most basic class to the most derived, so a derived text finds and
// changes the components its ancestors made. Classes without a resource are skipped. Each text
// gets its own TReader, so each read ends with its own Loaded calls.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor) {
  std::vector<TClass> chain;
  for (TClass c = instance->ClassType(); c && c != rootAncestor; c = c->ClassParent()) chain.push_back(c);
  bool any = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    AnsiString text;
    if (!LoadFormResource((*it)->ClassName(), text)) continue;
    TOwn<TReader> reader = Make<TReader>();
    reader->ReadRootComponent(instance, ParseFormText(text));
    any = true;
  }
  return any;
}
