// The language manager: selecting an interface language in its storage
// re-translates every open form of the process, property by property, by
// keys of the form class, component names and property names. Every form
// carries a TLxLangManager beside its storage and a TLxLangTranslator.
#pragma once

#include "Forms.h"
#include "LxLangStorage.h"

DECLARE_ENUM(TLxAutoTransOption, atApplication, atForms, atDataModules)
using TLxAutoTransOptions = TSet<TLxAutoTransOption>;
DECLARE_ENUM(TLxTranslationMode, tmByComponents, tmByStrings)

using TLxTranslateObjectPropertyEvent = TEvent<TObject*, const AnsiString&, bool&>;
using TLxTranslateObjectEvent = TEvent<TObject*, bool&>;

// A component whose Tag is this keeps its texts, and so does all it owns.
constexpr int kLxUntranslatedTag = 2001;

// The storage link, the language index and the process-wide list of
// managers.
class TLxBaseLangManager : public TLxComponent {
  DECLARE_CLASS(TLxBaseLangManager, TLxComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // -1 until the first assignment.
  Integer CurrentLanguageIndex() const { return currentIndex_; }
  // Stores the index and, when it names a language of the storage,
  // selects it there.
  virtual void SetCurrentLanguageIndex(Integer index);
  TLxCustomLangStorage* LanguageStorage() const { return storage_; }
  void SetLanguageStorage(TLxCustomLangStorage* storage);
  // The storage's text for the key at this manager's index; empty when
  // there is none.
  WideString GetTranslatedString(const WideString& key);
  // Selects the first language with the identifier (0: the system's
  // default language).
  void SelectLanguageByID(Cardinal id);

  TNotifyEvent OnStorageChanged;
  TNotifyEvent OnLanguageChanged;

 protected:
  virtual void DoStorageChanged();
  virtual void DoLanguageChanged();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TLxCustomLangStorage* storage_ = nullptr;
  Integer currentIndex_ = -1;
};

using TLxVisitedList = std::vector<TObject*>;
class TListItem;
class TTreeNode;

// The translation of forms: by their components' published properties,
// or by the storage's entries read as property paths.
class TLxCustomLangManager : public TLxBaseLangManager {
  DECLARE_CLASS(TLxCustomLangManager, TLxBaseLangManager)
 public:
  // Assigning the current index does nothing at all; any other index
  // is selected and, with AutoTranslate, every open form is translated.
  void SetCurrentLanguageIndex(Integer index) override;
  void TranslateForm(TCustomForm* form);
  // Translates the component and what it owns; an empty prefix is the
  // component's default (a form's class name, its owner form's class
  // name, ...).
  void TranslateComponent(TComponent* component, const AnsiString& prefix);

  // Methods called after each language change, in the order added.
  void AddLanguageChangeListener(TNotifyEvent listener);
  void RemoveLanguageChangeListener(TNotifyEvent listener);

  bool AutoTranslate() const { return autoTranslate_; }
  void SetAutoTranslate(bool value) { autoTranslate_ = value; }
  // Tree nodes and list items are translated too, by their positions:
  // "TreeNode" + absolute index with its text, "ListItem" + index with
  // its caption and sub-items.
  bool TranslateTreeNode() const { return translateTreeNode_; }
  void SetTranslateTreeNode(bool value) { translateTreeNode_ = value; }
  bool TranslateListItem() const { return translateListItem_; }
  void SetTranslateListItem(bool value) { translateListItem_ = value; }
  // Forms take the language's default font.
  bool UseDefaultFont() const { return useDefaultFont_; }
  void SetUseDefaultFont(bool value) { useDefaultFont_ = value; }
  // Fonts other than a control's own are translated too ("!" + property).
  bool TranslateOtherFont() const { return translateOtherFont_; }
  void SetTranslateOtherFont(bool value) { translateOtherFont_ = value; }
  TLxAutoTransOptions AutoTransOptions() const { return autoTransOptions_; }
  void SetAutoTransOptions(TLxAutoTransOptions value) { autoTransOptions_ = value; }
  TLxTranslationMode TranslationMode() const { return translationMode_; }
  void SetTranslationMode(TLxTranslationMode value) { translationMode_ = value; }
  // A caption or hint equal to the linked action's is left to the action.
  bool IgnoreAction() const { return ignoreAction_; }
  void SetIgnoreAction(bool value) { ignoreAction_ = value; }

  TLxTranslateObjectPropertyEvent OnTranslateObjectProperty;
  TLxTranslateObjectEvent OnTranslateObject;

 protected:
  void DoLanguageChanged() override;
  virtual void TranslateComponentTree(TComponent* component, TLxVisitedList& visited, const AnsiString& prefix);
  virtual void TranslateObjectProperties(TObject* object, TLxVisitedList& visited, const AnsiString& prefix);
  virtual bool DoTranslateObject(TObject* object);
  virtual bool DoTranslateObjectProperty(TObject* object, const AnsiString& propName);

 private:
  void TranslatePublishedProperties(TObject* object, TLxVisitedList& visited, const AnsiString& prefix);
  void TranslateClassProperty(TObject* object, const TPropInfo* prop, TLxVisitedList& visited,
                              const AnsiString& prefix);
  void TranslateFont(TComponent* owner, TFont* font, const AnsiString& keyName, TFont* base, const AnsiString& prefix);
  void TranslateListItemTexts(TListItem* item, const AnsiString& prefix);
  void TranslateTreeNodeText(TTreeNode* node, const AnsiString& prefix);
  // The stored text of a key; empty when there is none.
  WideString TranslatedText(const AnsiString& key) { return GetTranslatedString(AnsiStringToWide(key)); }
  // The string mode: one stored entry applied to its targets.
  void ApplyStringEntry(const WideString& key, const WideString& text);
  void ApplyStringEntries(const WideString& prefix);

  std::vector<TNotifyEvent> listeners_;
  bool autoTranslate_ = true;
  bool translateTreeNode_ = false;
  bool translateListItem_ = false;
  bool useDefaultFont_ = true;
  bool translateOtherFont_ = true;
  TLxAutoTransOptions autoTransOptions_{atApplication, atForms, atDataModules};
  TLxTranslationMode translationMode_ = tmByComponents;
  bool ignoreAction_ = true;
};

// The manager every form carries as LxLangManager1.
class TLxLangManager : public TLxCustomLangManager {
  DECLARE_CLASS(TLxLangManager, TLxCustomLangManager)
 public:
  TLxComponentInfo GetComponentInfo() const override;
};

class TLxCustomLangTranslator : public TLxComponent {
  DECLARE_CLASS(TLxCustomLangTranslator, TLxComponent)
};

// The third component of the trio every form carries; nothing calls it.
class TLxLangTranslator : public TLxCustomLangTranslator {
  DECLARE_CLASS(TLxLangTranslator, TLxCustomLangTranslator)
 public:
  TLxComponentInfo GetComponentInfo() const override;
};

// The first custom manager of the process, or none.
TLxCustomLangManager* GlobalLanguageManager();
// Shut-down: frees the managers still alive, newest first, and their list.
void FreeLanguageManagers();
