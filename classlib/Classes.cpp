/*
 * Implements the core object framework: assignment between persistent objects, component ownership
 * with paired free notifications and owner fields bound by name, collections of items with batched
 * updates, memory and file streams, and string lists. A component keeps its owned components in
 * components_ and destroys them newest first; free-notification links are stored in both partners'
 * lists, so destroying either one clears both sides. Collections and string lists hold back change
 * reports with an update count. The try/catch blocks around each batch call EndUpdate before
 * rethrowing, so the count stays balanced when an error is thrown. TStringsT builds text
 * splitting, name=value access and streaming on the virtual Get, Put, Insert and Delete, which
 * TStringList supplies from a vector of text and object pairs that it can keep sorted and search
 * by halving.
 */
#include "Classes.h"

#include <algorithm>
#include <cstring>

// ---- TPersistent ----

BEGIN_PUBLISHED(TPersistent)
END_PUBLISHED

void TPersistent::Assign(TPersistent* source) {
  // Double dispatch: the source decides how to copy itself into this object through AssignTo. A
  // null source raises the assignment error with "nil" as the source's class name.
  if (source) source->AssignTo(this);
  else AssignError(nullptr);
}

// The default AssignTo knows no way to copy, so it raises the destination's error naming this
// source; classes that can copy override it.
void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  AnsiString from = source ? source->ClassName() : "nil";
  throw EConvertError(Format("Cannot assign a %s to a %s", {from, ClassName()}));
}

// ---- TComponent ----

BEGIN_PUBLISHED(TComponent)
  PUBLISH(Name, &TComponent::name_, &TComponent::SetName)
  PUBLISH(Tag, &TComponent::tag_, &TComponent::tag_)
END_PUBLISHED

TComponent::~TComponent() {
  // Watches are cleared rather than unlinked, so a watch that outlives the component finds
  // component_ null and skips the list walk in its destructor.
  for (TFreeWatch* w = watches_; w; w = w->next_) w->component_ = nullptr;
}

void TComponent::Create(TComponent* owner) {
  // The owner validates the container and the name, appends the component, sets its owner and
  // binds the owner's field of that name.
  if (owner) owner->InsertComponent(this);
}

void TComponent::BeforeDestruction() {
  if (!IsDestroying()) Destroying();
}

void TComponent::Destroy() {
  // The whole owned tree is flagged first, so components notified below can already see that this
  // one is dying.
  Destroying();
  // Every component that asked is told, newest first; a notified
  // component may remove further entries.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    // The link is erased from the partner's list before the partner is notified. The partner's
    // Notification then calls RemoveFreeNotification, which finds nothing left to remove back
    // here, and the loop never revisits c.
    freeNotifies_.pop_back();
    auto& back = c->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  // Owned components are destroyed only after every partner has been told.
  DestroyComponents();
  // Leaving the owner last sends the owner an opRemove notification and clears the owner's field
  // named after this component.
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
  // The guard makes the recursion mark each component once, even when Destroy follows
  // BeforeDestruction.
  if (IsDestroying()) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::DestroyComponents() {
  // Owned components go newest first.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Remove clears the child's owner_ first, so the child's own Destroy skips RemoveComponent and
    // sends no notification back to this owner.
    Remove(c);
    Free(c);
  }
}

// ---- TFreeWatch ----

TFreeWatch::TFreeWatch(TComponent& component) : component_(&component), next_(component.watches_) {
  // The watch is pushed at the head of the component's singly linked watch list.
  component.watches_ = this;
}

TFreeWatch::~TFreeWatch() {
  // The component is already gone and its list with it.
  if (!component_) return;
  // Usually the newest; a watch may end out of order all the same.
  for (TFreeWatch** link = &component_->watches_; *link; link = &(*link)->next_)
    if (*link == this) {
      *link = next_;
      return;
    }
}

// The position in the owner's list, or -1 without an owner.
int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetName(const AnsiString& name) {
  // Identical names are a no-op; this comparison is case sensitive, while the uniqueness check
  // uses SameText.
  if (name == name_) return;
  if (!name.empty()) {
    // A letter or underscore first, then letters, digits or underscores: "_btn1" passes and "1btn"
    // throws. An empty name is allowed.
    bool ok = std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_';
    for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) throw EComponentError(Format("''%s'' is not a valid component name", {name}));
  }
  // Without an owner, the component validates against itself with a null c, which ValidateRename
  // accepts without checking.
  if (owner_) owner_->ValidateRename(this, name_, name);
  else ValidateRename(nullptr, name_, name);
  // The owner's field is cleared under the old name and bound again under the new one.
  SetReference(false);
  name_ = name;
  SetReference(true);
}

void TComponent::ValidateRename(TComponent* c, const AnsiString& curName, const AnsiString& newName) {
  // Only a change to a different non-empty name is checked against the owned components. Renaming
  // "Edit1" to "EDIT1" skips the lookup, because SameText matches them.
  if (c && !SameText(curName, newName) && !newName.empty() && FindComponent(newName))
    throw EComponentError(Format("A component named %s already exists", {newName}));
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  // An empty name never matches, although unnamed components can be owned.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::SetReference(bool enable) {
  // If the owner's class has a field named after this component, the field is pointed at the
  // component or cleared. Binding is skipped when the component is not of the field's class, so
  // that field keeps its value.
  if (!owner_ || name_.empty()) return;
  const TFieldEntry* f = owner_->ClassType()->FindField(name_);
  if (!f) return;
  if (enable && !InheritsFrom(f->FieldClass)) return;
  *f->Address(owner_) = enable ? this : nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
  // Both checks run before the list changes, so a failure leaves the owner as it was.
  c->ValidateContainer(this);
  ValidateRename(c, "", c->name_);
  Insert(c);
  c->SetReference(true);
  // The opInsert notice goes to the owner and then to its owned components, the new one included.
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  // The notice goes out before unlinking, so handlers still see c as owned.
  Notification(c, opRemove);
  c->SetReference(false);
  Remove(c);
}

void TComponent::Insert(TComponent* c) {
  // Insert and Remove only maintain the list and the owner_ pointer; they do no validation and
  // send no notification.
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
  c->owner_ = nullptr;
}

void TComponent::Notification(TComponent* c, TOperation op) {
  // A removed component is dropped from this component's free-notification links, on both sides.
  if (op == opRemove && c) RemoveFreeNotification(c);
  // Owned components hear of it too, newest first; the list may shrink.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // Skips indices that a nested notification removed. With three children, if notifying child 2
    // frees two of them, i = 1 is skipped and child 0 is still told.
    if (i >= ComponentCount()) continue;
    components_[i]->Notification(c, op);
  }
}

void TComponent::FreeNotification(TComponent* c) {
  // Null and self are ignored.
  if (!c || c == this) return;
  // Components that share an owner are not linked, because that owner's Notification already
  // reaches both. Otherwise the link is stored both ways. The partner's reciprocal call finds this
  // one already listed, which ends the recursion.
  if (!owner_ || c->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
      freeNotifies_.push_back(c);
      c->FreeNotification(this);
    }
  }
  // The flag is set even when no link was stored.
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), c);
  // Symmetric removal: the partner's reciprocal call finds its entry gone and returns.
  if (it == freeNotifies_.end()) return;
  freeNotifies_.erase(it);
  c->RemoveFreeNotification(this);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

TComponent* CreateComponent(TClass cls, TComponent* owner) {
  // Only classes derived from TComponent can be created here.
  if (!cls->InheritsFrom(TComponent::StaticClass()))
    throw EComponentError(Format("%s is not a component class", {cls->ClassName()}));
  // Two-phase creation: a raw instance first, then Create. If Create throws, Destroy undoes the
  // partial setup and the memory is deleted before the exception is rethrown. AfterConstruction
  // runs only on success.
  auto* c = static_cast<TComponent*>(cls->NewInstance());
  try {
    c->Create(owner);
  } catch (...) {
    c->Destroy();
    delete c;
    throw;
  }
  c->AfterConstruction();
  return c;
}

namespace {
std::vector<TFindGlobalComponent>& GlobalComponentProcs() {
  // Built on first use, so registrations made during static initialization elsewhere find the
  // vector ready.
  static std::vector<TFindGlobalComponent> procs;
  return procs;
}
}  // namespace

// Procedures are asked in registration order, and the first non-null result wins.
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc) { GlobalComponentProcs().push_back(proc); }

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc) {
  auto& v = GlobalComponentProcs();
  // Removes every registration of proc.
  v.erase(std::remove(v.begin(), v.end(), proc), v.end());
}

TComponent* FindGlobalComponent(const AnsiString& name) {
  for (TFindGlobalComponent p : GlobalComponentProcs())
    if (TComponent* c = p(name)) return c;
  return nullptr;
}

std::recursive_mutex& GlobalNameSpace() {
  // A single process-wide lock that the same thread may take again.
  static std::recursive_mutex lock;
  return lock;
}

// ---- collections ----

IMPLEMENT_CLASS(TCollectionItem)

void TCollectionItem::Create(TCollection* collection) { SetCollection(collection); }

void TCollectionItem::Destroy() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* c) {
  // A moving item leaves its old collection before joining the new one. InsertItem sets
  // collection_ and RemoveItem clears it.
  if (c == collection_) return;
  if (collection_) collection_->RemoveItem(this);
  if (c) c->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int i) {
  int cur = Index();
  // An unowned item or an out-of-range target is a silent no-op. For three items a, b, c, moving a
  // to 2 erases it to get [b, c] and inserts it at 2 to get [b, c, a].
  if (cur < 0 || i == cur || i < 0 || i >= collection_->Count()) return;
  auto& items = collection_->items_;
  items.erase(items.begin() + cur);
  items.insert(items.begin() + i, this);
  // Several indices shift, so the whole collection is reported as changed.
  Changed(true);
}

AnsiString TCollectionItem::GetDisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

void TCollectionItem::Changed(bool allItems) {
  // Nothing is reported inside BeginUpdate; EndUpdate reports once.
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

IMPLEMENT_CLASS(TCollection)

void TCollection::Create(TClass itemClass) { itemClass_ = itemClass; }

void TCollection::Destroy() {
  // The count is raised and never lowered. As a result, neither Clear's EndUpdate nor each item's
  // RemoveItem reports an Update for a dying collection.
  ++updateCount_;
  Clear();
}

TCollectionItem* TCollection::Add() {
  // The same two-phase creation as CreateComponent. Create joins the collection through
  // SetCollection, so the item is already last when it is returned.
  auto* item = static_cast<TCollectionItem*>(itemClass_->NewInstance());
  try {
    item->Create(this);
  } catch (...) {
    item->Destroy();
    delete item;
    throw;
  }
  item->AfterConstruction();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  // The item is appended and then moved; a target outside the list leaves it at the end, because
  // SetIndex ignores the move.
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

TCollectionItem* TCollection::Items(int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", {i}));
  return items_[i];
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  // cnDeleting goes out before the free. The item's Destroy then leaves the collection through
  // RemoveItem, which sends cnExtracting.
  Notify(item, TCollectionNotification::cnDeleting);
  Free(item);
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty()) Free(items_.back());
  EndUpdate();
}

void TCollection::EndUpdate() {
  // An unmatched EndUpdate keeps the count at zero and still reports a change.
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

void TCollection::Changed() {
  // A null item means the whole collection changed.
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* source) {
  auto* src = Cast<TCollection>(source);
  // Sources that are not collections fall back to the generic double dispatch.
  if (!src) return TPersistent::Assign(source);
  BeginUpdate();
  try {
    Clear();
    // Copies keep the source's order; each new item copies its counterpart through its own Assign.
    for (TCollectionItem* item : src->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::InsertItem(TCollectionItem* item) {
  // The class is checked before any state changes.
  if (!item->InheritsFrom(itemClass_)) throw EListError("Invalid collection item class");
  items_.push_back(item);
  item->collection_ = this;
  // IDs only grow and are never reused, so FindItemID does not confuse a deleted item with a later
  // one.
  item->id_ = nextID_++;
  Notify(item, TCollectionNotification::cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // Handlers are told while the item is still in the list.
  Notify(item, TCollectionNotification::cnExtracting);
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->collection_ = nullptr;
  Changed();
}

IMPLEMENT_CLASS(TOwnedCollection)

void TOwnedCollection::Create(TPersistent* owner, TClass itemClass) {
  owner_ = owner;
  TCollection::Create(itemClass);
}

// ---- streams ----

IMPLEMENT_CLASS(TStream)

void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::Size() {
  // Size is found by seeking to the end and then restoring the position; this relies on Seek
  // returning the new position.
  std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  // A zero count never calls Read; a short read throws EReadError.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of 0 means the whole source from its start. A 100000-byte source goes across in chunks
  // of 65536 and 34464 bytes.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::int64_t done = 0;
  std::vector<char> buf(64 * 1024);
  while (done < count) {
    // A chunk is at most 64 KiB, so it fits the int32 count.
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

IMPLEMENT_CLASS(TCustomMemoryStream)

std::int32_t TCustomMemoryStream::Read(void* buffer, std::int32_t count) {
  // Reading at or past the end returns 0; ReadBuffer is what turns a short read into an error.
  if (count <= 0 || position_ >= static_cast<std::int64_t>(data_.size())) return 0;
  auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(data_.size()) - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: position_ = offset; break;
    case TSeekOrigin::soCurrent: position_ += offset; break;
    case TSeekOrigin::soEnd: position_ = static_cast<std::int64_t>(data_.size()) + offset; break;
  }
  // Seeking past the end is allowed; only negative positions are clamped, so Seek(-10,
  // soBeginning) gives 0.
  if (position_ < 0) position_ = 0;
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  // Writes the whole buffer, whatever the position.
  if (!data_.empty()) stream.WriteBuffer(data_.data(), static_cast<std::int32_t>(data_.size()));
}

void TCustomMemoryStream::SaveToFile(const AnsiString& fileName) {
  TOwn<TFileStream> f = Make<TFileStream>(fileName, fmCreate);
  SaveToStream(*f);
}

IMPLEMENT_CLASS(TMemoryStream)

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  // Writing past the end grows the buffer, and resize zero-fills any gap between the old end and
  // position_.
  if (position_ + count > static_cast<std::int64_t>(data_.size())) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(size));
  // Shrinking pulls the position back to the new end.
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // The whole source is read from its start, whatever its position; this stream ends at position
  // 0.
  stream.SetPosition(0);
  std::int64_t n = stream.Size();
  SetSize(n);
  if (n) stream.ReadBuffer(data_.data(), static_cast<std::int32_t>(n));
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  TOwn<TFileStream> f = Make<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(*f);
}

void TMemoryStream::SetBytes(const void* data, std::size_t size) {
  data_.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  position_ = 0;
}

IMPLEMENT_CLASS(THandleStream)

void THandleStream::Create(THandle handle) { handle_ = handle; }

IMPLEMENT_CLASS(TFileStream)

// ---- string lists ----

template <class S> S TStringsT<S>::GetTextStr() const {
  const int n = GetCount();
  std::size_t size = 0;
  // The size is counted first (each line plus CR and LF), so the result is allocated once.
  for (int i = 0; i < n; ++i) size += Get(i).size() + 2;
  S r;
  r.reserve(size);
  for (int i = 0; i < n; ++i) {
    r += Get(i);
    r += Char('\r');
    r += Char('\n');
  }
  return r;
}

template <class S> void TStringsT<S>::SetTextStr(const S& text) {
  BeginUpdate();
  try {
    Clear();
    std::size_t i = 0;
    // Text stops at the first NUL character; without one, find gives npos and min picks the full
    // size.
    const std::size_t end = std::min(text.size(), text.find(Char(0)));
    while (i < end) {
      std::size_t b = i;
      while (i < end && text[i] != Char('\r') && text[i] != Char('\n')) ++i;
      Add(text.substr(b, i - b));
      if (i < end && text[i] == Char('\r')) ++i;
      if (i < end && text[i] == Char('\n')) ++i;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

template <class S> void TStringsT<S>::Put(int index, const S& s) {
  // Replacing text by delete and reinsert keeps the line's object.
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

template <class S> int TStringsT<S>::CompareStrings(const S& a, const S& b) const {
  // Wide lists compare with the wide case-insensitive compare; ANSI lists use the ANSI one.
  if constexpr (std::is_same_v<S, WideString>) return WideCompareText(a, b);
  else return AnsiCompareText(a, b);
}

template <class S> int TStringsT<S>::Add(const S& s) {
  int i = GetCount();
  Insert(i, s);
  return i;
}

template <class S> int TStringsT<S>::AddObject(const S& s, TObject* obj) {
  int i = Add(s);
  PutObject(i, obj);
  return i;
}

template <class S> void TStringsT<S>::AddStrings(const TStringsT& strings) {
  BeginUpdate();
  try {
    for (int i = 0; i < strings.GetCount(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

template <class S> void TStringsT<S>::Exchange(int i, int j) {
  BeginUpdate();
  try {
    S si = Get(i);
    TObject* oi = GetObject(i);
    // Goes through Put and PutObject, so a list that forbids Put also rejects Exchange.
    Put(i, Get(j));
    PutObject(i, GetObject(j));
    Put(j, si);
    PutObject(j, oi);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

template <class S> int TStringsT<S>::IndexOf(const S& s) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

template <class S> int TStringsT<S>::IndexOfName(const S& name) const {
  for (int i = 0; i < GetCount(); ++i) {
    S item = Get(i);
    // Lines without the separator never match; the name is the part before the first separator.
    std::size_t p = item.find(separator_);
    if (p != S::npos && CompareStrings(item.substr(0, p), name) == 0) return i;
  }
  return -1;
}

template <class S> int TStringsT<S>::IndexOfObject(TObject* obj) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

template <class S> void TStringsT<S>::InsertObject(int index, const S& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

template <class S> void TStringsT<S>::Move(int from, int to) {
  if (from == to) return;
  BeginUpdate();
  try {
    S s = Get(from);
    TObject* obj = GetObject(from);
    Delete(from);
    InsertObject(to, s, obj);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

template <class S> void TStringsT<S>::LoadFromStream(TStream& stream) {
  std::int64_t n = stream.Size() - stream.Position();
  // Reads from the current position to the end. The byte count is divided by the character size,
  // so a wide list drops an odd trailing byte.
  S text(static_cast<std::size_t>(n) / sizeof(Char), Char(0));
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size() * sizeof(Char)));
  SetTextStr(text);
}

template <class S> void TStringsT<S>::SaveToStream(TStream& stream) const {
  S text = GetTextStr();
  stream.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size() * sizeof(Char)));
}

template <class S> void TStringsT<S>::LoadFromFile(const S& fileName) {
  // Only the ANSI list opens files here; the wide version throws.
  if constexpr (std::is_same_v<S, AnsiString>) {
    TOwn<TFileStream> f = Make<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(*f);
  } else {
    throw EStreamError("Wide file names need a wide string list");
  }
}

template <class S> void TStringsT<S>::SaveToFile(const S& fileName) const {
  if constexpr (std::is_same_v<S, AnsiString>) {
    TOwn<TFileStream> f = Make<TFileStream>(fileName, fmCreate);
    SaveToStream(*f);
  } else {
    throw EStreamError("Wide file names need a wide string list");
  }
}

template <class S> void TStringsT<S>::BeginUpdate() {
  // Only the outermost BeginUpdate and EndUpdate call SetUpdateState; an extra EndUpdate is
  // ignored.
  if (updateCount_++ == 0) SetUpdateState(true);
}

template <class S> void TStringsT<S>::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

template <class S> S TStringsT<S>::Names(int index) const {
  S item = Get(index);
  std::size_t p = item.find(separator_);
  // "Key=Val" gives "Key", and a line without the separator gives an empty name.
  return p == S::npos ? S() : item.substr(0, p);
}

template <class S> S TStringsT<S>::ValueFromIndex(int index) const {
  S item = Get(index);
  std::size_t p = item.find(separator_);
  return p == S::npos ? S() : item.substr(p + 1);
}

template <class S> S TStringsT<S>::Values(const S& name) const {
  int i = IndexOfName(name);
  return i < 0 ? S() : ValueFromIndex(i);
}

template <class S> void TStringsT<S>::SetValue(const S& name, const S& value) {
  int i = IndexOfName(name);
  S item = name + separator_ + value;
  // An empty value deletes the entry, so SetValue never stores "Key=".
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) Add(item);
  else Put(i, item);
}

template <class S> void TStringsT<S>::Assign(TPersistent* source) {
  // Only a list of the same character type is copied directly; anything else goes through double
  // dispatch.
  if (auto* src = dynamic_cast<TStringsT*>(source)) {
    BeginUpdate();
    try {
      Clear();
      AddStrings(*src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

template <class S> void TStringsT<S>::DefineProperties(TFiler& filer) {
  // The property is stored only for a non-empty list; no writer procedure is given here.
  filer.DefineProperty("Strings", MakeEvent<&TStringsT::ReadData>(this), TWriterProc(), GetCount() > 0);
}

template <class S> void TStringsT<S>::ReadData(TReader& reader) {
  reader.ReadListBegin();
  BeginUpdate();
  try {
    Clear();
    while (!reader.EndOfList()) {
      if constexpr (std::is_same_v<S, AnsiString>) Add(reader.ReadString());
      else Add(reader.ReadWideString());
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The list end is read only after the batch has closed without error.
  reader.ReadListEnd();
}

template <class S> void TStringsT<S>::Error(const char* fmt, int index) const {
  throw EStringListError(Format(fmt, {index}));
}

// Explicit instantiation emits the template bodies of this file for both string types.
template class TStringsT<AnsiString>;
template class TStringsT<WideString>;

IMPLEMENT_CLASS(TStrings)
IMPLEMENT_CLASS(TWideStrings)

void TWideStrings::LoadFromFile(const WideString& fileName) { TStringsT<WideString>::LoadFromFile(fileName); }
void TWideStrings::SaveToFile(const WideString& fileName) const { TStringsT<WideString>::SaveToFile(fileName); }

// ---- TStringList ----

IMPLEMENT_CLASS(TStringList)

void TStringList::Destroy() {
  // Handlers are cleared first, so nothing during teardown calls back into them.
  OnChange.Clear();
  OnChanging.Clear();
  items_.clear();
  TStrings::Destroy();
}

AnsiString TStringList::Get(int index) const {
  // Error always throws EStringListError, so the element access below never runs out of range.
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
  return items_[index].text;
}

TObject* TStringList::GetObject(int index) const {
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
  return items_[index].object;
}

void TStringList::Put(int index, const AnsiString& s) {
  // A sorted list refuses Put, because new text could break the order.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
  Changing();
  items_[index].text = s;
  Changed();
}

void TStringList::PutObject(int index, TObject* obj) {
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
  Changing();
  items_[index].object = obj;
  Changed();
}

int TStringList::AddObject(const AnsiString& s, TObject* obj) {
  int index;
  // An unsorted list appends. A sorted one inserts at the position Find reports: dupIgnore returns
  // the existing index, dupError throws, and dupAccept inserts before the equal items.
  if (!sorted_) index = GetCount();
  else if (Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, s, obj);
  return index;
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Exchange(int i, int j) {
  if (i < 0 || i >= GetCount()) Error("List index out of bounds (%d)", i);
  if (j < 0 || j >= GetCount()) Error("List index out of bounds (%d)", j);
  Changing();
  std::swap(items_[i], items_[j]);
  Changed();
}

int TStringList::IndexOf(const AnsiString& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int i;
  return Find(s, i) ? i : -1;
}

void TStringList::Insert(int index, const AnsiString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const AnsiString& s, TObject* obj) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  // Index may equal Count, which appends.
  if (index < 0 || index > GetCount()) Error("List index out of bounds (%d)", index);
  InsertItem(index, s, obj);
}

void TStringList::InsertItem(int index, const AnsiString& s, TObject* obj) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

void TStringList::SetUpdateState(bool updating) {
  // The flag is set before the calls, so starting an update fires no OnChanging and ending one
  // fires a single OnChange.
  updating_ = updating;
  if (updating) Changing();
  else Changed();
}

int TStringList::CompareStrings(const AnsiString& a, const AnsiString& b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

bool TStringList::Find(const AnsiString& s, int& index) const {
  bool found = false;
  int lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    // The unsigned sum avoids signed overflow on large bounds.
    int mid = static_cast<int>((static_cast<unsigned>(lo) + static_cast<unsigned>(hi)) >> 1);
    int c = CompareStrings(items_[mid].text, s);
    if (c < 0) lo = mid + 1;
    else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept, lo jumps to the match, which ends the loop there; with dupAccept the
        // search continues left to the first equal item. For ["a","c","e"], finding "d" ends with
        // lo = 2 and returns false.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList& l, int a, int b) { return l.CompareStrings(l.items_[a].text, l.items_[b].text); });
}

void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare) {
  // A list already flagged as sorted, or one with fewer than two items, is left alone.
  if (sorted_ || GetCount() < 2) return;
  Changing();
  QuickSort(0, GetCount() - 1, compare);
  Changed();
}

void TStringList::QuickSort(int l, int r, const std::function<int(TStringList&, int, int)>& compare) {
  int i;
  do {
    i = l;
    // The pivot is tracked by index; when a swap moves the pivot item, p follows it so later
    // compares still use the pivot's value.
    int j = r, p = (l + r) >> 1;
    do {
      while (compare(*this, i, p) < 0) ++i;
      while (compare(*this, j, p) > 0) --j;
      if (i <= j) {
        std::swap(items_[i], items_[j]);
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurses on the left part and loops on the right, which bounds the recursion on the right
    // side.
    if (l < j) QuickSort(l, j, compare);
    l = i;
  } while (i < r);
}

void TStringList::SetSorted(bool v) {
  if (v == sorted_) return;
  // Sorting comes before the flag is set, since CustomSort skips lists already flagged sorted.
  if (v) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == caseSensitive_) return;
  caseSensitive_ = v;
  if (sorted_) {
    // Clearing the flag makes SetSorted sort again under the new comparison instead of returning
    // early.
    sorted_ = false;
    SetSorted(true);
  }
}

void TStringList::Changed() {
  // Both events are held back during an update.
  if (!updating_ && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (!updating_ && OnChanging) OnChanging(this);
}

// ---- filers ----

IMPLEMENT_CLASS(TFiler)
IMPLEMENT_CLASS(TWriter)

void InitializeClasses() {
  // Registered so these classes can be created by class.
  RegisterClasses({TComponent::StaticClass(), TStringList::StaticClass(), TMemoryStream::StaticClass()});
}
