/*
 * Keeps the interface languages, the selected language's entries and their lookups. Selecting a
 * language stores the index, loads that language's file and resets the default font, then fires
 * OnLanguageChanged. The file storage builds its language list by scanning a folder, either one
 * file per language or one subfolder per language. The hash storage keeps the loaded entries in a
 * hash map that is rebuilt on every load, and saves them back as sorted key=value lines. The
 * iterator walks that same map, so a load or clear during a walk replaces the table it reads from.
 */
#include "LxLangStorage.h"

#include "LxLangFile.h"
#include "LxLangManager.h"
#include "LxUtils.h"
#include "UcClasses.h"
#include "UcForms.h"

namespace {

WideString ProgramFileName() { return UnicodeApplication->ExeName(); }

// Every entry a folder search may return.
constexpr Integer kAnyFile = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;

// The file's lines, or none when it cannot be read.
TOwn<TUcStringList> LoadLines(const WideString& fileName) {
  TOwn<TUcStringList> lines = Make<TUcStringList>();
  // Any std::exception from loading yields no list, so callers treat an unreadable file like a
  // missing one.
  try {
    lines->LoadFromFile(fileName);
  } catch (const std::exception&) {
    return nullptr;
  }
  return lines;
}

}  // namespace

// ---- TLxCustomLangStorage ----

IMPLEMENT_CLASS(TLxCustomLangStorage)

void TLxCustomLangStorage::Create(TComponent* owner) {
  TLxComponent::Create(owner);
  defaultFont_ = New<TFont>();
  // The default font starts as the stock GUI font, before any language is loaded.
  defaultFont_->SetHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  languages_ = New<TLxLanguageCollection>(this);
}

void TLxCustomLangStorage::AfterConstruction() {
  TLxComponent::AfterConstruction();
  // Only the first manager is linked, and only while it has no storage, so the first storage made
  // takes the place.
  if (TLxBaseLangManager* manager = GlobalLanguageManager(); manager && !manager->LanguageStorage())
    manager->SetLanguageStorage(this);
}

void TLxCustomLangStorage::Destroy() {
  TLxComponent::Destroy();
  FreeAndNil(languages_);
  FreeAndNil(defaultFont_);
}

void TLxCustomLangStorage::DoLanguageChanged(Integer index) {
  if (OnLanguageChanged) OnLanguageChanged(this, index);
}

void TLxCustomLangStorage::DoLanguageChanging(Integer index, bool& allowChange) {
  if (OnLanguageChanging) OnLanguageChanging(this, index, allowChange);
}

void TLxCustomLangStorage::SelectLanguage(Integer index) {
  // Reselecting the current index is a no-op; to force a reload, callers first set the index to
  // -1, as AddLanguageFromFile does.
  if (index < 0 || index >= LanguageCount() || index == currentIndex_) return;
  bool allow = true;
  DoLanguageChanging(index, allow);
  if (!allow) return;
  // The index is set before loading because GetCurrentFileName reads it through CurrentLanguage.
  // It stays at the new language even when the load fails.
  currentIndex_ = index;
  // A file that cannot be read leaves the font and the event alone.
  if (!LoadCurrentFile()) return;
  // The font is reset to the stock font first, so a language without a default-font entry does not
  // keep the previous language's font.
  defaultFont_->SetHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  ReadDefaultFont(defaultFont_);
  languageLoaded_ = true;
  DoLanguageChanged(index);
}

TLxLanguageItem* TLxCustomLangStorage::CurrentLanguage() const {
  // Yields null for -1, or for an index left pointing past a collection that was cleared.
  return currentIndex_ >= 0 && currentIndex_ < LanguageCount() ? languages_->Items(currentIndex_) : nullptr;
}

void TLxCustomLangStorage::ReadDefaultFont(TFont* font) {
  WideString text;
  if (GetString(kLangDefaultFontKey, text)) StringToFont(text, font);
}

Cardinal TLxCustomLangStorage::ReadLanguageID() {
  WideString text;
  if (!GetString(kLangIDKey, text)) return 0;
  // StrToIntDef maps a non-number to 0, so "1033" gives 1033 and "abc" gives 0.
  return static_cast<Cardinal>(StrToIntDef(WideStringToAnsi(text), 0));
}

// ---- TLxCustomLangFileStorage ----

IMPLEMENT_CLASS(TLxCustomLangFileStorage)

void TLxCustomLangFileStorage::Loaded() {
  TLxCustomLangStorage::Loaded();
  // Loaded strips the extension ("Demo.exe" becomes "Demo"), while ApplyFileNameDefault sets
  // "Demo.txt".
  if (languagePath_.empty()) languagePath_ = WideExtractFilePath(ProgramFileName());
  if (fileName_.empty()) fileName_ = WideChangeFileExt(WideExtractFileName(ProgramFileName()), WideString());
}

WideString TLxCustomLangFileStorage::LanguageFolder() const {
  return languagePath_.empty() ? WideExtractFilePath(ProgramFileName()) : languagePath_;
}

void TLxCustomLangFileStorage::ApplyFileNameDefault() {
  if (fileName_.empty()) fileName_ = WideChangeFileExt(WideExtractFileName(ProgramFileName()), GetFileExtension());
}

void TLxCustomLangFileStorage::SetLanguagePath(const WideString& value) {
  if (value == languagePath_) return;
  // The backslash is not added to an empty path, so LanguageFolder can still fall back to the
  // program's folder. A rescan happens only with AutoDetect.
  languagePath_ = value.empty() ? value : WideIncludeTrailingBackslash(value);
  if (!autoDetect_) return;
  ApplyFileNameDefault();
  RescanLanguages();
}

void TLxCustomLangFileStorage::SetAutoDetect(bool value) {
  // Switching AutoDetect off only stores the flag; switching it on rescans at once, whatever the
  // mode.
  autoDetect_ = value;
  if (!value) return;
  ApplyFileNameDefault();
  RescanLanguages();
}

void TLxCustomLangFileStorage::SetStorageMode(TLxStorageMode value) {
  if (value == storageMode_ && !IsReading()) return;
  storageMode_ = value;
  ApplyFileNameDefault();
  RescanLanguages();
}

void TLxCustomLangFileStorage::SetFileName(const WideString& value) {
  fileName_ = value;
  // The file name is used only in directory mode, so only that mode rescans.
  if (!autoDetect_ || storageMode_ != smByDirectory) return;
  ApplyFileNameDefault();
  RescanLanguages();
}

WideString TLxCustomLangFileStorage::GetCurrentFileName() const {
  const TLxLanguageItem* language = CurrentLanguage();
  if (!language) return {};
  // By file, "German" becomes "German.txt". By folder, fileName_ "Demo" becomes "German\Demo.txt",
  // while "Demo.lng" keeps its own extension. The result is relative to LanguageFolder.
  if (storageMode_ == smByFile) return language->LanguageFileName() + GetFileExtension();
  const WideString file =
      fileName_.find(WideChar('.')) == WideString::npos ? fileName_ + GetFileExtension() : fileName_;
  return language->LanguageDirName() + WIDE("\\") + file;
}

void TLxCustomLangFileStorage::RescanLanguages() {
  // The list and the index are cleared together, so no stale selection points into the rebuilt
  // list.
  DuringUpdate(*Languages(), [&] {
    Languages()->Clear();
    SetCurrentIndex(-1);
    const WideString folder = LanguageFolder();
    if (folder.empty()) return;
    const WideString base = WideIncludeTrailingBackslash(folder);
    TSearchRecW entry;
    if (storageMode_ == smByFile) {
      // Every file matching "*" plus the extension in the folder is checked for a language header
      // before it is added.
      for (int found = WideFindFirst(base + WIDE("*") + GetFileExtension(), kAnyFile, entry); found == 0;
           found = WideFindNext(entry)) {
        const WideString file = base + entry.Name;
        if (IsLanguageFile(file)) AddLanguageFromFile(file);
      }
    } else if (!fileName_.empty()) {
      const WideString name = WideChangeFileExt(fileName_, GetFileExtension());
      for (int found = WideFindFirst(base + WIDE("*"), FILE_ATTRIBUTE_DIRECTORY, entry); found == 0;
           found = WideFindNext(entry)) {
        // Skips plain files and the "." and ".." entries; only real subfolders can hold a language
        // file.
        if (!(entry.Attr & FILE_ATTRIBUTE_DIRECTORY) || entry.Name == WIDE(".") || entry.Name == WIDE("..") ||
            !WideDirectoryExists(base + entry.Name))
          continue;
        const WideString file = base + entry.Name + WIDE("\\") + name;
        if (WideFileExists(file) && IsLanguageFile(file)) AddLanguageFromFile(file);
      }
    }
  });
}

void TLxCustomLangFileStorage::AddLanguageFromFile(const WideString& fileName) {
  // The item is added first so that its Index exists for SelectLanguage; it is freed again on
  // failure.
  TLxLanguageItem* item = Languages()->Add();
  item->SetLanguageFileName(WideChangeFileExt(WideExtractFileName(fileName), WideString()));
  // In folder mode the file is looked for in the language's own folder.
  if (storageMode_ == smByDirectory) item->SetLanguageDirName(WideExtractFileName(WideExtractFileDir(fileName)));
  const auto header = [&](const WideString& key) {
    WideString value;
    GetString(key, value);
    return value;
  };
  const auto read = [&] {
    SetCurrentIndex(-1);  // so that the new language is loaded whatever was selected
    SelectLanguage(item->Index());
    if (CurrentLanguageIndex() != item->Index()) return false;  // refused
    item->SetLanguageID(ReadLanguageID());
    // An ID of 0 means the entry is missing or not a number.
    if (item->LanguageID() == 0) return false;
    item->SetLanguageName(header(kLangNameKey));
    item->SetAuthor(header(kLangAuthorKey));
    item->SetAuthorEmail(header(kLangAuthorEmailKey));
    if (const WideString font = header(kLangDefaultFontKey); !font.empty()) StringToFont(font, item->DefaultFont());
    return true;
  };
  // A false return and any std::exception both fall through to the removal below.
  try {
    if (read()) return;
  } catch (const std::exception&) {
    // Not added.
  }
  // The selection is cleared because it may still point at the item being freed.
  SetCurrentIndex(-1);
  Free(item);
}

// ---- TLxCustomHashLangStorage ----

IMPLEMENT_CLASS(TLxCustomHashLangStorage)

void TLxCustomHashLangStorage::NewTable() { table_.reset(New<TLxStrToStrHashMap>(listLength_, incSize_)); }

void TLxCustomHashLangStorage::SetListLength(Integer value) {
  // Values of 0 or less are ignored; the new sizes take effect only at the next NewTable.
  if (value > 0) listLength_ = value;
}

void TLxCustomHashLangStorage::SetIncSize(Integer value) {
  if (value > 0) incSize_ = value;
}

void TLxCustomHashLangStorage::ClearStrings() { NewTable(); }

bool TLxCustomHashLangStorage::GetString(const WideString& key, WideString& value) {
  // With no table, the value is left untouched. A missing key clears the value.
  if (!table_) return false;
  WideString stored;
  if (!table_->Find(key, stored)) {
    value.clear();
    return false;
  }
  value = ExpandLineBreaks(stored);
  return true;
}

void TLxCustomHashLangStorage::SetString(const WideString& key, const WideString& value) {
  if (!table_) return;
  // Deleting before adding leaves the key with only the new value.
  table_->Delete(key);
  table_->Add(key, CollapseLineBreaks(value));
}

void TLxCustomHashLangStorage::ListKeys(TWideStrings* list) {
  if (!list) return;
  // The clear and the fill happen inside one update. The sort comes afterwards, and only for a
  // TUcStringList.
  DuringUpdate(*list, [&] {
    list->Clear();
    if (!table_) return;
    WideString key, value;
    table_->ResetIteration();
    while (table_->GetNext(key, value)) list->Add(key);
  });
  if (auto* sortable = Cast<TUcStringList>(list)) sortable->Sort();
}

void TLxCustomHashLangStorage::ResetAndSave() {
  // Writes an empty file to the current language's path.
  ClearStrings();
  SaveCurrentFile();
}

bool TLxCustomHashLangStorage::LoadCurrentFile() {
  // The table is replaced before reading, so a failed read leaves it empty rather than holding the
  // old language.
  NewTable();
  const TOwn<TUcStringList> lines = LoadLines(LanguageFolder() + GetCurrentFileName());
  if (!lines) return false;
  // Each line is parsed by AddLangLine into the table.
  for (int i = 0; i < lines->Count(); ++i) AddLangLine(*table_, lines->Strings(i));
  return true;
}

void TLxCustomHashLangStorage::SaveCurrentFile() {
  if (!table_) return;
  const TOwn<TStringList> lines = Make<TStringList>();
  WideString key, value;
  table_->ResetIteration();
  while (table_->GetNext(key, value)) lines->Add(WideStringToAnsi(key + WIDE("=") + value));
  // Sorting makes the saved order independent of the hash order.
  lines->Sort();
  const AnsiString path = WideStringToAnsi(WideIncludeTrailingBackslash(LanguageFolder()) + GetCurrentFileName());
  const AnsiString folder = ExtractFilePath(path);
  // The folder is created when missing; failure throws ELanguageStorageError instead of writing.
  if (!folder.empty() && !CreateFolderPath(folder))
    throw ELanguageStorageError(Format("Unable to create the folder %s", {folder}));
  lines->SaveToFile(path);
}

TLanguageStringIteratorPtr TLxCustomHashLangStorage::CreateIterator() {
  // The iterator keeps a raw pointer to this storage.
  return std::make_unique<TLxHashStringIterator>(this);
}

bool TLxCustomHashLangStorage::IsLanguageFile(const WideString& fileName) {
  const TOwn<TUcStringList> lines = LoadLines(fileName);
  // An empty file is never a language file.
  return lines && lines->Count() > 0 && IsLangHeaderLine(lines->Strings(0));
}

void TLxCustomHashLangStorage::AddLanguageFromFile(const WideString& fileName) {
  TLxLanguageItem* item = Languages()->Add();
  item->SetLanguageFileName(WideChangeFileExt(WideExtractFileName(fileName), WideString()));
  const auto drop = [&] {
    SetCurrentIndex(-1);
    Free(item);
  };
  try {
    const TOwn<TUcStringList> lines = LoadLines(fileName);
    // Only the first kLangHeaderLines lines are read as the header; a shorter file is dropped.
    // This version reads the header lines directly and does not select the language.
    if (!lines || lines->Count() < kLangHeaderLines) return drop();
    const TOwn<TUcStringList> header = Make<TUcStringList>();
    for (int i = 0; i < kLangHeaderLines; ++i) header->Add(lines->Strings(i));
    try {
      // A non-number gives 0. An ELanguageStorageError from SetLanguageID is also turned into 0,
      // so the item is dropped.
      item->SetLanguageID(static_cast<Cardinal>(StrToIntDef(WideStringToAnsi(header->Values(kLangIDKey)), 0)));
    } catch (const ELanguageStorageError&) {
      item->SetLanguageID(0);
    }
    if (item->LanguageID() == 0) return drop();
    item->SetLanguageName(header->Values(kLangNameKey));
    item->SetAuthor(header->Values(kLangAuthorKey));
    item->SetAuthorEmail(header->Values(kLangAuthorEmailKey));
    const WideString font = header->Values(kLangDefaultFontKey);
    if (!font.empty()) StringToFont(font, item->DefaultFont());
  } catch (const std::exception&) {
    // The item stays as far as it was filled.
  }
}

// ---- TLxHashLangFileStorage ----

BEGIN_PUBLISHED(TLxHashLangFileStorage)
  PUBLISH(OnLanguageChanged, &TLxHashLangFileStorage::OnLanguageChanged, &TLxHashLangFileStorage::OnLanguageChanged)
  PUBLISH(OnLanguageChanging, &TLxHashLangFileStorage::OnLanguageChanging, &TLxHashLangFileStorage::OnLanguageChanging)
  PUBLISH(StorageMode, &TLxHashLangFileStorage::StorageMode, &TLxHashLangFileStorage::SetStorageMode)
  PUBLISH(LanguagePath, &TLxHashLangFileStorage::LanguagePath, &TLxHashLangFileStorage::SetLanguagePath)
  PUBLISH(FileName, &TLxHashLangFileStorage::FileName, &TLxHashLangFileStorage::SetFileName)
  PUBLISH(Languages, &TLxHashLangFileStorage::Languages, &TLxHashLangFileStorage::SetLanguages)
  PUBLISH(ListLength, &TLxHashLangFileStorage::ListLength, &TLxHashLangFileStorage::SetListLength)
  PUBLISH(IncSize, &TLxHashLangFileStorage::IncSize, &TLxHashLangFileStorage::SetIncSize)
  PUBLISH(AutoDetect, &TLxHashLangFileStorage::AutoDetect, &TLxHashLangFileStorage::SetAutoDetect)
END_PUBLISHED

TLxComponentInfo TLxHashLangFileStorage::GetComponentInfo() const {
  return {WIDE("TLxHashLangFileStorage"), LxAuthorCredit(),
          WIDE("Holds the texts of the selected interface language, read from its language file."), kLxAuthorEmail};
}

// ---- TLxHashStringIterator ----

void TLxHashStringIterator::Step(TLxStrToStrHashMap& table) {
  // Skips entries whose key lacks the prefix: with prefix "TForm1." the key
  // "TForm1.Button1.Caption" is kept. An empty prefix keeps every entry.
  do {
    atEnd_ = !table.GetNext(key_, value_);
  } while (!atEnd_ && !prefix_.empty() && !key_.starts_with(prefix_));
}

void TLxHashStringIterator::StartIteration(const WideString& prefix) {
  TLxStrToStrHashMap* table = storage_->Table();
  // Without a table, nothing is reset and the flags stay as they were.
  if (!table) return;
  table->ResetIteration();
  prefix_ = prefix;
  Step(*table);
  // Records whether no entry matched at all.
  emptyAtStart_ = atEnd_;
}

// The walk is forward only.
void TLxHashStringIterator::Previous() { throw ELanguageStorageError("Previous operation NOT supported."); }

void TLxHashStringIterator::Next() {
  // Without a table, Next ends the walk.
  if (TLxStrToStrHashMap* table = storage_->Table()) Step(*table);
  else atEnd_ = true;
}

void TLxHashStringIterator::EndIteration() {
  // Only the current pair is cleared; the table's iteration position is not reset.
  key_.clear();
  value_.clear();
}

void TLxHashStringIterator::CurrentPair(WideString& key, WideString& value) const {
  key = key_;
  value = value_;
}
