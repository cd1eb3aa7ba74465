// System-wide hotkeys for a hidden window of their own, reported through
// an event, and the conversion between hotkey values and their text.
//
// A hotkey value holds the virtual key in bits 0-7 and the modifiers as
// 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt and 0x10000 Win. Its text is the
// modifier names and the key name joined by "+", e.g. "Ctrl+Shift+K".
#pragma once

#include <vector>

#include "Classes.h"

// HotKey: the hotkey value; Index: its identifier (a global atom).
using TOnHotKeyPressed = TEvent<Cardinal, Word>;

struct THotKeyEntry {
  Cardinal HotKey = 0;
  Word Index = 0;
};

class THotKeyManager : public TComponent {
  DECLARE_CLASS(THotKeyManager, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // Registers the hotkey for this manager's window; its atom, or 0 when
  // the system refuses it (taken by anyone, this manager included).
  Word RegisterHotKeyValue(Cardinal hotKey);
  // Unregisters the hotkey that RegisterHotKeyValue answered with Index
  // and forgets it; false when the system refused or it is not ours.
  bool UnregisterEntry(Word index);
  // Unregisters every hotkey, newest first.
  void UnregisterAll();

  const TOnHotKeyPressed& OnHotKeyPressed() const { return onHotKeyPressed_; }
  void SetOnHotKeyPressed(const TOnHotKeyPressed& e) { onHotKeyPressed_ = e; }

 protected:
  virtual void HotKeyWindowProc(TMessage& message);
  bool IsHotKeyRegistered(Cardinal hotKey) const;

 private:
  HWND hotKeyWindow_ = nullptr;
  std::vector<THotKeyEntry> hotKeyList_;
  TOnHotKeyPressed onHotKeyPressed_;
};

// ---- hotkey values ----

struct THotKeyParts {
  Cardinal Modifiers = 0;  // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
  Word Key = 0;            // virtual key
};

Cardinal MakeHotKey(Cardinal modifiers, Word key);
THotKeyParts SplitHotKey(Cardinal hotKey);

// ---- text of hotkey values ----
// Localized texts use the names of the user's keyboard; the others the
// names of the US English layout.

AnsiString HotKeyDisplayText(Cardinal hotKey, bool localized);
// The hotkey a text names; 0 when it names an unknown modifier or key.
Cardinal ParseHotKeyText(const AnsiString& text, bool localized);

AnsiString ModifierText(Cardinal hotKey, bool localized);  // each name followed by "+"
AnsiString KeyNameText(Word key, bool localized);
bool IsMediaKey(Word key);           // 166 to 183
AnsiString MediaKeyName(Word key);   // English name of a media key
// MOD_* flags of every piece but the last; 0 when one is no modifier.
Cardinal ParseModifiers(const std::vector<AnsiString>& pieces);
// The virtual key the last piece names; 0 for none.
Word ParseKeyToken(const std::vector<AnsiString>& pieces, bool localized);
Word FindKeyByName(const AnsiString& name, bool localized);
bool IsAllCapitals(const AnsiString& s);  // A to Z only; true when empty

// ---- unit start-up and shut-down ----
// Start-up: registers the component class for form reading, takes the
// modifier names of the user's keyboard and loads the US layout.
void InitializeHotKeyManager();
void FinalizeHotKeyManager();
