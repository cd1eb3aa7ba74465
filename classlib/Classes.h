// Persistent objects, components, collections, string lists, streams and
// form reading. Needs no Windows header; the system-bound pieces (file
// and resource streams, threads, utility windows) are in ClassesWin.h.
#pragma once

#include <functional>
#include <mutex>

#include "FormText.h"
#include "SysUtils.h"
#include "TypInfo.h"

class TFiler;
class TReader;
class TWriter;
class TStream;
class TComponent;

using TReaderProc = TEvent<TReader&>;
using TWriterProc = TEvent<TWriter&>;
using TStreamProc = TEvent<TStream&>;

// ---- persistent objects ----

class TPersistent : public TObject {
  DECLARE_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; falls back to Source's AssignTo.
  virtual void Assign(TPersistent* source);
  // Stream properties that are not published properties.
  virtual void DefineProperties(TFiler&) {}
  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  virtual void AssignTo(TPersistent* dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

// ---- components ----

enum TComponentStateE : std::uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance,
};
using TComponentState = TSet<TComponentStateE>;

enum TOperation : std::uint8_t { opInsert, opRemove };

class TFreeWatch;

class TComponent : public TPersistent {
  DECLARE_CLASS(TComponent, TPersistent)
 public:
  ~TComponent() override;
  virtual void Create(TComponent* owner);
  void Destroy() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const { return components_.at(i); }
  int ComponentIndex() const;
  const AnsiString& Name() const { return name_; }
  virtual void SetName(const AnsiString& name);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_.Contains(csLoading); }
  bool IsReading() const { return state_.Contains(csReading); }
  bool IsDestroying() const { return state_.Contains(csDestroying); }

  TComponent* FindComponent(const AnsiString& name) const;  // owned, case-insensitive
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  void DestroyComponents();
  void Destroying();

  // Mutual notification of destruction between components of different owners.
  void FreeNotification(TComponent* c);
  void RemoveFreeNotification(TComponent* c);

  // Form reading.
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent*) {}
  virtual void Loaded();
  void SetComponentState(TComponentStateE flag, bool on) {
    if (on) state_.Include(flag);
    else state_.Exclude(flag);
  }
  TPersistent* GetOwner() const override { return owner_; }

 protected:
  virtual void Notification(TComponent* c, TOperation op);
  virtual void ValidateRename(TComponent* c, const AnsiString& curName, const AnsiString& newName);
  virtual void ValidateContainer(TComponent*) {}
  virtual void ValidateInsert(TComponent*) {}
  // Stores this component in (or clears) its owner's published field of
  // the same name.
  void SetReference(bool enable);

 private:
  friend class TFreeWatch;
  void Insert(TComponent* c);
  void Remove(TComponent* c);

  TComponent* owner_ = nullptr;
  TFreeWatch* watches_ = nullptr;  // the newest first
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  AnsiString name_;
  int tag_ = 0;
  TComponentState state_;
};

// Learns whether a component went while it was watched. Code that calls
// out of a component (an event handler, the window's own procedure, a
// message loop) may see the component freed there; it holds a watch
// across the call and, when Gone, touches nothing of it any more. Lives
// on the stack; watches of one component nest.
class TFreeWatch {
 public:
  explicit TFreeWatch(TComponent& component);
  ~TFreeWatch();
  TFreeWatch(const TFreeWatch&) = delete;
  TFreeWatch& operator=(const TFreeWatch&) = delete;
  bool Gone() const { return component_ == nullptr; }

 private:
  friend class TComponent;
  TComponent* component_;
  TFreeWatch* next_;
};

using TComponentClass = TClass;
// Makes a component of a registered class: construction, Create(owner),
// AfterConstruction.
TComponent* CreateComponent(TClass cls, TComponent* owner);

// Global components (forms) found by name, for references across forms.
using TFindGlobalComponent = TComponent* (*)(const AnsiString& name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
TComponent* FindGlobalComponent(const AnsiString& name);

// The global name-space lock held while forms are made.
std::recursive_mutex& GlobalNameSpace();

// ---- collections ----

class TCollection;

class TCollectionItem : public TPersistent {
  DECLARE_CLASS(TCollectionItem, TPersistent)
 public:
  virtual void Create(TCollection* collection);
  void Destroy() override;
  TCollection* Collection() const { return collection_; }
  void SetCollection(TCollection* c);
  int ID() const { return id_; }
  int Index() const;
  void SetIndex(int i);
  virtual AnsiString GetDisplayName() const;
  TPersistent* GetOwner() const override;

 protected:
  virtual void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection : public TPersistent {
  DECLARE_CLASS(TCollection, TPersistent)
 public:
  virtual void Create(TClass itemClass);
  void Destroy() override;
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  TCollectionItem* Items(int i) const;
  int Count() const { return static_cast<int>(items_.size()); }
  void Delete(int index);
  void Clear();
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  void Assign(TPersistent* source) override;
  TClass ItemClass() const { return itemClass_; }
  TCollectionItem* FindItemID(int id) const;

 protected:
  enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
  virtual void Notify(TCollectionItem*, TCollectionNotification) {}
  // Called after an item or the whole collection (null) changed, once no
  // update is pending.
  virtual void Update(TCollectionItem*) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  TClass itemClass_ = nullptr;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
  int nextID_ = 0;
};

class TOwnedCollection : public TCollection {
  DECLARE_CLASS(TOwnedCollection, TCollection)
 public:
  using TCollection::Create;
  virtual void Create(TPersistent* owner, TClass itemClass);
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_ = nullptr;
};

// ---- streams ----

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };
using THandle = std::intptr_t;

// File open modes of the library.
constexpr Word fmCreate = 0xFFFF;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  DECLARE_CLASS(TStream, TObject)
 public:
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(std::int64_t size);

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t p) { Seek(p, TSeekOrigin::soBeginning); }
  std::int64_t Size();
  void ReadBuffer(void* buffer, std::int32_t count);         // EReadError "Stream read error"
  void WriteBuffer(const void* buffer, std::int32_t count);  // EWriteError "Stream write error"
  // Copies Count bytes from Source's position, or all of Source from its
  // start when Count is 0.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TCustomMemoryStream : public TStream {
  DECLARE_CLASS(TCustomMemoryStream, TStream)
 public:
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  const void* Memory() const { return data_.data(); }
  void* Memory() { return data_.data(); }
  void SaveToStream(TStream& stream);
  void SaveToFile(const AnsiString& fileName);  // EFCreateError on failure

 protected:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  DECLARE_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  void SetSize(std::int64_t size) override;
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const AnsiString& fileName);
  void SetBytes(const void* data, std::size_t size);
};

// A stream over a system file handle; the handle is not closed here.
class THandleStream : public TStream {
  DECLARE_CLASS(THandleStream, TStream)
 public:
  using TStream::Create;
  virtual void Create(THandle handle);
  THandle Handle() const { return handle_; }
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

 protected:
  THandle handle_ = -1;
};

// A file opened by its 8-bit name with a library open mode.
class TFileStream : public THandleStream {
  DECLARE_CLASS(TFileStream, THandleStream)
 public:
  using THandleStream::Create;
  // "Cannot create file "%s". %s" / "Cannot open file "%s". %s"
  virtual void Create(const AnsiString& fileName, Word mode);
  void Destroy() override;
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
};

// ---- string lists ----

// The abstract list of strings with objects, shared by the 8-bit TStrings
// and the UTF-16 TWideStrings.
template <class S> class TStringsT : public TPersistent {
 public:
  using String = S;
  using Char = typename S::value_type;

  // The list interface, in the library's slot order.
  virtual S Get(int index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual TObject* GetObject(int) const { return nullptr; }
  virtual S GetTextStr() const;
  virtual void Put(int index, const S& s);
  virtual void PutObject(int, TObject*) {}
  virtual void SetCapacity(int) {}
  virtual void SetTextStr(const S& text);
  virtual void SetUpdateState(bool) {}
  virtual int CompareStrings(const S& a, const S& b) const;
  virtual int Add(const S& s);
  virtual int AddObject(const S& s, TObject* obj);
  virtual void Append(const S& s) { Add(s); }
  virtual void AddStrings(const TStringsT& strings);
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Exchange(int i, int j);
  virtual S GetText() const { return GetTextStr(); }
  virtual int IndexOf(const S& s) const;
  virtual int IndexOfName(const S& name) const;
  virtual int IndexOfObject(TObject* obj) const;
  virtual void Insert(int index, const S& s) = 0;
  virtual void InsertObject(int index, const S& s, TObject* obj);
  virtual void LoadFromFile(const S& fileName);
  virtual void LoadFromStream(TStream& stream);
  virtual void Move(int from, int to);
  virtual void SaveToFile(const S& fileName) const;
  virtual void SaveToStream(TStream& stream) const;
  virtual void SetText(const S& text) { SetTextStr(text); }

  int Count() const { return GetCount(); }
  S Strings(int i) const { return Get(i); }
  S operator[](int i) const { return Get(i); }
  TObject* Objects(int i) const { return GetObject(i); }
  S Text() const { return GetTextStr(); }
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  S Names(int index) const;
  S ValueFromIndex(int index) const;
  S Values(const S& name) const;
  void SetValue(const S& name, const S& value);
  Char NameValueSeparator() const { return separator_; }
  void SetNameValueSeparator(Char c) { separator_ = c; }

  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

 protected:
  [[noreturn]] void Error(const char* fmt, int index) const;
  void ReadData(TReader& reader);

 private:
  int updateCount_ = 0;
  Char separator_ = Char('=');
};

// Shared by the file name routines of both lists.
void LoadFileBytes(const AnsiString& fileName, std::string& bytes);

class TStrings : public TStringsT<AnsiString> {
  DECLARE_CLASS(TStrings, TStringsT<AnsiString>)
};

class TWideStrings : public TStringsT<WideString> {
  DECLARE_CLASS(TWideStrings, TStringsT<WideString>)
 public:
  // Wide file names and UTF-16LE content without a mark in the base;
  // descendants decide their encodings.
  void LoadFromFile(const WideString& fileName) override;
  void SaveToFile(const WideString& fileName) const override;
};

enum TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

// The 8-bit string list that holds its items.
class TStringList : public TStrings {
  DECLARE_CLASS(TStringList, TStrings)
 public:
  void Destroy() override;
  AnsiString Get(int index) const override;
  int GetCount() const override { return static_cast<int>(items_.size()); }
  TObject* GetObject(int index) const override;
  void Put(int index, const AnsiString& s) override;
  void PutObject(int index, TObject* obj) override;
  int AddObject(const AnsiString& s, TObject* obj) override;
  void Clear() override;
  void Delete(int index) override;
  void Exchange(int i, int j) override;
  int IndexOf(const AnsiString& s) const override;
  void Insert(int index, const AnsiString& s) override;
  void InsertObject(int index, const AnsiString& s, TObject* obj) override;
  void SetUpdateState(bool updating) override;
  int CompareStrings(const AnsiString& a, const AnsiString& b) const override;

  virtual bool Find(const AnsiString& s, int& index) const;
  virtual void Sort();
  void CustomSort(const std::function<int(TStringList&, int, int)>& compare);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool v);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();

 private:
  struct Item {
    AnsiString text;
    TObject* object = nullptr;
  };
  void InsertItem(int index, const AnsiString& s, TObject* obj);
  void QuickSort(int l, int r, const std::function<int(TStringList&, int, int)>& compare);
  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool updating_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

// ---- filers and form reading ----

class TFiler : public TObject {
  DECLARE_CLASS(TFiler, TObject)
 public:
  virtual void DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc writeData, bool hasData) = 0;
  virtual void DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc writeData,
                                    bool hasData) = 0;
  TComponent* Root() const { return root_; }

 protected:
  TComponent* root_ = nullptr;
};

// Writing forms back is not part of the library; the type exists for
// the signatures of defined properties.
class TWriter : public TFiler {
  DECLARE_CLASS(TWriter, TFiler)
};

enum class TValueType { vaNull, vaList, vaInt, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet, vaNil, vaCollection };

// Reads a form description (FormText.h) into components.
class TReader : public TFiler {
  DECLARE_CLASS(TReader, TFiler)
 public:
  void DefineProperty(const AnsiString& name, TReaderProc readData, TWriterProc writeData, bool hasData) override;
  void DefineBinaryProperty(const AnsiString& name, TStreamProc readData, TStreamProc writeData,
                            bool hasData) override;

  // Reads a whole description into Root (its components are created,
  // references fixed up, Loaded called on every component).
  void ReadRootComponent(TComponent* root, const TFormObject& description);

  TComponent* Owner() const { return root_; }
  TComponent* Parent() const { return parent_; }

  // The value cursor used by defined properties.
  TValueType NextValue() const;
  bool EndOfList() const;
  void ReadListBegin();
  void ReadListEnd();
  AnsiString ReadString();      // 8-bit, system code page
  WideString ReadWideString();  // UTF-16
  AnsiString ReadUTF8String();
  int ReadInteger();
  bool ReadBoolean();
  AnsiString ReadIdent();
  void SkipValue();

 private:
  struct Cursor {
    const std::vector<TFormValue>* items;
    std::size_t index;
  };
  struct Fixup {
    TPersistent* instance;
    const TPropInfo* prop;
    AnsiString name;
  };
  const TFormValue& Current() const;
  void Advance();
  void ReadComponent(const TFormObject& description, TComponent* parent);
  void ReadProperties(TPersistent* instance, const std::vector<TFormProperty>& props, const AnsiString& path);
  void ReadProperty(TPersistent* instance, const TFormProperty& prop, const AnsiString& path);
  void SetProperty(TPersistent* instance, const TPropInfo* prop, const TFormValue& value);
  void ReadCollection(TCollection* collection, const TFormValue& value, const AnsiString& path);
  bool ReadDefinedProperty(TPersistent* instance, const AnsiString& name, const TFormValue& value);
  void FixupReferences();
  AnsiString FindUniqueName(const AnsiString& name) const;

  TComponent* parent_ = nullptr;
  std::vector<TComponent*> loaded_;
  std::vector<Fixup> fixups_;
  std::vector<Cursor> cursors_;
  const TFormValue* single_ = nullptr;  // a defined property's value outside a list
  bool singleRead_ = false;
  // The defined property being looked for, and whether it was found.
  AnsiString wanted_;
  const TFormValue* wantedValue_ = nullptr;
  bool found_ = false;
};

// Reads the descriptions of Instance's class and of its ancestors below
// RootAncestor from the program's resources; false when there is none.
bool InitInheritedComponent(TComponent* instance, TClass rootAncestor);
// The source of form descriptions: by default the program's RCDATA
// resources named after the class (ClassesWin.cpp). Returns false when
// the class has none.
using TFormResourceLoader = bool (*)(const char* className, AnsiString& text);
void SetFormResourceLoader(TFormResourceLoader loader);
bool LoadFormResource(const char* className, AnsiString& text);

// ---- unit start-up of the classes of this unit ----
void InitializeClasses();
