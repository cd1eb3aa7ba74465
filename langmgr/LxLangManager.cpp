/*
 * Translates forms and other components from the texts of a language storage, in one of two modes.
 * In the property mode, TranslateComponent walks the ownership tree and builds a dotted key such
 * as "TMainForm.btnOk.Caption" for each writable string property, font and nested object, then
 * writes back any non-empty translation; visited lists keep a shared object from being walked
 * twice. In the string mode, ApplyStringEntries iterates over the storage's entries and resolves
 * each key as a property path on a matching open form or on Application. Every live manager sits
 * in a module-wide list, which GlobalLanguageManager searches and FreeLanguageManagers empties.
 */
#include "LxLangManager.h"

#include <algorithm>

#include "ComCtrls.h"
#include "LxLangFile.h"
#include "LxUtils.h"
#include "UcClasses.h"

namespace {

// Every manager alive, oldest first; made with the first one.
std::unique_ptr<std::vector<TLxBaseLangManager*>> managers;

// Example: Join("TMainForm", "btnOk") is "TMainForm.btnOk", and an empty prefix gives the part
// alone, with no leading dot.
AnsiString Join(const AnsiString& prefix, const AnsiString& part) {
  return prefix.empty() ? part : prefix + "." + part;
}

bool Contains(const TLxVisitedList& visited, const TObject* object) {
  return std::find(visited.begin(), visited.end(), object) != visited.end();
}

// Forms are the roots of the walk: their keys start with the class name.
bool IsRoot(const TObject* object) { return Is<TCustomForm>(object); }

// Builds the prefix from the chain of owners up to the first form, without the component's own
// name. Example: c owned by frame fr, which is owned by form TMainForm, gives "TMainForm.fr". A
// component with no owner gives the empty prefix.
AnsiString DefaultPrefix(const TComponent* component) {
  if (IsRoot(component)) return component->ClassName();
  const TComponent* owner = component->Owner();
  if (!owner) return {};
  if (IsRoot(owner)) return owner->ClassName();
  return Join(DefaultPrefix(owner), owner->Name());
}

// A character property reads as a one-character string, so it can be compared with the action's
// text.
WideString StringPropText(const TObject* object, const TPropInfo* prop) {
  if (prop->Kind() == TTypeKind::tkWChar) return WideString(1, static_cast<WideChar>(GetOrdProp(object, prop)));
  return GetWideStrProp(object, prop);
}

// Reads a string property by name; a missing property, or one of any other kind, reads as empty.
WideString StringPropOf(const TObject* object, const char* name) {
  const TPropInfo* prop = GetPropInfo(object, name);
  return prop && (prop->Kind() == TTypeKind::tkLString || prop->Kind() == TTypeKind::tkWString)
             ? GetWideStrProp(object, prop)
             : WideString();
}

// The object a dotted path of class-typed properties leads to.
TObject* ObjectAtPath(TObject* object, const std::vector<AnsiString>& segments, std::size_t count) {
  // Follows only the first count segments, and a null object or a missing or non-class property
  // yields null. With count 0 the object itself comes back.
  for (std::size_t i = 0; object && i < count; ++i) {
    const TPropInfo* prop = GetPropInfo(object, segments[i]);
    object = prop && prop->Kind() == TTypeKind::tkClass ? GetObjectProp(object, prop) : nullptr;
  }
  return object;
}

// Example: "a.b.c" gives a, b and c; a path without dots gives itself; an empty path gives one
// empty segment.
std::vector<AnsiString> SplitPath(const AnsiString& path) {
  std::vector<AnsiString> segments;
  std::size_t start = 0;
  for (std::size_t dot; (dot = path.find('.', start)) != AnsiString::npos; start = dot + 1)
    segments.push_back(path.substr(start, dot - start));
  segments.push_back(path.substr(start));
  return segments;
}

// Joins the segments from index from up to, but not including, to; equal bounds give the empty
// path.
AnsiString JoinSegments(const std::vector<AnsiString>& segments, std::size_t from, std::size_t to) {
  AnsiString path;
  for (std::size_t i = from; i < to; ++i) path = i == from ? segments[i] : path + "." + segments[i];
  return path;
}

// Only empty text and the no-value alternative count as empty, so a number such as 0 counts as a
// value.
bool IsEmptyValue(const TValue& value) {
  if (const auto* text = std::get_if<AnsiString>(&value)) return text->empty();
  if (const auto* text = std::get_if<WideString>(&value)) return text->empty();
  return std::holds_alternative<std::monostate>(value);
}

// What a path segment "Item" + n, "ListItem" + n or "TreeNode" + n names
// in the object before it: the collection's item, the list view's item
// or the tree view's node n (by absolute index); none otherwise.
TObject* ElementAt(TObject* container, const AnsiString& segment) {
  // A segment without a usable trailing number names nothing, and neither does an index past the
  // container's count.
  const auto [name, n] = SplitTrailingNumber(segment);
  if (n < 0) return nullptr;
  if (auto* collection = Cast<TCollection>(container); collection && SameText(name, "Item"))
    return n < collection->Count() ? collection->Items(n) : nullptr;
  if (auto* listView = Cast<TCustomListView>(container); listView && SameText(name, "ListItem"))
    return n < listView->Items()->Count() ? listView->Items()->Item(n) : nullptr;
  if (auto* treeView = Cast<TCustomTreeView>(container); treeView && SameText(name, "TreeNode"))
    return n < treeView->Items()->Count() ? treeView->Items()->Item(n) : nullptr;
  return nullptr;
}

// A list item's caption and a tree node's text are no published
// properties: they take the text directly, in the system code page.
void WriteElementPath(TObject* element, const AnsiString& path, const WideString& text) {
  // Example: path "Caption" on a list item, or "Text" on a tree node, is written directly; any
  // other path goes through the property writer.
  if (auto* item = Cast<TListItem>(element); item && SameText(path, "Caption"))
    return item->SetCaption(WideStringToAnsi(text));
  if (auto* node = Cast<TTreeNode>(element); node && SameText(path, "Text"))
    return node->SetText(WideStringToAnsi(text));
  TrySetPropValueByPath(element, path, text, nullptr);
}

// Writes a property path of the string mode. When the path reads as
// empty it may lead through an element by position
// ("Columns.Item2.Caption", "lvFiles.ListItem0.Caption"): the first such
// segment that names one, from the left, takes the rest of the path.
void WriteStringPath(TObject* object, const AnsiString& path, const WideString& text, TComponent* owner) {
  // Emptiness is taken before the write, because the write itself may fill the value.
  const bool empty = IsEmptyValue(GetPropValueByPath(object, path, true));
  TrySetPropValueByPath(object, path, text, owner);
  if (!empty) return;
  const std::vector<AnsiString> segments = SplitPath(path);
  // Trace for "Columns.Item2.Caption": at i = 1, ObjectAtPath gives the Columns object, segment
  // Item2 names its item 2, and that item gets "Caption". The last segment is never tried as an
  // element.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (TObject* element = ElementAt(ObjectAtPath(object, segments, i), segments[i]))
      return WriteElementPath(element, JoinSegments(segments, i + 1, segments.size()), text);
  }
}

// Keeps a form's window from repainting while it is translated. A form
// without a window yet has nothing to repaint and is not given one here.
class TWindowUpdateLock {
 public:
  // The lock is taken only when the form already has a window, and the flag records whether the
  // system granted it. The destructor therefore releases only a lock this object holds.
  explicit TWindowUpdateLock(TWinControl* control)
      : locked_(control->HandleAllocated() && LockWindowUpdate(control->WindowHandle())) {}
  ~TWindowUpdateLock() {
    if (locked_) LockWindowUpdate(nullptr);
  }
  // Copying is forbidden, so the lock is released at most once.
  TWindowUpdateLock(const TWindowUpdateLock&) = delete;
  TWindowUpdateLock& operator=(const TWindowUpdateLock&) = delete;

 private:
  bool locked_;
};

}  // namespace

// ---- TLxBaseLangManager ----

IMPLEMENT_CLASS(TLxBaseLangManager)

void TLxBaseLangManager::Create(TComponent* owner) {
  // The base is created first, then the manager joins the module-wide list, which the first
  // manager creates.
  TLxComponent::Create(owner);
  if (!managers) managers = std::make_unique<std::vector<TLxBaseLangManager*>>();
  managers->push_back(this);
}

void TLxBaseLangManager::Destroy() {
  // The manager leaves the list before the base is destroyed, and the list itself remains until
  // FreeLanguageManagers.
  if (managers) managers->erase(std::remove(managers->begin(), managers->end(), this), managers->end());
  TLxComponent::Destroy();
}

void TLxBaseLangManager::SetCurrentLanguageIndex(Integer index) {
  // The index is stored even when no storage holds it, so a later SetLanguageStorage can select
  // it. Only a valid index selects a language and fires the event.
  currentIndex_ = index;
  if (!storage_ || index < 0 || index >= storage_->LanguageCount()) return;
  storage_->SelectLanguage(index);
  DoLanguageChanged();
}

void TLxBaseLangManager::SetLanguageStorage(TLxCustomLangStorage* storage) {
  // Setting the same storage again does nothing, and does not fire the change event either.
  if (storage == storage_) return;
  // The old storage stops notifying this manager. The new one will notify it when freed, and
  // Notification then clears the pointer.
  if (storage_) storage_->RemoveFreeNotification(this);
  storage_ = storage;
  if (storage_) {
    // An index already set on the manager wins over the storage's own choice; -1 means none has
    // been set.
    if (currentIndex_ != -1 && currentIndex_ != storage_->CurrentLanguageIndex())
      storage_->SelectLanguage(currentIndex_);
    storage_->FreeNotification(this);
    // The storage's current language is then matched by its ID, which can fire OnLanguageChanged
    // before OnStorageChanged.
    if (const TLxLanguageItem* language = storage_->CurrentLanguage()) SelectLanguageByID(language->LanguageID());
  }
  DoStorageChanged();
}

WideString TLxBaseLangManager::GetTranslatedString(const WideString& key) {
  if (!storage_) return {};
  // Another manager linked to the same storage may have switched it, so it is put back on this
  // manager's language before each read.
  if (storage_->CurrentLanguageIndex() != currentIndex_) storage_->SelectLanguage(currentIndex_);
  WideString text;
  storage_->GetString(key, text);
  return text;
}

void TLxBaseLangManager::SelectLanguageByID(Cardinal id) {
  // ID 0 stands for the system default language.
  if (id == 0) id = GetSystemDefaultLangID();
  if (!storage_) return;
  // The first language with a matching ID is chosen, and no match leaves the selection unchanged.
  for (Integer i = 0; i < storage_->LanguageCount(); ++i) {
    if (storage_->Languages()->Items(i)->LanguageID() != id) continue;
    SetCurrentLanguageIndex(i);
    return;
  }
}

void TLxBaseLangManager::DoStorageChanged() {
  if (OnStorageChanged) OnStorageChanged(this);
}

void TLxBaseLangManager::DoLanguageChanged() {
  if (OnLanguageChanged) OnLanguageChanged(this);
}

void TLxBaseLangManager::Notification(TComponent* component, TOperation operation) {
  TLxComponent::Notification(component, operation);
  // Clears the pointer when the linked storage is freed, so later calls find no storage.
  if (operation == opRemove && component == storage_) storage_ = nullptr;
}

TLxCustomLangManager* GlobalLanguageManager() {
  // Returns the first manager of the custom kind in creation order, or null when none is alive.
  if (!managers) return nullptr;
  for (TLxBaseLangManager* manager : *managers)
    if (auto* custom = Cast<TLxCustomLangManager>(manager)) return custom;
  return nullptr;
}

// Managers are freed newest first, and the list is dropped afterwards, so a manager created later
// starts a new list.
void FreeLanguageManagers() {
  if (!managers) return;
  // Each manager leaves the list as it goes.
  while (!managers->empty()) Free(managers->back());
  managers.reset();
}

// ---- TLxCustomLangManager ----

IMPLEMENT_CLASS(TLxCustomLangManager)

void TLxCustomLangManager::AddLanguageChangeListener(TNotifyEvent listener) { listeners_.push_back(listener); }

void TLxCustomLangManager::RemoveLanguageChangeListener(TNotifyEvent listener) {
  // Removes every copy of the listener, so a listener added twice goes with a single call.
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void TLxCustomLangManager::DoLanguageChanged() {
  TLxBaseLangManager::DoLanguageChanged();
  // Listeners are called from a copy, so a listener that adds or removes listeners does not
  // disturb the loop.
  for (const TNotifyEvent& listener : std::vector<TNotifyEvent>(listeners_)) listener(this);
}

void TLxCustomLangManager::SetCurrentLanguageIndex(Integer index) {
  // Setting the current index again neither reselects the language nor retranslates.
  if (index == CurrentLanguageIndex()) return;
  TLxBaseLangManager::SetCurrentLanguageIndex(index);
  if (!autoTranslate_ || !LanguageStorage()) return;
  // The string mode applies the storage's entries once for all forms instead of walking each form.
  if (translationMode_ == tmByStrings) return ApplyStringEntries(WideString());
  // The class library has no data modules.
  if (autoTransOptions_.Contains(atForms))
    for (int i = 0; i < Screen->CustomFormCount(); ++i) TranslateForm(Screen->CustomForms(i));
  // Application is walked after the forms, and the tree walk passes over the forms Application
  // owns.
  if (autoTransOptions_.Contains(atApplication)) TranslateComponent(Application, AnsiString());
}

void TLxCustomLangManager::TranslateForm(TCustomForm* form) {
  // The lock lasts until the method returns, so repainting waits until the font and all texts are
  // set.
  const TWindowUpdateLock lock(form);
  const TLxCustomLangStorage* storage = LanguageStorage();
  // The default font is copied only when a language is loaded and current, and then only its name,
  // size and charset; the form's other font attributes stay.
  if (useDefaultFont_ && storage && storage->LanguageLoaded() && storage->CurrentLanguage()) {
    const TFont* font = storage->DefaultFont();
    form->Font()->SetName(font->Name());
    form->Font()->SetSize(font->Size());
    form->Font()->SetCharset(font->Charset());
  }
  // A form always starts from its class name, whatever owns it.
  TranslateComponent(form, form->ClassName());
}

void TLxCustomLangManager::TranslateComponent(TComponent* component, const AnsiString& prefix) {
  // Tag kLxUntranslatedTag marks a component to skip, together with everything it owns.
  if (!component || component->Tag() == kLxUntranslatedTag) return;
  // Example: an empty prefix for a button owned by form TMainForm gives "TMainForm".
  const AnsiString effective = prefix.empty() ? DefaultPrefix(component) : prefix;
  if (translationMode_ == tmByStrings)
    return ApplyStringEntries(AnsiStringToWide(effective.substr(0, effective.find('.'))));
  TLxVisitedList visited{component};
  // A component that owns nothing has just its properties translated, without the
  // OnTranslateObject check that the tree walk makes.
  if (component->ComponentCount() == 0) TranslateObjectProperties(component, visited, effective);
  else TranslateComponentTree(component, visited, effective);
}

void TLxCustomLangManager::TranslateComponentTree(TComponent* component, TLxVisitedList& visited,
                                                  const AnsiString& prefix) {
  if (!component || component->Tag() == kLxUntranslatedTag) return;
  // The handler can veto this component's own properties, but its owned components are still
  // walked.
  if (DoTranslateObject(component)) {
    // Its properties get a fresh visited list holding only the component itself, so objects
    // reached through them are not hidden from the tree walk.
    TLxVisitedList own{component};
    TranslateObjectProperties(component, own, prefix);
  }
  // A form adds no name, so the keys of its components start with the class name alone.
  const AnsiString ownedPrefix = IsRoot(component) ? prefix : Join(prefix, component->Name());
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* owned = component->Components(i);
    // Forms owned by Application are skipped here, because forms are translated on their own.
    if ((component == Application && IsRoot(owned)) || owned->Tag() == kLxUntranslatedTag || Contains(visited, owned))
      continue;
    // The component is marked before the descent, so meeting it again deeper down skips it.
    visited.push_back(owned);
    TranslateComponentTree(owned, visited, ownedPrefix);
  }
}

void TLxCustomLangManager::TranslateObjectProperties(TObject* object, TLxVisitedList& visited,
                                                     const AnsiString& prefix) {
  // A storage is never translated, so its own texts stay as loaded.
  if (!object || !LanguageStorage() || Is<TLxCustomLangStorage>(object)) return;
  // An unnamed component has no key, so it is left alone.
  if (const auto* component = Cast<TComponent>(object); component && component->Name().empty()) return;
  if (auto* strings = Cast<TStrings>(object)) {
    // The whole list at once, through its 8-bit text; the 8-bit view of a
    // wide list hands the text to that list whole, so that characters
    // outside the system code page survive.
    if (!DoTranslateObjectProperty(object, "Text")) return;
    // Example: the Lines of memo memo on form TMainForm are read from "TMainForm.memo.Lines.Text";
    // an empty translation leaves the list unchanged.
    const WideString text = TranslatedText(Join(prefix, "Text"));
    if (text.empty()) return;
    if (auto* view = Cast<TAnsiStringsForWideStringsAdapter>(strings)) view->WideStrings()->SetText(text);
    else strings->SetText(WideStringToAnsi(text));
    return;
  }
  // List items and tree nodes have their texts set directly and are walked no further.
  if (auto* item = Cast<TListItem>(object)) return TranslateListItemTexts(item, prefix);
  if (auto* node = Cast<TTreeNode>(object)) return TranslateTreeNodeText(node, prefix);
  // Elements by position, each walked once.
  const auto walkElement = [&](TObject* element, const AnsiString& elementPrefix) {
    if (Contains(visited, element)) return;
    visited.push_back(element);
    TranslateObjectProperties(element, visited, elementPrefix);
  };
  // Items are keyed by position, so item 2 of a collection under prefix P reads "P.Item2".
  if (auto* collection = Cast<TCollection>(object)) {
    for (int i = 0; i < collection->Count(); ++i)
      walkElement(collection->Items(i), Join(prefix, "Item" + IntToStr(i)));
  }
  // List-view items are walked only when TranslateListItem is set, and their keys add the view's
  // name, as in "P.lv.ListItem0".
  if (auto* listView = Cast<TCustomListView>(object); listView && translateListItem_) {
    const AnsiString itemPrefix = Join(prefix, listView->Name() + ".ListItem");
    for (int i = 0; i < listView->Items()->Count(); ++i)
      walkElement(listView->Items()->Item(i), itemPrefix + IntToStr(i));
  }
  // Tree nodes follow the same rule under TranslateTreeNode, with keys such as "P.tv.TreeNode3".
  if (auto* treeView = Cast<TCustomTreeView>(object); treeView && translateTreeNode_) {
    const AnsiString nodePrefix = Join(prefix, treeView->Name() + ".TreeNode");
    for (int i = 0; i < treeView->Items()->Count(); ++i)
      walkElement(treeView->Items()->Item(i), nodePrefix + IntToStr(i));
  }
  // A container's own published properties come after its elements.
  TranslatePublishedProperties(object, visited, prefix);
}

void TLxCustomLangManager::TranslateListItemTexts(TListItem* item, const AnsiString& prefix) {
  // The handler can veto only the caption; sub-items are always looked up.
  if (DoTranslateObjectProperty(item, "Caption")) {
    const WideString caption = TranslatedText(Join(prefix, "Caption"));
    if (!caption.empty()) item->SetCaption(WideStringToAnsi(caption));
  }
  const WideString subItems = TranslatedText(Join(prefix, "SubItems.Text"));
  // The sub-item texts are set as a whole, in the system code page.
  if (!subItems.empty()) item->SubItems()->SetText(WideStringToAnsi(subItems));
}

void TLxCustomLangManager::TranslateTreeNodeText(TTreeNode* node, const AnsiString& prefix) {
  if (!DoTranslateObjectProperty(node, "Text")) return;
  const WideString text = TranslatedText(Join(prefix, "Text"));
  if (!text.empty()) node->SetText(WideStringToAnsi(text));
}

void TLxCustomLangManager::TranslatePublishedProperties(TObject* object, TLxVisitedList& visited,
                                                        const AnsiString& prefix) {
  const auto* component = Cast<TComponent>(object);
  // A form keys its properties by its class name rather than by the prefix.
  const bool root = IsRoot(object);
  // Texts the linked action gives the object are the action's to change.
  TObject* action = nullptr;
  // With IgnoreAction set, an Action is kept for the comparison below only when it descends from
  // TCustomAction.
  if (ignoreAction_) {
    const TPropInfo* prop = GetPropInfo(object, "Action");
    if (prop && prop->Kind() == TTypeKind::tkClass) action = GetObjectProp(object, prop);
    if (!ClassNameInAncestry(action, "TCustomAction")) action = nullptr;
  }
  for (const TPropInfo* prop : GetPropList(object)) {
    const AnsiString& name = PropertyNameOf(prop);
    // Name is never translated, and neither is the fixed About text of the kit's components.
    if ((component && SameText(name, "Name")) || (Is<TLxComponent>(object) && SameText(name, "About"))) continue;
    switch (prop->Kind()) {
      case TTypeKind::tkLString:
      case TTypeKind::tkWString:
      case TTypeKind::tkWChar: {
        // A Caption or Hint is left to the action only while it still equals the action's text; a
        // text that differs is translated like any other.
        if (action && (SameText(name, "Caption") || SameText(name, "Hint")) &&
            StringPropText(object, prop) == StringPropOf(action, name.c_str()))
          continue;
        // Properties without a setter are skipped, and so are properties the handler vetoes.
        if (!prop->Set || !DoTranslateObjectProperty(object, name)) continue;
        // Example under prefix "TMainForm": the form gives "TMainForm.Caption", button btnOk gives
        // "TMainForm.btnOk.Caption", and a non-component with prefix P gives "P.Caption".
        const AnsiString key = root        ? Join(object->ClassName(), name)
                               : component ? Join(prefix, component->Name() + "." + name)
                                           : Join(prefix, name);
        const WideString text = TranslatedText(key);
        if (text.empty()) continue;
        // A character property takes only the first character of the translation.
        if (prop->Kind() == TTypeKind::tkWChar) SetOrdProp(object, prop, text[0]);
        else SetWideStrProp(object, prop, text);
        break;
      }
      case TTypeKind::tkClass: TranslateClassProperty(object, prop, visited, prefix); break;
      default: break;
    }
  }
}

void TLxCustomLangManager::TranslateClassProperty(TObject* object, const TPropInfo* prop, TLxVisitedList& visited,
                                                  const AnsiString& prefix) {
  TObject* held = GetObjectProp(object, prop);
  if (!held) return;
  // The held object is marked visited even when the handler vetoes it below, so any later path to
  // it skips it too.
  const bool seen = Contains(visited, held);
  if (!seen) visited.push_back(held);
  if (!DoTranslateObjectProperty(object, prop->Name)) return;
  auto* component = Cast<TComponent>(object);
  if (seen) return;
  // An object held by a non-component nests under the property name, as in "P.Font".
  if (!component) return TranslateObjectProperties(held, visited, Join(prefix, prop->Name));

  auto* font = Cast<TFont>(held);
  auto* control = Cast<TControl>(object);
  // A control's font key is "!Font", as in "TMainForm.btnOk.!Font". It is skipped while the
  // control uses its parent's font, and otherwise gets the parent's font, or null without a
  // parent, as its base.
  if (font && control && SameText(prop->Name, "Font")) {
    if (UsesParentFont(control)) return;
    return TranslateFont(component, font, "!Font", control->Parent() ? control->Parent()->Font() : nullptr, prefix);
  }
  // Other font properties are translated only with TranslateOtherFont set, under "!" plus the
  // property name.
  if (font && translateOtherFont_)
    return TranslateFont(component, font, "!" + prop->Name, ParentFontOf(component), prefix);
  // Owned components are reached through their owner.
  auto* heldComponent = Cast<TComponent>(held);
  // A held component that has an owner is left to its owner's walk, so it is translated under one
  // key only.
  if (heldComponent && heldComponent->Owner()) return;
  // A form's object properties are keyed by its class name, as in "TMainForm.HorzScrollBar".
  if (IsRoot(object)) return TranslateObjectProperties(held, visited, Join(object->ClassName(), prop->Name));
  // The Pages property of these notebook classes is not walked.
  if (SameText(prop->Name, "Pages") && (ClassNameInAncestry(object, "TNotebook") ||
                                        ClassNameInAncestry(object, "TTabbedNotebook") ||
                                        ClassNameInAncestry(object, "TJvWizard")))
    return;
  // Example: property Items of list box lb under "TMainForm" nests as "TMainForm.lb.Items".
  const AnsiString nested = Join(Join(prefix, component->Name()), prop->Name);
  // An unowned held component is walked as a tree, together with the components it owns.
  if (heldComponent) TranslateComponentTree(heldComponent, visited, nested);
  else TranslateObjectProperties(held, visited, nested);
}

void TLxCustomLangManager::TranslateFont(TComponent* owner, TFont* font, const AnsiString& keyName, TFont* base,
                                         const AnsiString& prefix) {
  // The key uses the owner's name unless the owner is a form; an empty translation leaves the font
  // unchanged.
  const WideString text = TranslatedText(Join(prefix, IsRoot(owner) ? keyName : owner->Name() + "." + keyName));
  if (!text.empty()) StringToFontEx(text, font, base);
}

bool TLxCustomLangManager::DoTranslateObject(TObject* object) {
  // The default is true, so without a handler everything is translated.
  bool translate = true;
  if (OnTranslateObject) OnTranslateObject(object, translate);
  return translate;
}

bool TLxCustomLangManager::DoTranslateObjectProperty(TObject* object, const AnsiString& propName) {
  bool translate = true;
  if (OnTranslateObjectProperty) OnTranslateObjectProperty(object, propName, translate);
  return translate;
}

// ---- the string mode ----

void TLxCustomLangManager::ApplyStringEntries(const WideString& prefix) {
  // A storage that gives no iterator leaves the forms unchanged.
  const TLanguageStringIteratorPtr iterator = LanguageStorage()->CreateIterator();
  if (!iterator) return;
  iterator->StartIteration(prefix);
  while (!iterator->IsAtEnd()) {
    WideString key, value;
    iterator->CurrentPair(key, value);
    // Stored values carry "<BR>" for line breaks, and these are expanded before writing.
    ApplyStringEntry(key, ExpandLineBreaks(value));
    iterator->Next();
  }
  iterator->EndIteration();
}

void TLxCustomLangManager::ApplyStringEntry(const WideString& key, const WideString& text) {
  const AnsiString path = WideStringToAnsi(key);
  // Example: "TMainForm.btnOk.Caption" gives target "TMainForm" and rest "btnOk.Caption"; a key
  // without a dot is ignored.
  const int dot = NthCharPos('.', path, 1);
  if (dot == 0) return;
  const AnsiString target = path.substr(0, static_cast<std::size_t>(dot - 1));
  const AnsiString rest = path.substr(static_cast<std::size_t>(dot));
  if (autoTransOptions_.Contains(atForms)) {
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      // Every open form of that class gets the entry, not only the first one.
      if (!SameText(form->ClassName(), target)) continue;
      // A leading component name addresses that component of the form.
      const auto inner = static_cast<std::size_t>(NthCharPos('.', rest, 1));
      // Example: rest "btnOk.Caption" writes the Caption of component btnOk. When no component has
      // that leading name, as with "Font.Name", the whole rest is a path on the form.
      TComponent* component = inner ? form->FindComponent(rest.substr(0, inner - 1)) : nullptr;
      if (component) WriteStringPath(component, rest.substr(inner), text, form);
      else WriteStringPath(form, rest, text, form);
    }
  }
  // Application entries apply only with the Application option set, and they are written with no
  // owner.
  if (autoTransOptions_.Contains(atApplication) && SameText(target, "Application"))
    WriteStringPath(Application, rest, text, nullptr);
}

// ---- the published components ----

BEGIN_PUBLISHED(TLxLangManager)
  PUBLISH(LanguageStorage, &TLxLangManager::LanguageStorage, &TLxLangManager::SetLanguageStorage)
  PUBLISH(CurrentLanguageIndex, &TLxLangManager::CurrentLanguageIndex, &TLxLangManager::SetCurrentLanguageIndex)
  PUBLISH(AutoTranslate, &TLxLangManager::AutoTranslate, &TLxLangManager::SetAutoTranslate)
  PUBLISH(TranslationMode, &TLxLangManager::TranslationMode, &TLxLangManager::SetTranslationMode)
  PUBLISH(AutoTransOptions, &TLxLangManager::AutoTransOptions, &TLxLangManager::SetAutoTransOptions)
  PUBLISH(TranslateListItem, &TLxLangManager::TranslateListItem, &TLxLangManager::SetTranslateListItem)
  PUBLISH(TranslateTreeNode, &TLxLangManager::TranslateTreeNode, &TLxLangManager::SetTranslateTreeNode)
  PUBLISH(UseDefaultFont, &TLxLangManager::UseDefaultFont, &TLxLangManager::SetUseDefaultFont)
  PUBLISH(TranslateOtherFont, &TLxLangManager::TranslateOtherFont, &TLxLangManager::SetTranslateOtherFont)
  PUBLISH(IgnoreAction, &TLxLangManager::IgnoreAction, &TLxLangManager::SetIgnoreAction)
  PUBLISH(OnStorageChanged, &TLxLangManager::OnStorageChanged, &TLxLangManager::OnStorageChanged)
  PUBLISH(OnLanguageChanged, &TLxLangManager::OnLanguageChanged, &TLxLangManager::OnLanguageChanged)
  PUBLISH(OnTranslateObject, &TLxLangManager::OnTranslateObject, &TLxLangManager::OnTranslateObject)
  PUBLISH(OnTranslateObjectProperty, &TLxLangManager::OnTranslateObjectProperty,
          &TLxLangManager::OnTranslateObjectProperty)
END_PUBLISHED

TLxComponentInfo TLxLangManager::GetComponentInfo() const {
  // Fixed descriptive texts for a design tool.
  return {WIDE("TLxLangManager"), LxAuthorCredit(),
          WIDE("Translates every open form into the language selected in its storage."), kLxAuthorEmail};
}

IMPLEMENT_CLASS(TLxCustomLangTranslator)
IMPLEMENT_CLASS(TLxLangTranslator)

TLxComponentInfo TLxLangTranslator::GetComponentInfo() const {
  return {WIDE("TLxLangTranslator"), LxAuthorCredit(), WIDE("Companion of the language manager on every form."),
          kLxAuthorEmail};
}
