/*
 * Provides a file stream opened by a wide name, an adapter that shows a wide list as 8-bit strings
 * converted on each access, and TUcStringList, a wide list with sorting, binary search and change
 * events. TUcStrings owns its adapter, reads three legacy streamed forms that it never writes, and
 * loads or saves text with or without a UTF-16LE byte-order mark. TUcStringList brackets each
 * change with Changing and Changed, which fire their events only while no update is in progress.
 * Sorting keeps Find valid, so changing the sort rule re-sorts a sorted list.
 */
#include "UcClasses.h"

#include <algorithm>

#include "Utf7.h"

// ---- TUcFileStream ----

IMPLEMENT_CLASS(TUcFileStream)

void TUcFileStream::Create(const WideString& fileName, Word mode) {
  const bool create = mode == fmCreate;
  // fmCreate goes to WideFileCreate; every other mode goes to WideFileOpen with that mode.
  const THandle handle = create ? WideFileCreate(fileName) : WideFileOpen(fileName, mode);
  if (handle < 0) {
    // Taken before anything else can change the last error.
    const DWORD error = GetLastError();
    const WideString reason = WideSysErrorMessage(error);
    // The message carries the expanded full name and the system's text for the error code.
    if (create) throw EFCreateError(WideFormat(L"Cannot create file \"%s\". %s", {WideExpandFileName(fileName), reason}));
    throw EFOpenError(WideFormat(L"Cannot open file \"%s\". %s", {WideExpandFileName(fileName), reason}));
  }
  THandleStream::Create(handle);
}

void TUcFileStream::Destroy() {
  // The handle is closed only if valid and then set to -1, so it is never closed twice.
  if (handle_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  THandleStream::Destroy();
}

// ---- the 8-bit view ----

IMPLEMENT_CLASS(TAnsiStrings)
IMPLEMENT_CLASS(TAnsiStringsForWideStringsAdapter)

void TAnsiStringsForWideStringsAdapter::Create(TWideStrings* wideStrings, UINT codePage) {
  wideStrings_ = wideStrings;
  codePage_ = codePage;
}

AnsiString TAnsiStringsForWideStringsAdapter::Get(int index) const {
  // The adapter stores no strings. Each access converts the wide item with EffectiveCodePage, in
  // either direction.
  return WideToCodePage(wideStrings_->Get(index), EffectiveCodePage());
}

void TAnsiStringsForWideStringsAdapter::Put(int index, const AnsiString& s) {
  wideStrings_->Put(index, CodePageToWide(s, EffectiveCodePage()));
}

void TAnsiStringsForWideStringsAdapter::Insert(int index, const AnsiString& s) {
  wideStrings_->Insert(index, CodePageToWide(s, EffectiveCodePage()));
}

void TAnsiStringsForWideStringsAdapter::LoadFromStreamEx(TStream& stream, UINT codePage) {
  DuringUpdate(*this, [&] {
    // The whole rest of the stream is read in one buffer and converted with the given code page.
    // It replaces the wide list's entire text rather than appending.
    AnsiString bytes(static_cast<std::size_t>(stream.Size() - stream.Position()), '\0');
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    wideStrings_->SetTextStr(CodePageToWide(bytes, codePage));
  });
}

void TAnsiStringsForWideStringsAdapter::SaveToStreamEx(TStream& stream, UINT codePage) {
  const AnsiString bytes = WideToCodePage(wideStrings_->GetTextStr(), codePage);
  // An empty text writes nothing, not even a terminator.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// ---- TUcStrings ----

BEGIN_PUBLISHED(TUcStrings)
  PUBLISH_STORED(AnsiStrings, &TUcStrings::AnsiStrings, &TUcStrings::SetAnsiStrings, NotStored)
END_PUBLISHED

void TUcStrings::Create() {
  // Each TUcStrings creates its own adapter, freed in Destroy. The last file character set reads
  // UTF-16LE until a file is loaded.
  ansiStrings_ = New<TAnsiStringsForWideStringsAdapter>(this, 0u);
  lastFileCharSet_ = fcsUtf16LE;
}

void TUcStrings::Destroy() {
  FreeAndNil(ansiStrings_);
  TWideStrings::Destroy();
}

void TUcStrings::DefineProperties(TFiler& filer) {
  TWideStrings::DefineProperties(filer);
  // The legacy properties get a reader but no writer, so they are read from old forms and never
  // written back.
  filer.DefineProperty("WideStrings", MakeEvent<&TUcStrings::ReadLegacyData>(this), TWriterProc(), false);
  filer.DefineProperty("WideStringsW", MakeEvent<&TUcStrings::ReadDataUTF8>(this), TWriterProc(), false);
  filer.DefineProperty("WideStrings_UTF7", MakeEvent<&TUcStrings::ReadDataUTF7>(this), TWriterProc(), false);
}

void TUcStrings::ReadLegacyData(TReader& reader) {
  // A single string replaces the whole text. Otherwise each list entry becomes one item.
  if (reader.NextValue() == TValueType::vaString) {
    SetTextStr(reader.ReadWideString());
    return;
  }
  reader.ReadListBegin();
  DuringUpdate(*this, [&] {
    Clear();
    while (!reader.EndOfList()) Add(reader.ReadWideString());
  });
  reader.ReadListEnd();
}

// Legacy streaming is off in this library: the UTF-8 copy only fills a
// list that the form left empty, and the UTF-7 copy is never used.
void TUcStrings::ReadDataUTF8(TReader& reader) {
  reader.ReadListBegin();
  // A list already filled by the form skips the UTF-8 entries, but still reads each one so the
  // reader stays positioned after the list.
  if (GetCount() > 0) {
    while (!reader.EndOfList()) reader.ReadUTF8String();
  } else {
    DuringUpdate(*this, [&] {
      Clear();
      while (!reader.EndOfList()) Add(UTF8ToWide(reader.ReadUTF8String()));
    });
  }
  reader.ReadListEnd();
}

void TUcStrings::ReadDataUTF7(TReader& reader) {
  reader.ReadListBegin();
  while (!reader.EndOfList()) reader.ReadUTF8String();
  reader.ReadListEnd();
}

void TUcStrings::LoadFromFile(const WideString& fileName) {
  const TOwn<TUcFileStream> stream = Make<TUcFileStream>(fileName, Word(fmOpenRead | fmShareDenyWrite));
  // The mark is only recorded here. Rewinding hands the whole stream, mark included, to
  // LoadFromStream.
  lastFileCharSet_ = DetectCharSet(*stream);
  stream->SetPosition(0);
  LoadFromStream(*stream);
}

void TUcStrings::SaveToFile(const WideString& fileName) const {
  const TOwn<TUcFileStream> stream = Make<TUcFileStream>(fileName, fmCreate);
  SaveToStream(*stream);
}

void TUcStrings::LoadFromStreamWithBOM(TStream& stream, bool withBOM) {
  DuringUpdate(*this, [&] {
    // Without a mark the stream is taken as UTF-16LE from its current position, and no bytes are
    // consumed for a mark.
    const TFileCharSet charSet = withBOM ? DetectCharSet(stream) : fcsUtf16LE;
    SetTextStr(ReadStreamText(stream, charSet));
  });
}

void TUcStrings::SaveToStreamWithBOM(TStream& stream, bool withBOM) const {
  if (withBOM) {
    // FF FE is the UTF-16LE mark that DetectCharSet recognises. The text follows as its in-memory
    // wide units.
    static const Byte kMark[2] = {0xFF, 0xFE};
    stream.WriteBuffer(kMark, 2);
  }
  const WideString text = GetTextStr();
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size() * sizeof(WideChar)));
}

// ---- TUcStringList ----

IMPLEMENT_CLASS(TUcStringList)

void TUcStringList::Destroy() {
  // The handlers are cleared before base destruction, so changes made while destroying fire no
  // events.
  OnChange.Clear();
  OnChanging.Clear();
  TUcStrings::Destroy();
  items_ = {};
  count_ = 0;
}

void TUcStringList::CheckIndex(int index) const {
  // Valid indexes run from 0 to count_ − 1. Capacity slots beyond the count are never readable.
  if (index < 0 || index >= count_) Error("List index out of bounds (%d)", index);
}

WideString TUcStringList::Get(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

TObject* TUcStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void TUcStringList::Put(int index, const WideString& s) {
  // Writing into a sorted list could break its order, which Find relies on.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  Changing();
  items_[index].text = s;
  Changed();
}

void TUcStringList::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  Changing();
  items_[index].object = obj;
  Changed();
}

// A capacity below the count would drop items that are still counted.
void TUcStringList::SetCapacity(int capacity) {
  if (capacity < count_) Error("List capacity out of bounds (%d)", capacity);
  items_.resize(static_cast<std::size_t>(capacity));
  items_.shrink_to_fit();
}

void TUcStringList::Grow() {
  const int capacity = GetCapacity();
  // The capacity grows by a quarter above 64, by 16 above 8, and by 4 otherwise. For example, 100
  // becomes 125, 20 becomes 36, and 8 becomes 12.
  SetCapacity(capacity + (capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4));
}

void TUcStringList::SetUpdateState(bool updating) {
  // Leaving an update calls Changed with updating_ already false, so one OnChange reports
  // everything done during it.
  updating_ = updating;
  if (updating) Changing();
  else Changed();
}

int TUcStringList::CompareStrings(const WideString& a, const WideString& b) const {
  return caseSensitive_ ? WideCompareStr(a, b) : WideCompareText(a, b);
}

int TUcStringList::AddObject(const WideString& s, TObject* obj) {
  int index = count_;
  // In a sorted list, Find supplies the insertion point. An equal item returns its index under
  // dupIgnore, throws under dupError, and otherwise the new item goes in at Find's index. An
  // unsorted list appends at count_.
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, s, obj);
  return index;
}

void TUcStringList::Clear() {
  if (count_ == 0) return;
  Changing();
  items_ = {};
  count_ = 0;
  Changed();
}

void TUcStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  // Later items shift down one place. The freed last slot is reset so it keeps no text or object.
  std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
  --count_;
  items_[count_] = Item{};
  Changed();
}

void TUcStringList::Exchange(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  Changing();
  std::swap(items_[i], items_[j]);
  Changed();
}

int TUcStringList::IndexOf(const WideString& s) const {
  if (!sorted_) return TUcStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

int TUcStringList::IndexOfName(const WideString& name) const {
  if (!sorted_) return TUcStrings::IndexOfName(name);
  // Find gives the first position not below the name plus separator. The item there matches only
  // if it starts with that prefix; for example, "key=" finds "key=value".
  const WideString prefix = name + NameValueSeparator();
  int index;
  Find(prefix, index);
  // A prefix that sorts after every item has no match.
  if (index >= count_) return -1;
  const WideString& text = items_[index].text;
  return CompareStrings(text.substr(0, prefix.size()), prefix) == 0 ? index : -1;
}

void TUcStringList::InsertObject(int index, const WideString& s, TObject* obj) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  // An index equal to count_ is allowed and appends.
  if (index < 0 || index > count_) Error("List index out of bounds (%d)", index);
  InsertItem(index, s, obj);
}

void TUcStringList::InsertItem(int index, const WideString& s, TObject* obj) {
  Changing();
  // Growing comes before the shift, so the slot at count_ exists for move_backward.
  if (count_ == GetCapacity()) Grow();
  std::move_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
  items_[index] = Item{s, obj};
  ++count_;
  Changed();
}

bool TUcStringList::Find(const WideString& s, int& index) const {
  bool found = false;
  int lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    // The unsigned sum keeps lo + hi from overflowing int.
    const int mid = static_cast<int>((static_cast<unsigned>(lo) + static_cast<unsigned>(hi)) >> 1);
    const int c = CompareStrings(items_[mid].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept the search stops on the match, since lo = mid exceeds hi. With
        // dupAccept it keeps going left and ends on the first equal item; for example, searching
        // a, b, b, c for b gives 1.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  // When nothing matches, lo is the insertion point. For example, searching a, c for b gives 1.
  index = lo;
  return found;
}

void TUcStringList::Sort() {
  CustomSort([](TUcStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[a].text, list.items_[b].text);
  });
}

void TUcStringList::CustomSort(const TUcStringListSortCompare& compare) {
  // A list flagged sorted is left alone, which is why SetSorted sorts before setting the flag.
  if (sorted_ || count_ < 2) return;
  Changing();
  QuickSort(0, count_ - 1, compare);
  Changed();
}

void TUcStringList::QuickSort(int l, int r, const TUcStringListSortCompare& compare) {
  int i;
  do {
    i = l;
    // The pivot is tracked by index. When a swap moves the pivot item, p follows it, so
    // comparisons keep using the pivot's value.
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
    // Only the left part recurses; the right part continues in the outer loop.
    if (l < j) QuickSort(l, j, compare);
    l = i;
  } while (i < r);
}

void TUcStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  if (value) Sort();
  sorted_ = value;
}

// A sorted list is sorted again by the new rule, so that Find stays right.
void TUcStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  if (sorted_) {
    // The flag is cleared first, so SetSorted does not return early and Sort re-sorts by the new
    // comparison.
    sorted_ = false;
    SetSorted(true);
  }
}

void TUcStringList::Changed() {
  if (!updating_ && OnChange) OnChange(this);
}

void TUcStringList::Changing() {
  if (!updating_ && OnChanging) OnChanging(this);
}
