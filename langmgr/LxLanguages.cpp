/*
 * Builds a process-wide list of the system's supported locales and uses it to check and name the
 * language identifiers of interface-language items. The system enumerates the locales through a
 * callback that has no context parameter. Create therefore parks the target vector and any
 * exception in file-level variables for the length of the enumeration, and turns a failure into
 * one storage error. GlobalLanguages builds the list on its first call and FreeGlobalLanguages
 * frees it. Setting an item's identifier looks the value up in that list, fills in the item's
 * names and folder, and then fires its change event.
 */
#include "LxLanguages.h"

#include <exception>

#include "WideSysUtils.h"

namespace {

// Stays null until GlobalLanguages first runs, and again after FreeGlobalLanguages.
TLxLanguages* globalLanguages = nullptr;

// The list being built and a failure parked by the enumeration callback,
// which the system calls without a context of its own.
std::vector<TLangRec>* buildingList = nullptr;
std::exception_ptr enumFailure;

// The count returned by the system includes the terminating zero, so n - 1 characters are kept. A
// result of 0 means the call failed and gives an empty string. On a Unicode platform the wide call
// is used and its text is converted to 8-bit.
AnsiString LocaleText(LCID locale, LCTYPE type) {
  constexpr int kBufferLength = 1024;
  if (IsUnicodePlatform) {
    wchar_t buffer[kBufferLength];
    const int n = GetLocaleInfoW(locale, type, buffer, kBufferLength);
    return n > 0 ? WideStringToAnsi(WideString(buffer, static_cast<std::size_t>(n - 1))) : AnsiString();
  }
  char buffer[kBufferLength];
  const int n = GetLocaleInfoA(locale, type, buffer, kBufferLength);
  return n > 0 ? AnsiString(buffer, static_cast<std::size_t>(n - 1)) : AnsiString();
}

// Runs once per locale. For "00000409", substr(4, 4) gives "0409", which parses as hex 0x409 =
// 1033. Locales without an abbreviation are skipped. No exception may cross the system's call, so
// any exception is parked and FALSE stops the enumeration.
BOOL CALLBACK AddLocale(LPSTR text) {
  try {
    // Eight hex digits; the last four are the language identifier.
    const AnsiString digits = AnsiString(text).substr(4, 4);
    // std::stoul throws on text that is not hex, and the handler below catches it.
    const auto id = static_cast<LCID>(std::stoul(digits, nullptr, 16));
    const AnsiString abbreviation = LocaleText(id, LOCALE_SABBREVLANGNAME);
    if (!abbreviation.empty()) buildingList->push_back(TLangRec{LocaleText(id, LOCALE_SLANGUAGE), id, abbreviation});
    return TRUE;
  } catch (...) {
    enumFailure = std::current_exception();
    return FALSE;
  }
}

[[noreturn]] void LanguageListError() { throw ELanguageStorageError("Unable to read the system's language list"); }

}  // namespace

// ---- TLxLanguages ----

IMPLEMENT_CLASS(TLxLanguages)

void TLxLanguages::Create() {
  // AddLocale writes through buildingList, so it must point here before the enumeration and be
  // cleared afterwards. enumFailure is reset so that a failure parked by an earlier build is not
  // seen again.
  buildingList = &records_;
  enumFailure = nullptr;
  const BOOL ok = EnumSystemLocalesA(&AddLocale, LCID_SUPPORTED);
  buildingList = nullptr;
  // Covers both a failed system call and an exception parked by the callback. The parked exception
  // is dropped in favour of one storage error, and records added before the failure stay in
  // records_.
  if (!ok || enumFailure) {
    enumFailure = nullptr;
    LanguageListError();
  }
}

// A linear scan, so the first of any duplicate identifiers wins.
int TLxLanguages::IndexOfID(LCID id) const {
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i].ID == id) return static_cast<int>(i);
  return -1;
}

const TLangRec& TLxLanguages::Record(int index) const {
  // Indexes outside 0..Count()-1 throw EListError naming the bad index.
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return records_[static_cast<std::size_t>(index)];
}

WideString TLxLanguages::NameOf(int index) const { return AnsiStringToWide(Record(index).Name); }

WideString TLxLanguages::AbbreviationOf(int index) const { return AnsiStringToWide(Record(index).Abbreviation); }

// Returns "<unknown>" both for an identifier missing from the list and for one whose name is
// empty.
WideString TLxLanguages::NameOfID(LCID id) const {
  const int index = IndexOfID(id);
  const WideString name = index < 0 ? WideString() : NameOf(index);
  return name.empty() ? WideString(WIDE("<unknown>")) : name;
}

TLxLanguages* GlobalLanguages() {
  // The first call enumerates the locales, so it can raise the storage error from Create.
  if (!globalLanguages) globalLanguages = New<TLxLanguages>();
  return globalLanguages;
}

void FreeGlobalLanguages() { FreeAndNil(globalLanguages); }

// ---- TLxLanguageItem ----

BEGIN_PUBLISHED(TLxLanguageItem)
  PUBLISH(Abbreviation, &TLxLanguageItem::Abbreviation, &TLxLanguageItem::SetAbbreviation)
  PUBLISH(Author, &TLxLanguageItem::Author, &TLxLanguageItem::SetAuthor)
  PUBLISH(AuthorEmail, &TLxLanguageItem::AuthorEmail, &TLxLanguageItem::SetAuthorEmail)
  PUBLISH(LanguageID, &TLxLanguageItem::LanguageID, &TLxLanguageItem::SetLanguageID)
  PUBLISH(LanguageName, &TLxLanguageItem::LanguageName, &TLxLanguageItem::SetLanguageName)
  PUBLISH(LanguageFileName, &TLxLanguageItem::LanguageFileName, &TLxLanguageItem::SetLanguageFileName)
  PUBLISH(LanguageDirName, &TLxLanguageItem::LanguageDirName, &TLxLanguageItem::SetLanguageDirName)
  PUBLISH(DefaultFont, &TLxLanguageItem::DefaultFont, &TLxLanguageItem::SetDefaultFont)
END_PUBLISHED

void TLxLanguageItem::Create(TCollection* collection) {
  // The font is made before the base Create runs, and Destroy frees it only after the base
  // Destroy.
  defaultFont_ = New<TFont>();
  TCollectionItem::Create(collection);
}

void TLxLanguageItem::Destroy() {
  TCollectionItem::Destroy();
  FreeAndNil(defaultFont_);
}

// A source of another class goes to the base Assign. The font is copied with Assign, so each item
// keeps its own font object. OnChange is not copied and Change does not run.
void TLxLanguageItem::Assign(TPersistent* source) {
  auto* item = Cast<TLxLanguageItem>(source);
  if (!item) return TCollectionItem::Assign(source);
  languageName_ = item->languageName_;
  author_ = item->author_;
  authorEmail_ = item->authorEmail_;
  abbreviation_ = item->abbreviation_;
  languageFileName_ = item->languageFileName_;
  languageDirName_ = item->languageDirName_;
  languageID_ = item->languageID_;
  defaultFont_->Assign(item->defaultFont_);
}

// Setting the current value returns early, so no change event fires. Setting 0 clears the
// identifier, name, abbreviation, file and folder, but keeps the author, email and font. Any other
// value is looked up first; an unknown one throws before any field changes. For 1033 the folder
// becomes "1033", and the file name takes the abbreviation only when it is empty.
void TLxLanguageItem::SetLanguageID(Cardinal value) {
  if (value == languageID_) return;
  if (value == 0) {
    languageID_ = 0;
    languageName_.clear();
    abbreviation_.clear();
    languageFileName_.clear();
    languageDirName_.clear();
  } else {
    int index = -1;
    TLxLanguages* languages = nullptr;
    // Any std::exception raised while building the list is replaced by the storage error.
    try {
      languages = GlobalLanguages();
      index = languages->IndexOfID(value);
    } catch (const std::exception&) {
      LanguageListError();
    }
    if (index < 0)
      throw ELanguageStorageError(Format("%u is not a valid language identifier", {static_cast<unsigned>(value)}));
    languageID_ = value;
    // The name comes through NameOfID, so an empty locale name is stored as "<unknown>".
    languageName_ = languages->NameOfID(value);
    abbreviation_ = languages->AbbreviationOf(index);
    if (languageFileName_.empty()) languageFileName_ = abbreviation_;
    languageDirName_ = AnsiStringToWide(IntToStr(value));
  }
  Change();
}

void TLxLanguageItem::Change() {
  if (OnChange) OnChange(this);
}

// ---- TLxLanguageCollection ----

IMPLEMENT_CLASS(TLxLanguageCollection)

void TLxLanguageCollection::Create(TPersistent* owner) {
  // Makes the collection create TLxLanguageItem instances.
  TOwnedCollection::Create(owner, TLxLanguageItem::StaticClass());
}
