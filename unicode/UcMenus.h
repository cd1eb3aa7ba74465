// Menus with UTF-16 captions and hints: menu items that write their wide
// caption into the Windows menu after the library wrote the 8-bit one,
// popup menus made of such items that pop up through their own popup
// list, and the hotkey and shortcut routines in UTF-16.
#pragma once

#include "Menus.h"
#include "UcActnList.h"
#include "UcForms.h"

// Decided at the unit's start: double-byte character sets are enabled
// (hotkeys written as "(&F)" behind the caption), and the Middle East
// flag (always on from Windows 2000 NT on).
extern bool IsFarEastSystem;
extern bool IsMiddleEastSystem;

// ---- hotkeys ("&" marks the hotkey, "&&" is a literal ampersand) ----

// 1-based position of the character after the last single "&", or 0.
int WideHotKeyPosition(const WideString& text);
// That character, or empty.
WideString WideHotKey(const WideString& text);
WideString WideStripHotKey(const WideString& text);
// Equal without hotkeys, ignoring case / exactly.
bool WideSameCaption(const WideString& a, const WideString& b);
bool WideSameCaptionCaseSensitive(const WideString& a, const WideString& b);
// Moves the hotkey marks of Dest to where the 8-bit caption (widened,
// Source) has them, when the two differ only in those marks;
// EUcInternalError when they cannot be brought into step.
void SyncHotKeyPosition(const WideString& source, WideString& dest);

// ---- shortcut texts with the keyboard's key names ----

// "Ctrl+Alt+Shift+Key"; a key without a name leaves only the modifiers
// ("Ctrl+").
WideString ShortCutToWideText(TShortCut shortCut);
// The key name of a scan code (bit 8: extended key), capitalised.
WideString SpecialKeyName(UINT scanCode);
// The key name as the system gives it; empty without a scan code.
WideString PlainKeyName(Word key);

bool IsWindowsVistaOrLater();

class TUcMenuItem;

// The wide hint of a TUcMenuItem, the 8-bit hint widened for others.
WideString GetMenuItemWideHint(TMenuItem* item);
// Writes the item's wide caption (and shortcut) into its parent's
// Windows menu when the text there differs.
void UpdateMenuItemWideCaption(TUcMenuItem* item, TMenu* menu);
// The same for Item and everything below it, deepest and last first.
void UpdateWideMenuCaptions(TMenuItem* item, TMenu* menu);
// On a Middle East system: the first visible top-level item again.
void UpdateMiddleEastMainMenu(TMenu* menu);

class TUcMenuItem : public TMenuItem {
  DECLARE_CLASS(TUcMenuItem, TMenuItem)
 public:
  // The wide caption; the library's 8-bit caption is its twin.
  WideString Caption();
  void SetCaption(const WideString& value);
  WideString Hint();
  void SetHint(const WideString& value);

  void DefineProperties(TFiler& filer) override;
  void Loaded() override;
  void AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) override;
  void MeasureItem(TCanvas* canvas, int& width, int& height) override;

 protected:
  friend void UpdateMenuItemWideCaption(TUcMenuItem* item, TMenu* menu);
  void MenuChanged(bool rebuild) override;
  void UpdateBeforeShow() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TClass GetActionLinkClass() const override;
  // One text in the item's colours (8-bit for separators).
  void DoDrawWideText(TCanvas* canvas, const WideString& text, TRect& rect, bool selected, UINT flags);
  int WideTextWidth(TCanvas* canvas, const WideString& text);

 private:
  void DrawWideMenuItemText(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel);
  // Caption and shortcut set without telling anybody (while drawing).
  void SetQuietly(const WideString& caption, TShortCut shortCut);
  bool IsCaptionStored() const { return TMenuItem::IsCaptionStored(); }
  bool IsHintStored() const { return TMenuItem::IsHintStored(); }

  bool ignoreChange_ = false;
  WideString caption_;
  WideString hint_;
  HKL keyboardLayout_ = nullptr;  // when the wide text was last written
};

// A popup menu of TUcMenuItems that pops up through the TUcPopupList.
class TUcPopupMenu : public TPopupMenu {
  DECLARE_CLASS(TUcPopupMenu, TPopupMenu)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Popup(int x, int y) override;

 protected:
  TMenuItem* CreateMenuItem() override;
  void DoChange(TMenuItem* source, bool rebuild) override;
};

// The popup list of the TUcPopupMenus: wide hints for the items under
// the mouse.
class TUcPopupList : public TPopupList {
  DECLARE_CLASS(TUcPopupList, TPopupList)
 public:
  void Create(TPopupList* libraryList);
  // The library's own list, saved when the unit started.
  TPopupList* LibraryList() const { return libraryList_; }

 protected:
  void WndProc(TMessage& m) override;

 private:
  TPopupList* libraryList_ = nullptr;
};

extern TUcPopupList* UcPopupList;

// The menu item's link: captions match without hotkeys and case.
class TUcMenuActionLink : public TMenuActionLink {
  DECLARE_CLASS(TUcMenuActionLink, TMenuActionLink)
 public:
  bool IsCaptionLinked() override;
  bool IsHintLinked() override;
  void SetCaption(const AnsiString& value) override;
  void SetHint(const AnsiString& value) override;
};

void InitializeUcMenus();
void FinalizeUcMenus();
