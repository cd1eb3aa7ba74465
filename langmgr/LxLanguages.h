// The locales the system supports, and the interface languages of a
// language storage.
#pragma once

#include "Graphics.h"

DECLARE_EXCEPTION(ELanguageStorageError, Exception)

// One supported locale.
struct TLangRec {
  AnsiString Name;          // the language's name in the system's own language
  LCID ID = 0;              // the low 16 bits of the locale
  AnsiString Abbreviation;  // "CHS", "ENU", ...
};

// The supported locales in the system's order; used to check and name
// language identifiers.
class TLxLanguages : public TObject {
  DECLARE_CLASS(TLxLanguages, TObject)
 public:
  // Enumerates the locales; ELanguageStorageError when that fails.
  void Create();
  int Count() const { return static_cast<int>(records_.size()); }
  // The first record with the identifier, -1 when none.
  int IndexOfID(LCID id) const;
  WideString NameOf(int index) const;
  WideString AbbreviationOf(int index) const;
  // "<unknown>" for an identifier without a name.
  WideString NameOfID(LCID id) const;

 private:
  const TLangRec& Record(int index) const;
  std::vector<TLangRec> records_;
};

// Made on first use; freed by FreeGlobalLanguages at shut-down.
TLxLanguages* GlobalLanguages();
void FreeGlobalLanguages();

// One interface language: its locale, names, files and default font.
class TLxLanguageItem : public TCollectionItem {
  DECLARE_CLASS(TLxLanguageItem, TCollectionItem)
 public:
  void Create(TCollection* collection) override;
  void Destroy() override;
  void Assign(TPersistent* source) override;

  const WideString& LanguageName() const { return languageName_; }
  void SetLanguageName(const WideString& value) { languageName_ = value; }
  const WideString& Author() const { return author_; }
  void SetAuthor(const WideString& value) { author_ = value; }
  const WideString& AuthorEmail() const { return authorEmail_; }
  void SetAuthorEmail(const WideString& value) { authorEmail_ = value; }
  const WideString& Abbreviation() const { return abbreviation_; }
  void SetAbbreviation(const WideString& value) { abbreviation_ = value; }
  // The language file's name without extension.
  const WideString& LanguageFileName() const { return languageFileName_; }
  void SetLanguageFileName(const WideString& value) { languageFileName_ = value; }
  // The language's subfolder when languages live in folders.
  const WideString& LanguageDirName() const { return languageDirName_; }
  void SetLanguageDirName(const WideString& value) { languageDirName_ = value; }
  // 0 for none. Another value must be a supported locale
  // (ELanguageStorageError); it names the item, its abbreviation and
  // folder, and its file when the item has none yet.
  Cardinal LanguageID() const { return languageID_; }
  void SetLanguageID(Cardinal value);
  TFont* DefaultFont() const { return defaultFont_; }
  void SetDefaultFont(TFont* value) { defaultFont_->Assign(value); }

  TNotifyEvent OnChange;

 protected:
  // Runs after the identifier changed.
  virtual void Change();

 private:
  WideString languageName_;
  WideString author_;
  WideString authorEmail_;
  WideString abbreviation_;
  WideString languageFileName_;
  WideString languageDirName_;
  Cardinal languageID_ = 0;
  TFont* defaultFont_ = nullptr;
};

// The languages of a storage; a language's position is its index.
class TLxLanguageCollection : public TOwnedCollection {
  DECLARE_CLASS(TLxLanguageCollection, TOwnedCollection)
 public:
  void Create(TPersistent* owner);
  TLxLanguageItem* Add() { return static_cast<TLxLanguageItem*>(TOwnedCollection::Add()); }
  TLxLanguageItem* Items(int index) const { return static_cast<TLxLanguageItem*>(TOwnedCollection::Items(index)); }
};
