// Menus: menu items kept in a tree and written into Windows menus with
// their 8-bit texts, main and popup menus, the popup list whose hidden
// window owns every tracked popup menu, and the shortcut and hotkey
// routines.
#pragma once

#include <windows.h>

#include "ActnList.h"
#include "Controls.h"
#include "ImgList.h"
#include "StdCtrls.h"  // TOwnerDrawState

class TMenu;
class TMenuItem;
class TMenuActionLink;
class TPopupMenu;

// Shortcuts: the virtual key in the low byte and these modifier bits.
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// The caption that makes an item a separator line.
inline const AnsiString cLineCaption = "-";
constexpr char cHotkeyPrefix = '&';

DECLARE_ENUM(TMenuBreak, mbNone, mbBreak, mbBarBreak)
// maParent only for items: the item follows its parent or its menu.
DECLARE_ENUM(TMenuItemAutoFlag, maAutomatic, maManual, maParent)
using TMenuAutoFlag = TMenuItemAutoFlag;
DECLARE_ENUM(TPopupAlignment, paLeft, paRight, paCenter)
enum class TFindItemKind { fkCommand, fkHandle };


// Sender, Canvas, Rect, Selected.
using TMenuDrawItemEvent = TEvent<TObject*, TCanvas*, TRect, bool>;
using TAdvancedMenuDrawItemEvent = TEvent<TObject*, TCanvas*, TRect, TOwnerDrawState>;
// Sender, Canvas, var Width, var Height.
using TMenuMeasureItemEvent = TEvent<TObject*, TCanvas*, int&, int&>;
// Sender, Source (the changed item, or null for the whole menu), Rebuild.
using TMenuChangeEvent = TEvent<TObject*, TMenuItem*, bool>;

DECLARE_EXCEPTION(EMenuError, Exception)

// ---- menu items ----

class TMenuItem : public TComponent {
  DECLARE_CLASS(TMenuItem, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;

  // The 8-bit caption in the system code page; "-" is a separator.
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  // A plain field: changing it does not touch the Windows menu.
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }

  // Unique within the process: the item's id in WM_COMMAND.
  Word Command() const { return command_; }
  // The Windows menu of the sub-items, made and filled on first use.
  HMENU Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }
  // Merging: the root of the menu merged into this one, whose items take
  // the places of this one's items of the same group index, and the root
  // this one is merged into (its merge partner).
  TMenuItem* Merged() const { return merged_; }
  TMenuItem* MergedWith() const { return mergedWith_; }
  void MergeWith(TMenuItem* menu);
  // The menu whose root item this item hangs under, or null.
  TMenu* GetParentMenu() const;
  int IndexOf(const TMenuItem* item) const;
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(int index, TMenuItem* item);  // EMenuError for an item that has a parent
  void Delete(int index);                   // the item is not freed
  void Remove(TMenuItem* item);
  void Clear();                             // frees every sub-item
  bool IsLine() const { return caption_ == cLineCaption; }

  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // Made on first use; an empty bitmap counts as none.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* value);
  bool HasBitmap() const;
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  // The images of the sub-items (else those of an ancestor or the menu).
  TCustomImageList* SubMenuImages() const { return subMenuImages_; }
  void SetSubMenuImages(TCustomImageList* value);
  // The image list this item's images come from.
  TCustomImageList* GetImageList() const;
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool value);
  Byte GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Byte value);
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  TMenuItemAutoFlag AutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(TMenuItemAutoFlag value) { autoHotkeys_ = value; }
  TMenuItemAutoFlag AutoLineReduction() const { return autoLineReduction_; }
  void SetAutoLineReduction(TMenuItemAutoFlag value) { autoLineReduction_ = value; }
  bool IsAutoHotkeys() const;
  bool IsAutoLineReduction() const;
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int value) { helpContext_ = value; }

  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  TMenuActionLink* ActionLink() const { return actionLink_; }
  // The action updates of the sub-items, before they show.
  void InitiateActions();

  // Runs OnClick or the action (toggling Checked with AutoCheck).
  virtual void Click();
  // Puts "&" into the 8-bit captions of the sub-items that lack a
  // usable hotkey; true when a caption changed.
  bool RethinkHotkeys();
  // Leaves separators out of the Windows menu where they separate
  // nothing (at the ends, after another); true when that changed.
  bool RethinkLines();

  // Owner drawing, reached through the window that owns the menu.
  virtual void AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel);
  // The item's size from its caption, shortcut and glyph; then OnMeasureItem.
  virtual void MeasureItem(TCanvas* canvas, int& width, int& height);
  // The item is on the bar of a main menu.
  bool IsTopLevel() const;

  // Form reading: nested items are added to their parent item or menu.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* value) override;
  void Loaded() override;

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

 protected:
  friend class TMenu;

  // Tells the parent item or the menu; Rebuild asks the parent to build
  // its Windows menu again.
  virtual void MenuChanged(bool rebuild);
  // The action update of this item before its menu shows.
  virtual void UpdateBeforeShow();
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  virtual TClass GetActionLinkClass() const;
  void Notification(TComponent* c, TOperation op) override;
  // 8-bit text drawing of the library (separator lines included).
  virtual void DoDrawText(TCanvas* canvas, const AnsiString& text, TRect& rect, bool selected, UINT flags);
  bool IsCaptionStored() const;
  bool IsHintStored() const;

 private:
  void RebuildHandle();
  void PopulateMenu();
  // The items the Windows menu shows, merged ones included, by group index.
  std::vector<TMenuItem*> ShownItems() const;
  void TellShownItems();
  void AppendTo(HMENU menu, bool rightToLeft);
  void SubItemChanged(TObject* sender, TMenuItem* source, bool rebuild);
  void DoActionChange(TObject* sender);
  void TurnSiblingsOff();
  void NormalDraw(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel);
  bool IsCheckedStored() const;
  bool IsEnabledStored() const;
  bool IsVisibleStored() const;
  bool IsShortCutStored() const;
  bool IsImageIndexStored() const;
  bool IsHelpContextStored() const;
  bool IsOnClickStored() const;
  bool IsBitmapStored() const { return HasBitmap(); }

  AnsiString caption_;
  AnsiString hint_;
  Word command_ = 0;
  HMENU handle_ = nullptr;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
  TMenuItem* merged_ = nullptr;
  TMenuItem* mergedWith_ = nullptr;
  TMenuChangeEvent onChange_;
  TShortCut shortCut_ = scNone;
  bool checked_ = false;
  bool default_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool lineReduced_ = false;  // a redundant separator left out of the menu
  TBitmap* bitmap_ = nullptr;
  int imageIndex_ = -1;
  TCustomImageList* subMenuImages_ = nullptr;
  bool radioItem_ = false;
  Byte groupIndex_ = 0;
  TMenuBreak break_ = mbNone;
  bool autoCheck_ = false;
  TMenuItemAutoFlag autoHotkeys_ = maParent;
  TMenuItemAutoFlag autoLineReduction_ = maParent;
  int helpContext_ = 0;
  TMenuActionLink* actionLink_ = nullptr;
  bool streamedRebuild_ = false;
};

// ---- menus ----

class TMenu : public TComponent {
  DECLARE_CLASS(TMenu, TComponent)
 public:
  void Create(TComponent* owner) override;
  void Destroy() override;
  void Loaded() override;

  // The root item; its sub-items are the menu's items.
  TMenuItem* Items() const { return items_; }
  HMENU Handle() const { return items_->Handle(); }
  // The window that shows the menu, for main menus.
  virtual HWND WindowHandle() const { return nullptr; }
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  TMenuAutoFlag AutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(TMenuAutoFlag value) { autoHotkeys_ = value; }
  TMenuAutoFlag AutoLineReduction() const { return autoLineReduction_; }
  void SetAutoLineReduction(TMenuAutoFlag value) { autoLineReduction_ = value; }
  TBiDiMode BiDiMode() const { return bidiMode_; }
  void SetBiDiMode(TBiDiMode value);
  // The menu reads right to left: a Middle East system and a right-to-left mode.
  bool IsRightToLeft() const;

  TMenuItem* FindItem(std::intptr_t value, TFindItemKind kind) const;
  // A WM_COMMAND id: clicks the item; false when the menu has none.
  bool DispatchCommand(Word command);
  // WM_INITMENUPOPUP: updates the items of the sub-menu about to open.
  bool DispatchPopup(HMENU menu);
  // WM_MEASUREITEM / WM_DRAWITEM for one of its items, with a canvas on
  // the device context (for measuring, one of Window's).
  bool DispatchOwnerDraw(TMessage& m, HWND window);
  // The item a WM_MENUSELECT names (by command, or by sub-menu handle).
  TMenuItem* ItemOfMenuSelect(const TMessage& m) const;

  TMenuChangeEvent OnChange;

 protected:
  friend class TMenuItem;
  // Makes the root item; descendants make their own item class.
  virtual TMenuItem* CreateMenuItem();
  // Something in the menu changed (Source null: the menu as a whole).
  virtual void DoChange(TMenuItem* source, bool rebuild);
  void Notification(TComponent* c, TOperation op) override;

 private:
  void MenuChanged(TObject* sender, TMenuItem* source, bool rebuild);
  // Builds every Windows menu of the tree again (their item types changed).
  static void RebuildTree(TMenuItem* item);

  TMenuItem* items_ = nullptr;
  bool ownerDraw_ = false;
  TCustomImageList* images_ = nullptr;
  TMenuAutoFlag autoHotkeys_ = maAutomatic;
  TMenuAutoFlag autoLineReduction_ = maAutomatic;
  TBiDiMode bidiMode_ = bdLeftToRight;
};

// The menu bar of a form (the form sets its window).
class TMainMenu : public TMenu {
  DECLARE_CLASS(TMainMenu, TMenu)
 public:
  void Destroy() override;
  HWND WindowHandle() const override { return windowHandle_; }
  void SetWindowHandle(HWND value);
  // Shows Menu's items in this menu: an item of Menu replaces this menu's
  // items of its group index, and the groups go by ascending index.
  // Null takes the merged items out again.
  void Merge(TMainMenu* menu);
  // Takes Menu's items out, when Menu is the one merged in.
  void Unmerge(TMainMenu* menu);
  // The messages of the form's window that concern the menu; true when
  // one was handled.
  bool DispatchWindowMessage(TMessage& m);

 protected:
  void DoChange(TMenuItem* source, bool rebuild) override;

 private:
  HWND windowHandle_ = nullptr;
};

class TPopupMenu : public TMenu {
  DECLARE_CLASS(TPopupMenu, TMenu)
 public:
  // Joins the current PopupList.
  void Create(TComponent* owner) override;
  // Leaves the current PopupList.
  void Destroy() override;

  // OnPopup, the item updates, then the menu tracked at the screen point
  // until it closes, owned by the current PopupList's window.
  virtual void Popup(int x, int y);
  TPoint PopupPoint() const { return popupPoint_; }
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* value) { popupComponent_ = value; }
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }

  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* sender);

 private:
  TPoint popupPoint_{-1, -1};
  bool autoPopup_ = true;
  TComponent* popupComponent_ = nullptr;
  TPopupAlignment alignment_ = paLeft;
};

// ---- the popup list ----

// The popup menus of the program and the hidden window that owns them
// while they are tracked: their menu messages arrive here.
class TPopupList : public TObject {
  DECLARE_CLASS(TPopupList, TObject)
 public:
  void Create();
  void Destroy() override;
  HWND Window() const { return window_; }
  void Add(TPopupMenu* menu);
  void Remove(TPopupMenu* menu);  // nothing when absent
  int Count() const { return static_cast<int>(menus_.size()); }
  TPopupMenu* Items(int index) const { return menus_.at(index); }
  bool Contains(const TPopupMenu* menu) const;

 protected:
  virtual void WndProc(TMessage& m);

 private:
  void MainWndProc(TMessage& m) { WndProc(m); }
  HWND window_ = nullptr;
  std::vector<TPopupMenu*> menus_;
};

// The list popup menus join and whose window tracks them; replaceable.
extern TPopupList* PopupList;

// ---- action link ----

class TMenuActionLink : public TActionLink {
  DECLARE_CLASS(TMenuActionLink, TActionLink)
 public:
  TMenuItem* Client() const { return client_; }
  bool IsCaptionLinked() override;  // hotkeys and case aside
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const AnsiString& value) override;
  void SetChecked(bool value) override;
  void SetEnabled(bool value) override;
  void SetHelpContext(int value) override;
  void SetHint(const AnsiString& value) override;
  void SetImageIndex(int value) override;
  void SetShortCut(TShortCut value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(const TNotifyEvent& value) override;

 protected:
  void AssignClient(TObject* client) override;
  TMenuItem* client_ = nullptr;
};

// ---- routines ----

TShortCut ShortCut(Word key, TShiftState shift);
// "Ctrl+Shift+F5" style text; empty for a key without a name.
AnsiString ShortCutToText(TShortCut shortCut);
// The reverse, modifier names ignoring case ("ALT+F4"); scNone when unknown.
TShortCut TextToShortCut(const AnsiString& text);
// Removes the hotkey marks: "&&" becomes "&".
AnsiString StripHotkey(const AnsiString& text);
// The character after the last single "&", or empty.
AnsiString GetHotkey(const AnsiString& text);
// Equal without hotkeys, ignoring case.
bool AnsiSameCaption(const AnsiString& a, const AnsiString& b);
// Owner drawing of one item as the library does it.
void DrawMenuItem(TMenuItem* item, TCanvas* canvas, TRect rect, TOwnerDrawState state);

void InitializeMenus();
void FinalizeMenus();
