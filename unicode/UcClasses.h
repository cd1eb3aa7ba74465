// Wide string lists with byte-order-mark aware file I/O, their 8-bit
// view, and the file stream opened by a UTF-16 file name.
#pragma once

#include <functional>

#include "TextCharSet.h"
#include "WideSysUtils.h"

// ---- file stream ----

// A file opened by its UTF-16 name. Mode is fmCreate (create or truncate,
// read and write, no sharing) or fmOpen* combined with fmShare*.
class TUcFileStream : public THandleStream {
  DECLARE_CLASS(TUcFileStream, THandleStream)
 public:
  using THandleStream::Create;
  // "Cannot create file "%s". %s" (EFCreateError) or "Cannot open file
  // "%s". %s" (EFOpenError): the full name, then the system's reason.
  virtual void Create(const WideString& fileName, Word mode);
  void Destroy() override;
};

// ---- 8-bit view of a wide list ----

class TAnsiStrings : public TStrings {
  DECLARE_CLASS(TAnsiStrings, TStrings)
 public:
  virtual void LoadFromStreamEx(TStream& stream, UINT codePage) = 0;
  virtual void SaveToStreamEx(TStream& stream, UINT codePage) = 0;
};

// 8-bit items converted on the fly to and from the wide list it views
// (not owned), in its own code page or, when 0, the system's.
class TAnsiStringsForWideStringsAdapter : public TAnsiStrings {
  DECLARE_CLASS(TAnsiStringsForWideStringsAdapter, TAnsiStrings)
 public:
  virtual void Create(TWideStrings* wideStrings, UINT codePage);

  AnsiString Get(int index) const override;
  int GetCount() const override { return wideStrings_->GetCount(); }
  TObject* GetObject(int index) const override { return wideStrings_->GetObject(index); }
  void Put(int index, const AnsiString& s) override;
  void PutObject(int index, TObject* obj) override { wideStrings_->PutObject(index, obj); }
  void SetUpdateState(bool updating) override { wideStrings_->SetUpdateState(updating); }
  void Clear() override { wideStrings_->Clear(); }
  void Delete(int index) override { wideStrings_->Delete(index); }
  void Insert(int index, const AnsiString& s) override;
  // The rest of the stream in CodePage becomes the wide list's text.
  void LoadFromStreamEx(TStream& stream, UINT codePage) override;
  // The wide list's text in CodePage, without a byte-order mark.
  void SaveToStreamEx(TStream& stream, UINT codePage) override;
  // The wide list behind the view, for text that must not pass through 8 bits.
  TWideStrings* WideStrings() const { return wideStrings_; }

 private:
  UINT EffectiveCodePage() const { return codePage_ ? codePage_ : DefaultAnsiCodePage; }
  TWideStrings* wideStrings_ = nullptr;
  UINT codePage_ = 0;
};

// ---- wide lists ----

// Runs body between the list's BeginUpdate and EndUpdate.
template <class L, class F> void DuringUpdate(L& list, F&& body) {
  list.BeginUpdate();
  try {
    body();
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

// A wide list that loads text files by their byte-order mark (UTF-16LE,
// UTF-16BE, UTF-8, else 8-bit in the system code page) and saves them as
// UTF-16LE with FF FE.
class TUcStrings : public TWideStrings {
  DECLARE_CLASS(TUcStrings, TWideStrings)
 public:
  void Create();
  void Destroy() override;

  void DefineProperties(TFiler& filer) override;
  void LoadFromFile(const WideString& fileName) override;
  void LoadFromStream(TStream& stream) override { LoadFromStreamWithBOM(stream, true); }
  void SaveToFile(const WideString& fileName) const override;
  void SaveToStream(TStream& stream) const override { SaveToStreamWithBOM(stream, true); }
  // Without WithBOM the stream is read as UTF-16LE from its position.
  virtual void LoadFromStreamWithBOM(TStream& stream, bool withBOM);
  virtual void SaveToStreamWithBOM(TStream& stream, bool withBOM) const;

  // The character set of the file loaded last (UTF-16LE before any).
  TFileCharSet LastFileCharSet() const { return lastFileCharSet_; }
  TAnsiStrings* AnsiStrings() const { return ansiStrings_; }
  void SetAnsiStrings(TAnsiStrings* value) { ansiStrings_->Assign(value); }

 private:
  // Companion values of older form descriptions.
  void ReadLegacyData(TReader& reader);
  void ReadDataUTF8(TReader& reader);
  void ReadDataUTF7(TReader& reader);

  TFileCharSet lastFileCharSet_ = fcsUtf16LE;
  TAnsiStringsForWideStringsAdapter* ansiStrings_ = nullptr;
};

class TUcStringList;
using TUcStringListSortCompare = std::function<int(TUcStringList& list, int index1, int index2)>;

// The wide list that holds its items: sortable, with duplicates rules,
// binary search, change events and a geometrically growing capacity. It
// does not own its objects.
class TUcStringList : public TUcStrings {
  DECLARE_CLASS(TUcStringList, TUcStrings)
 public:
  void Destroy() override;

  WideString Get(int index) const override;
  int GetCapacity() const override { return static_cast<int>(items_.size()); }
  int GetCount() const override { return count_; }
  TObject* GetObject(int index) const override;
  void Put(int index, const WideString& s) override;
  void PutObject(int index, TObject* obj) override;
  void SetCapacity(int capacity) override;
  void SetUpdateState(bool updating) override;
  int CompareStrings(const WideString& a, const WideString& b) const override;
  int Add(const WideString& s) override { return AddObject(s, nullptr); }
  int AddObject(const WideString& s, TObject* obj) override;
  void Clear() override;
  void Delete(int index) override;
  void Exchange(int i, int j) override;
  int IndexOf(const WideString& s) const override;
  int IndexOfName(const WideString& name) const override;
  void Insert(int index, const WideString& s) override { InsertObject(index, s, nullptr); }
  void InsertObject(int index, const WideString& s, TObject* obj) override;

  // Binary search by CompareStrings; Index is where S is or would go
  // (with dupAccept the first of equal entries).
  virtual bool Find(const WideString& s, int& index) const;
  virtual void Sort();
  virtual void CustomSort(const TUcStringListSortCompare& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(int index, const WideString& s, TObject* obj);

 private:
  struct Item {
    WideString text;
    TObject* object = nullptr;
  };
  void CheckIndex(int index) const;
  void Grow();
  void QuickSort(int l, int r, const TUcStringListSortCompare& compare);

  std::vector<Item> items_;  // as many as the capacity; the first count_ are used
  int count_ = 0;
  bool sorted_ = false;
  TDuplicates duplicates_ = dupIgnore;
  bool caseSensitive_ = false;
  bool updating_ = false;
};
