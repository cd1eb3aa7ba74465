// Language storages: the interface languages of a form, the language file
// of the selected one held in a hash map, and lookups of translated texts
// by key. Every form carries a TLxHashLangFileStorage beside its manager.
#pragma once

#include <memory>

#include "LxComponent.h"
#include "LxHashMap.h"
#include "LxLanguages.h"

DECLARE_ENUM(TLxStorageMode, smByFile, smByDirectory)

using TLanguageChangeEvent = TEvent<TObject*, Integer>;
using TLanguageChangingEvent = TEvent<TObject*, Integer, bool&>;

// Walks the entries of a storage in table order.
class ILanguageStringIterator {
 public:
  virtual ~ILanguageStringIterator() = default;
  // Starts at the first entry whose key begins with Prefix (any entry
  // for an empty prefix).
  virtual void StartIteration(const WideString& prefix) = 0;
  virtual void Previous() = 0;
  virtual void Next() = 0;
  virtual void EndIteration() = 0;
  virtual void CurrentPair(WideString& key, WideString& value) const = 0;
  virtual WideString CurrentLine() const = 0;
  virtual bool IsAtEnd() const = 0;
  virtual bool WasEmptyAtStart() const = 0;
};
using TLanguageStringIteratorPtr = std::unique_ptr<ILanguageStringIterator>;

// The languages, the selection with its events, and the default font of
// the selected language.
class TLxCustomLangStorage : public TLxComponent {
  DECLARE_CLASS(TLxCustomLangStorage, TLxComponent)
 public:
  void Create(TComponent* owner) override;
  // A storage made while the first manager has none becomes its storage.
  void AfterConstruction() override;
  void Destroy() override;

  virtual void DoLanguageChanged(Integer index);
  virtual void DoLanguageChanging(Integer index, bool& allowChange);
  // Rebuilds the languages from the language folder.
  virtual void RescanLanguages() = 0;
  // Replaces the entries with none.
  virtual void ClearStrings() = 0;
  // The text of a key, "<BR>" read as a line break; false when missing.
  virtual bool GetString(const WideString& key, WideString& value) = 0;
  // Fills List with the keys (sorted when it is a TUcStringList).
  virtual void ListKeys(TWideStrings* list) = 0;
  virtual void ResetAndSave() = 0;
  // Loads the current language's file; false when it cannot be read.
  virtual bool LoadCurrentFile() = 0;
  virtual void SaveCurrentFile() = 0;
  // Stores a text, line breaks written as "<BR>".
  virtual void SetString(const WideString& key, const WideString& value) = 0;
  // None here.
  virtual TLanguageStringIteratorPtr CreateIterator() { return nullptr; }

  // Loads the language at Index, unless it is current, out of range or
  // refused by OnLanguageChanging.
  void SelectLanguage(Integer index);
  Integer CurrentLanguageIndex() const { return currentIndex_; }
  TLxLanguageItem* CurrentLanguage() const;
  Integer LanguageCount() const { return languages_->Count(); }
  // Applies the language's "!TranslationDefaultFont" to Font, when present.
  void ReadDefaultFont(TFont* font);
  // The selected language's "!LanguageID" as a decimal number; 0 when it
  // is missing or no number.
  Cardinal ReadLanguageID();
  // The system's default GUI font changed by the selected language.
  TFont* DefaultFont() const { return defaultFont_; }
  // A language was loaded at least once.
  bool LanguageLoaded() const { return languageLoaded_; }
  TLxLanguageCollection* Languages() const { return languages_; }
  void SetLanguages(TLxLanguageCollection* value) { languages_->Assign(value); }

  TLanguageChangeEvent OnLanguageChanged;
  TLanguageChangingEvent OnLanguageChanging;

 protected:
  void SetCurrentIndex(Integer index) { currentIndex_ = index; }

 private:
  TFont* defaultFont_ = nullptr;
  bool languageLoaded_ = false;
  TLxLanguageCollection* languages_ = nullptr;
  Integer currentIndex_ = -1;
};

// Language files in a folder: one file per language, or one folder per
// language holding a file of FileName.
class TLxCustomLangFileStorage : public TLxCustomLangStorage {
  DECLARE_CLASS(TLxCustomLangFileStorage, TLxCustomLangStorage)
 public:
  // Empty LanguagePath and FileName become the program's folder and
  // base name.
  void Loaded() override;
  void RescanLanguages() override;
  // Appends the language whose header the file holds: the language is
  // selected and its header entries read through GetString. A language
  // that cannot be selected, or whose "!LanguageID" is 0, no number or
  // no supported locale, is not added; the selection is then none.
  virtual void AddLanguageFromFile(const WideString& fileName);
  // The current language's file relative to the language folder; empty
  // when no language is selected.
  virtual WideString GetCurrentFileName() const;
  virtual WideString GetFileExtension() const { return WIDE(".txt"); }
  // The file's first line begins with "!LanguageID".
  virtual bool IsLanguageFile(const WideString& fileName) = 0;

  // Empty, or a folder with its trailing backslash.
  const WideString& LanguagePath() const { return languagePath_; }
  void SetLanguagePath(const WideString& value);
  bool AutoDetect() const { return autoDetect_; }
  void SetAutoDetect(bool value);
  TLxStorageMode StorageMode() const { return storageMode_; }
  // Acts while the form is read even when unchanged: it scans the folder.
  void SetStorageMode(TLxStorageMode value);
  const WideString& FileName() const { return fileName_; }
  void SetFileName(const WideString& value);

 protected:
  // LanguagePath, or the program's folder when it is empty.
  WideString LanguageFolder() const;

 private:
  void ApplyFileNameDefault();

  WideString languagePath_;
  bool autoDetect_ = true;
  TLxStorageMode storageMode_ = smByFile;
  WideString fileName_;
};

// The selected language's file held in a string-to-string hash map.
class TLxCustomHashLangStorage : public TLxCustomLangFileStorage {
  DECLARE_CLASS(TLxCustomHashLangStorage, TLxCustomLangFileStorage)
 public:
  void ClearStrings() override;
  bool GetString(const WideString& key, WideString& value) override;
  void ListKeys(TWideStrings* list) override;
  void ResetAndSave() override;
  bool LoadCurrentFile() override;
  // Every entry as key=value in the system code page, sorted without
  // regard to case, CR LF after each line ("Unable to create the folder
  // %s" when the folder cannot be made).
  void SaveCurrentFile() override;
  void SetString(const WideString& key, const WideString& value) override;
  TLanguageStringIteratorPtr CreateIterator() override;
  // A file of fewer than five lines, or whose "!LanguageID" is no
  // supported locale, adds nothing.
  void AddLanguageFromFile(const WideString& fileName) override;
  bool IsLanguageFile(const WideString& fileName) override;

  // Table length and growth of the next table; values of 0 or less are
  // ignored.
  Integer ListLength() const { return listLength_; }
  void SetListLength(Integer value);
  Integer IncSize() const { return incSize_; }
  void SetIncSize(Integer value);
  // None before the first load or clear.
  TLxStrToStrHashMap* Table() const { return table_.get(); }

 private:
  void NewTable();

  TOwn<TLxStrToStrHashMap> table_;
  Integer listLength_ = 1024;
  Integer incSize_ = 2;
};

// The storage every form carries as LxHashLangFileStorage1.
class TLxHashLangFileStorage : public TLxCustomHashLangStorage {
  DECLARE_CLASS(TLxHashLangFileStorage, TLxCustomHashLangStorage)
 public:
  TLxComponentInfo GetComponentInfo() const override;
};

// Walks a hash storage's entries whose keys begin with a prefix. The
// storage must outlive the iterator.
class TLxHashStringIterator : public ILanguageStringIterator {
 public:
  explicit TLxHashStringIterator(TLxCustomHashLangStorage* storage) : storage_(storage) {}
  void StartIteration(const WideString& prefix) override;
  // "Previous operation NOT supported."
  void Previous() override;
  void Next() override;
  void EndIteration() override;
  void CurrentPair(WideString& key, WideString& value) const override;
  WideString CurrentLine() const override { return key_ + WIDE("=") + value_; }
  bool IsAtEnd() const override { return atEnd_; }
  bool WasEmptyAtStart() const override { return emptyAtStart_; }

 private:
  void Step(TLxStrToStrHashMap& table);

  TLxCustomHashLangStorage* storage_;
  bool atEnd_ = false;
  bool emptyAtStart_ = false;
  WideString prefix_;
  WideString key_;
  WideString value_;
};
