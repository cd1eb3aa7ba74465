/*
 * Builds application menus on Win32 menus. A tree of TMenuItem objects mirrors each menu: an item
 * creates its Windows menu only when asked for, fills it from ShownItems (which interleaves a
 * merged partner's items by group index), and reports changes through onChange_ to its parent, up
 * to the owning TMenu and its OnChange. TMainMenu attaches the root's menu to a window and handles
 * that window's menu messages. Each TPopupMenu joins the global PopupList, whose hidden window
 * owns every tracked popup and routes its messages to the registered menus. Items take unique
 * command numbers from a shared pool, and action links keep item properties in step with actions.
 */
#include "Menus.h"

#include <algorithm>
#include <cstddef>

#include "Forms.h"

// Created by InitializeMenus and freed by FinalizeMenus. A popup menu created while it is null is
// not registered, and Popup passes its window to TrackPopupMenu.
TPopupList* PopupList = nullptr;

namespace {

// Commands in use; 0 stays free so that it never names an item.
std::vector<bool>& CommandPool() {
  // Slot 0 starts as used, so the search in UniqueCommand, which begins at 1, never hands it out.
  static std::vector<bool> pool{true};
  return pool;
}

// First fit: a freed number is reused before the pool grows. For example, a pool of {used, used,
// free, used} returns 2. A Word can hold at most 65535 numbers, so once the pool has 65536 slots
// with none free, the function throws instead of growing.
Word UniqueCommand() {
  auto& pool = CommandPool();
  for (std::size_t i = 1; i < pool.size(); ++i)
    if (!pool[i]) {
      pool[i] = true;
      return static_cast<Word>(i);
    }
  if (pool.size() > 0xFFFF) throw EMenuError("Too many menu items");
  pool.push_back(true);
  return static_cast<Word>(pool.size() - 1);
}

// Numbers beyond the pool are ignored. Freeing 0 only clears a slot that the search never reads.
void FreeCommand(Word command) {
  auto& pool = CommandPool();
  if (command < pool.size()) pool[command] = false;
}

// Returns the part after the first '|'. For example, "Open|Opens a file" gives "Opens a file".
// Text without a bar is returned whole.
AnsiString GetLongHint(const AnsiString& hint) {
  std::size_t bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}

bool IsLeadByte(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

// The 8-bit caption without its single "&" marks ("&&" stays).
AnsiString RemoveHotkeyMarks(const AnsiString& text) {
  AnsiString r;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lead byte and its trail byte are copied together, so a trail byte that equals the prefix
    // is never taken for a mark.
    if (IsLeadByte(text[i]) && i + 1 < text.size()) {
      r += text.substr(i++, 2);
    } else if (text[i] == cHotkeyPrefix) {
      // A lone mark, including one at the very end, is dropped. A doubled mark is copied as a
      // pair, and i skips its second half.
      if (i + 1 < text.size() && text[i + 1] == cHotkeyPrefix) r += text.substr(i++, 2);
    } else r += text[i];
  }
  return r;
}

// Characters an automatic hotkey may take, in the order they are tried
// among the caption's own characters.
const char kValidMenuHotkeys[] = "1234567890QWERTYUIOPASDFGHJKLZXCVBNM";

// The order must match the enum below, because KeyName indexes by offset. BkSp and Tab follow the
// virtual keys 0x08 and 0x09, Space through Down follow 0x20 to 0x28, and Ins and Del follow 0x2D
// and 0x2E.
const char* const kMenuKeyCaps[] = {"BkSp", "Tab", "Esc",  "Enter", "Space", "PgUp", "PgDn", "End",   "Home",
                                    "Left", "Up",  "Right", "Down", "Ins",  "Del",  "Shift+", "Ctrl+", "Alt+"};
enum {
  mkcBkSp,
  mkcTab,
  mkcEsc,
  mkcEnter,
  mkcSpace,
  mkcPgUp,
  mkcPgDn,
  mkcEnd,
  mkcHome,
  mkcLeft,
  mkcUp,
  mkcRight,
  mkcDown,
  mkcIns,
  mkcDel,
  mkcShift,
  mkcCtrl,
  mkcAlt,
};

// Names a virtual key code with no modifiers. For example, 0x21 maps to mkcSpace + 1, which is
// "PgUp". 0x74 gives "F" + IntToStr(5), which is "F5". Numpad 0x63 gives "3".
AnsiString KeyName(Byte key) {
  switch (key) {
    case 0x08:
    case 0x09: return kMenuKeyCaps[mkcBkSp + key - 0x08];
    case 0x0D: return kMenuKeyCaps[mkcEnter];
    case 0x1B: return kMenuKeyCaps[mkcEsc];
  }
  if (key >= 0x20 && key <= 0x28) return kMenuKeyCaps[mkcSpace + key - 0x20];
  if (key == 0x2D || key == 0x2E) return kMenuKeyCaps[mkcIns + key - 0x2D];
  if ((key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A)) return AnsiString(1, static_cast<char>(key));
  if (key >= 0x60 && key <= 0x69) return AnsiString(1, static_cast<char>(key - 0x60 + '0'));
  if (key >= 0x70 && key <= 0x87) return "F" + IntToStr(key - 0x6F);
  // Any other key as the keyboard names it.
  UINT scan = MapVirtualKeyA(key, 0);
  // A key with no scan code has no name. The empty result makes ShortCutToText return empty as
  // well.
  if (!scan) return {};
  char name[256] = {};
  // GetKeyNameTextA expects the scan code in bits 16 to 23 of its first argument.
  GetKeyNameTextA(static_cast<LONG>(scan << 16), name, sizeof name);
  return name;
}

// From Windows Vista on, item texts start at x = 32, right of the gutter.
bool TextAtGutter() {
  // Computed once, on first use. A major version above 5 counts as Vista or later.
  static const bool vista = [] {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    return info.dwMajorVersion > 5;
  }();
  return vista;
}
constexpr int kGutterTextLeft = 32;

// Maps a popup's alignment to DrawText flags. Any value other than right or center draws left.
UINT AlignmentFlags(TPopupAlignment a) {
  switch (a) {
    case paRight: return DT_RIGHT;
    case paCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// Only popup menus carry an alignment. Items of a main menu, or of no menu at all, draw
// left-aligned.
UINT TextAlignment(const TMenuItem* item) {
  auto* popup = Cast<TPopupMenu>(item->GetParentMenu());
  return popup ? AlignmentFlags(popup->Alignment()) : DT_LEFT;
}

// A canvas on a device context while it lives, in the menu font; the
// context's state is restored afterwards.
class TMenuItemCanvas {
 public:
  // The members are initialised in declaration order, so SaveDC runs before the canvas is bound to
  // the context.
  explicit TMenuItemCanvas(HDC dc) : dc_(dc), saved_(SaveDC(dc)), canvas_(Make<TCanvas>()) {
    canvas_->SetHandle(dc);
    if (Screen) canvas_->SetFont(Screen->MenuFont());
  }
  ~TMenuItemCanvas() {
    // The canvas lets go of the context before its state is restored. The context itself belongs
    // to the caller and is not released here.
    canvas_->SetHandle(nullptr);
    RestoreDC(dc_, saved_);
  }
  TMenuItemCanvas(const TMenuItemCanvas&) = delete;
  TMenuItemCanvas& operator=(const TMenuItemCanvas&) = delete;
  TCanvas* Canvas() const { return canvas_.get(); }

 private:
  HDC dc_;
  int saved_;
  TOwn<TCanvas> canvas_;
};

// Holds a whole-window context and releases it once on scope exit. Copying is deleted so that no
// second release can happen.
struct TWindowDC {
  explicit TWindowDC(HWND window) : wnd(window), dc(GetWindowDC(window)) {}
  ~TWindowDC() { ReleaseDC(wnd, dc); }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HWND wnd;
  HDC dc;
};

}  // namespace

// ---- routines ----

TShortCut ShortCut(Word key, TShiftState shift) {
  // Only a key code in the low byte can become a shortcut. Modifiers are ORed in as flags, so
  // ShortCut('S', {ssCtrl}) gives 'S' | scCtrl.
  if (key & 0xFF00) return scNone;
  TShortCut r = key;
  if (shift.Contains(ssShift)) r |= scShift;
  if (shift.Contains(ssCtrl)) r |= scCtrl;
  if (shift.Contains(ssAlt)) r |= scAlt;
  return r;
}

AnsiString ShortCutToText(TShortCut shortCut) {
  // The modifiers always come out as Shift, then Ctrl, then Alt. For example, Ctrl+Shift+S reads
  // "Shift+Ctrl+S". A key without a name yields empty text even when modifiers are set.
  AnsiString name = KeyName(static_cast<Byte>(shortCut & 0xFF));
  if (name.empty()) return {};
  AnsiString r;
  if (shortCut & scShift) r += kMenuKeyCaps[mkcShift];
  if (shortCut & scCtrl) r += kMenuKeyCaps[mkcCtrl];
  if (shortCut & scAlt) r += kMenuKeyCaps[mkcAlt];
  return r + name;
}

// Accepts the modifier prefixes in any order and any case, and also "^" for Ctrl. The rest is then
// matched by comparing it with the text of each key from 0x08 to 0xFF. For example, "ctrl+F5"
// strips "Ctrl+", and "F5" first matches key 0x74, giving 0x74 | scCtrl. Unknown text, or text
// with only prefixes, gives scNone.
TShortCut TextToShortCut(const AnsiString& text) {
  AnsiString rest = text;
  TShortCut shift = 0;
  auto front = [&rest](const AnsiString& prefix) {
    if (rest.size() < prefix.size() || !SameText(rest.substr(0, prefix.size()), prefix)) return false;
    rest.erase(0, prefix.size());
    return true;
  };
  for (;;) {
    if (front(kMenuKeyCaps[mkcShift])) shift |= scShift;
    else if (front("^") || front(kMenuKeyCaps[mkcCtrl])) shift |= scCtrl;
    else if (front(kMenuKeyCaps[mkcAlt])) shift |= scAlt;
    else break;
  }
  if (rest.empty()) return scNone;
  // The counter is a Word, so it passes 0xFF and the loop ends.
  for (Word key = 0x08; key <= 0xFF; ++key)
    if (AnsiCompareText(rest, ShortCutToText(key)) == 0) return key | shift;
  return scNone;
}

// Removes each single mark. A doubled mark loses one half: for "a&&b", the first '&' is erased and
// i then steps over the second, giving "a&b".
AnsiString StripHotkey(const AnsiString& text) {
  const bool farEast = GetSystemMetrics(SM_DBCSENABLED) != 0;
  AnsiString r = text;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (IsLeadByte(r[i])) {
      ++i;
    } else if (r[i] == cHotkeyPrefix) {
      // A Far East caption names its hotkey in parentheses: "Datei(&F)".
      if (farEast && i > 0 && i + 2 < r.size() && r[i - 1] == '(' && r[i + 2] == ')') {
        // For "Datei(&F)", the mark sits at i = 6. Four characters from index 5 are erased, which
        // leaves "Datei". Stepping i back by 2 makes the next pass resume at the character that
        // followed ")".
        r.erase(i - 1, 4);
        i -= 2;
      } else r.erase(i, 1);
    }
  }
  return r;
}

// Returns the character after the last single mark, or two bytes when that character is a lead
// byte. For example, "&File" gives "F". A doubled mark is stepped over and leaves r untouched.
// Text without a mark gives empty.
AnsiString GetHotkey(const AnsiString& text) {
  AnsiString r;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLeadByte(text[i])) {
      ++i;
    } else if (text[i] == cHotkeyPrefix && i + 1 < text.size()) {
      ++i;
      if (text[i] != cHotkeyPrefix) r = text.substr(i, IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1);
    }
  }
  return r;
}

// Compares captions without case and without their hotkey marks, so "&File" and "Fil&e" count as
// the same caption.
bool AnsiSameCaption(const AnsiString& a, const AnsiString& b) {
  return AnsiCompareText(StripHotkey(a), StripHotkey(b)) == 0;
}

void DrawMenuItem(TMenuItem* item, TCanvas* canvas, TRect rect, TOwnerDrawState state) {
  // Top-level items, the entries on a main menu's bar, are drawn without check glyph width or
  // shortcut text.
  item->AdvancedDrawItem(canvas, rect, state, item->IsTopLevel());
}

// ---- TMenuItem ----

BEGIN_PUBLISHED(TMenuItem)
  PUBLISH(Action, &TMenuItem::Action, &TMenuItem::SetAction)
  PUBLISH(AutoCheck, &TMenuItem::autoCheck_, &TMenuItem::SetAutoCheck)
  PUBLISH(AutoHotkeys, &TMenuItem::autoHotkeys_, &TMenuItem::SetAutoHotkeys)
  PUBLISH(AutoLineReduction, &TMenuItem::autoLineReduction_, &TMenuItem::SetAutoLineReduction)
  PUBLISH_STORED(Bitmap, &TMenuItem::Bitmap, &TMenuItem::SetBitmap, &TMenuItem::IsBitmapStored)
  PUBLISH(Break, &TMenuItem::break_, &TMenuItem::SetBreak)
  PUBLISH_STORED(Caption, &TMenuItem::Caption, &TMenuItem::SetCaption, &TMenuItem::IsCaptionStored)
  PUBLISH_STORED(Checked, &TMenuItem::checked_, &TMenuItem::SetChecked, &TMenuItem::IsCheckedStored)
  PUBLISH(SubMenuImages, &TMenuItem::subMenuImages_, &TMenuItem::SetSubMenuImages)
  PUBLISH(Default, &TMenuItem::default_, &TMenuItem::SetDefault)
  PUBLISH_STORED(Enabled, &TMenuItem::enabled_, &TMenuItem::SetEnabled, &TMenuItem::IsEnabledStored)
  PUBLISH(GroupIndex, &TMenuItem::groupIndex_, &TMenuItem::SetGroupIndex)
  PUBLISH_STORED(HelpContext, &TMenuItem::helpContext_, &TMenuItem::SetHelpContext, &TMenuItem::IsHelpContextStored)
  PUBLISH_STORED(Hint, &TMenuItem::hint_, &TMenuItem::SetHint, &TMenuItem::IsHintStored)
  PUBLISH_STORED(ImageIndex, &TMenuItem::imageIndex_, &TMenuItem::SetImageIndex, &TMenuItem::IsImageIndexStored)
  PUBLISH(RadioItem, &TMenuItem::radioItem_, &TMenuItem::SetRadioItem)
  PUBLISH_STORED(ShortCut, &TMenuItem::shortCut_, &TMenuItem::SetShortCut, &TMenuItem::IsShortCutStored)
  PUBLISH_STORED(Visible, &TMenuItem::visible_, &TMenuItem::SetVisible, &TMenuItem::IsVisibleStored)
  PUBLISH_STORED(OnClick, &TMenuItem::OnClick, &TMenuItem::OnClick, &TMenuItem::IsOnClickStored)
  PUBLISH(OnDrawItem, &TMenuItem::OnDrawItem, &TMenuItem::OnDrawItem)
  PUBLISH(OnAdvancedDrawItem, &TMenuItem::OnAdvancedDrawItem, &TMenuItem::OnAdvancedDrawItem)
  PUBLISH(OnMeasureItem, &TMenuItem::OnMeasureItem, &TMenuItem::OnMeasureItem)
END_PUBLISHED

void TMenuItem::Create(TComponent* owner) {
  // Each item owns one command number from creation until Destroy frees it. Windows reports clicks
  // and draw requests by that number.
  TComponent::Create(owner);
  command_ = UniqueCommand();
}

void TMenuItem::Destroy() {
  // Both merge links are cut first, so that no partner keeps a pointer to this item.
  if (mergedWith_) mergedWith_->MergeWith(nullptr);
  if (merged_) merged_->mergedWith_ = nullptr;
  merged_ = nullptr;
  if (parent_) parent_->Remove(this);
  while (!items_.empty()) Free(items_.back());
  // While this item is destroying, the RebuildHandle run by each Delete empties this menu without
  // refilling it. DestroyMenu therefore finds no sub-menu of a child still attached.
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
  FreeAndNil(bitmap_);
  FreeAndNil(actionLink_);
  FreeCommand(command_);
  TComponent::Destroy();
}

void TMenuItem::SetCaption(const AnsiString& value) {
  if (value == caption_) return;
  caption_ = value;
  // The caption lives in the Windows entry, so the parent's menu must be rebuilt.
  MenuChanged(true);
}

HMENU TMenuItem::Handle() {
  // Created on first use. PopulateMenu then calls AppendTo for each item, which in turn calls
  // Handle for each item that has children, so the whole subtree is built.
  if (!handle_) {
    // A main menu's bar is a plain menu; everything else drops down.
    TMenu* menu = parent_ ? nullptr : menu_;
    // Only the root item of a TMainMenu gets a menu bar. A root has no parent and a non-null
    // menu_.
    handle_ = Is<TMainMenu>(menu) ? CreateMenu() : CreatePopupMenu();
    if (!handle_) throw EMenuError("Out of system resources");
    PopulateMenu();
  }
  return handle_;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EMenuError(Format("Menu index out of range (%d)", {index}));
  return items_[index];
}

// Walks to the root of the tree. The result is null for an item that no menu holds.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  // An item may have only one parent. Index Count() appends.
  if (item->parent_) throw EMenuError("Menu inserted twice");
  if (index < 0 || index > Count()) throw EMenuError(Format("Menu index out of range (%d)", {index}));
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  // From here on, the child's changes reach SubItemChanged on this item.
  item->onChange_ = MakeEvent<&TMenuItem::SubItemChanged>(this);
  if (handle_ || mergedWith_) RebuildHandle();
  // The first child turns a plain entry into a sub-menu, so the parent's entry needs a rebuild. A
  // later insert needs only a notification.
  MenuChanged(Count() == 1);
}

void TMenuItem::Delete(int index) {
  TMenuItem* item = Items(index);
  items_.erase(items_.begin() + index);
  item->parent_ = nullptr;
  // A detached item stops notifying its former parent.
  item->onChange_.Clear();
  if (handle_ || mergedWith_) RebuildHandle();
  // Losing the last child turns the entry back into a plain item. The notice is skipped while
  // destroying, because the parent is going away.
  if (!IsDestroying()) MenuChanged(Count() == 0);
}

void TMenuItem::Remove(TMenuItem* item) {
  int i = IndexOf(item);
  if (i < 0) throw EMenuError("Sub-menu is not in menu");
  Delete(i);
}

// Each child's Destroy removes it from items_, so the loop ends once the last child is gone.
void TMenuItem::Clear() {
  while (!items_.empty()) Free(items_.back());
}

void TMenuItem::RebuildHandle() {
  // While streaming, the rebuild is only flagged. Loaded carries it out once the whole tree has
  // been read.
  if (IsReading()) {
    streamedRebuild_ = true;
    return;
  }
  // The items of a merged menu show in its partner's Windows menu.
  if (handle_ || !mergedWith_) {
    HMENU menu = Handle();
    while (GetMenuItemCount(menu) > 0) RemoveMenu(menu, 0, MF_BYPOSITION);
    // Emptied also while going, so that no sub-menu is destroyed twice.
    if (IsDestroying()) return;
    PopulateMenu();
  }
  // A merged item with no menu of its own is shown through its partner, so the partner rebuilds
  // instead.
  if (mergedWith_) return mergedWith_->RebuildHandle();
  MenuChanged(false);
  // The partner's items were re-entered here as well, so each of them is notified too.
  if (merged_) TellShownItems();
}

void TMenuItem::TellShownItems() {
  // Their entries here were written anew from their 8-bit texts.
  for (TMenuItem* item : ShownItems()) item->MenuChanged(false);
}

// Requires handle_ to exist. Items are appended in ShownItems order at the end of the menu.
void TMenuItem::PopulateMenu() {
  TMenu* menu = GetParentMenu();
  const bool rightToLeft = menu && menu->IsRightToLeft();
  for (TMenuItem* item : ShownItems()) item->AppendTo(handle_, rightToLeft);
}

// For example, say our groups are [0,1,3] and the merged menu's groups are [1,2]. Group 0 comes
// from ours. At group 1 theirs wins the tie and our 1 is skipped. Their 2 follows, then our 3. The
// result is ours-0, theirs-1, theirs-2, ours-3. Each list is read front to back, so the grouping
// holds for lists ordered by GroupIndex.
std::vector<TMenuItem*> TMenuItem::ShownItems() const {
  if (!merged_) return items_;
  // Group by group, ascending; a group the merged menu has is its alone.
  const std::vector<TMenuItem*>& theirs = merged_->items_;
  const std::vector<TMenuItem*>& ours = items_;
  auto group = [](const std::vector<TMenuItem*>& list, std::size_t i) {
    // 256 lies above any Byte group, so an exhausted list never wins a comparison.
    return i < list.size() ? static_cast<int>(list[i]->groupIndex_) : 256;
  };
  std::vector<TMenuItem*> shown;
  std::size_t i = 0, j = 0;
  while (i < theirs.size() || j < ours.size()) {
    const bool fromTheirs = group(theirs, i) <= group(ours, j);
    const int g = fromTheirs ? group(theirs, i) : group(ours, j);
    const std::vector<TMenuItem*>& from = fromTheirs ? theirs : ours;
    std::size_t& k = fromTheirs ? i : j;
    while (k < from.size() && from[k]->groupIndex_ <= g) shown.push_back(from[k++]);
    while (i < theirs.size() && theirs[i]->groupIndex_ <= g) ++i;
    while (j < ours.size() && ours[j]->groupIndex_ <= g) ++j;
  }
  return shown;
}

// Pairs one host with one merged menu. An old partner is released, and a menu that is merged
// elsewhere is first taken from its former host.
void TMenuItem::MergeWith(TMenuItem* menu) {
  if (menu == merged_) return;
  if (merged_) merged_->mergedWith_ = nullptr;
  if (menu && menu->mergedWith_) menu->mergedWith_->MergeWith(nullptr);
  merged_ = menu;
  if (menu) menu->mergedWith_ = this;
  RebuildHandle();
  // After unmerging, our own items show again, so each is notified.
  if (!menu) TellShownItems();
}

void TMenuItem::AppendTo(HMENU menu, bool rightToLeft) {
  // Hidden items and lines removed by RethinkLines get no Windows entry.
  if (!visible_ || lineReduced_) return;
  AnsiString text = caption_;
  // Shortcut text follows a tab only on leaf items below the bar, the same cases in which
  // NormalDraw draws it.
  if (items_.empty() && shortCut_ != scNone && !IsTopLevel()) text += "\t" + ShortCutToText(shortCut_);
  TMenu* parentMenu = GetParentMenu();
  // A menu that is owner-drawn or has images, or an item with its own bitmap, makes the entry
  // owner-drawn. WM_DRAWITEM and WM_MEASUREITEM then arrive and reach DispatchOwnerDraw.
  const bool ownerDraw = (parentMenu && (parentMenu->OwnerDraw() || GetImageList())) || HasBitmap();
  MENUITEMINFOA info{};
  info.cbSize = offsetof(MENUITEMINFOA, hbmpItem);  // the form every Windows version takes
  info.fMask = MIIM_CHECKMARKS | MIIM_DATA | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_TYPE;
  info.fType = (radioItem_ ? MFT_RADIOCHECK : 0) | (break_ == mbBreak ? MFT_MENUBREAK : 0) |
               (break_ == mbBarBreak ? MFT_MENUBARBREAK : 0) | (IsLine() ? MFT_SEPARATOR : 0) |
               (ownerDraw ? MFT_OWNERDRAW : 0) | (rightToLeft ? MFT_RIGHTORDER | MFT_RIGHTJUSTIFY : 0);
  info.fState = (checked_ ? MFS_CHECKED : 0) | (enabled_ ? MFS_ENABLED : MFS_DISABLED | MFS_GRAYED) |
                (default_ ? MFS_DEFAULT : 0);
  info.wID = command_;
  // Builds the child menu recursively, if it does not exist yet.
  if (!items_.empty()) info.hSubMenu = Handle();
  // Separators and owner-drawn entries carry no text.
  if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
  }
  // Position -1 taken as a position appends at the end.
  InsertMenuItemA(menu, static_cast<UINT>(-1), TRUE, &info);
}

void TMenuItem::MenuChanged(bool rebuild) {
  // The root of a menu reports a null source, meaning the whole menu. Every other item names
  // itself.
  TMenuItem* source = (!parent_ && menu_) ? nullptr : this;
  if (onChange_) onChange_(this, source, rebuild);
}

void TMenuItem::SubItemChanged(TObject*, TMenuItem* source, bool rebuild) {
  // Only this level is rebuilt. The notice travels upward with rebuild false, so ancestors just
  // pass it on.
  if (rebuild && (handle_ || mergedWith_)) RebuildHandle();
  if (parent_) parent_->SubItemChanged(this, source, false);
  else if (Is<TMainMenu>(menu_)) menu_->MenuChanged(this, nullptr, false);  // the bar shows it
}

void TMenuItem::SetShortCut(TShortCut value) {
  if (value == shortCut_) return;
  shortCut_ = value;
  MenuChanged(true);
}

// Updates the live entry in place without a rebuild. Checking a radio item unchecks its siblings
// in the same group. Those siblings are set to false, so the uncheck does not cascade further.
void TMenuItem::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  if (parent_ && parent_->handle_ && !IsReading())
    CheckMenuItem(parent_->handle_, command_, MF_BYCOMMAND | (value ? MF_CHECKED : MF_UNCHECKED));
  if (value && radioItem_) TurnSiblingsOff();
}

void TMenuItem::TurnSiblingsOff() {
  if (!parent_) return;
  for (TMenuItem* item : parent_->items_)
    if (item != this && item->radioItem_ && item->groupIndex_ == groupIndex_) item->SetChecked(false);
}

void TMenuItem::SetDefault(bool value) {
  if (value == default_) return;
  // At most one sibling is the default. The others are cleared directly, and the rebuild that
  // follows rewrites all of their entries.
  if (value && parent_)
    for (TMenuItem* item : parent_->items_) item->default_ = false;
  default_ = value;
  MenuChanged(true);
}

void TMenuItem::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  // Changes the live entry in place. MenuChanged(false) still lets a main menu redraw its bar.
  if (parent_ && parent_->handle_ && !IsReading())
    EnableMenuItem(parent_->handle_, command_, MF_BYCOMMAND | (value ? MF_ENABLED : MF_GRAYED));
  MenuChanged(false);
}

void TMenuItem::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  MenuChanged(true);
}

TBitmap* TMenuItem::Bitmap() {
  // Reading the property creates an empty bitmap. HasBitmap checks without creating one.
  if (!bitmap_) bitmap_ = New<TBitmap>();
  return bitmap_;
}

void TMenuItem::SetBitmap(TBitmap* value) {
  // The item keeps its own bitmap and Assigns from value, so the caller keeps ownership of value.
  Bitmap()->Assign(value);
  MenuChanged(true);
}

bool TMenuItem::HasBitmap() const { return bitmap_ && !bitmap_->Empty(); }

void TMenuItem::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  MenuChanged(true);
}

void TMenuItem::SetSubMenuImages(TCustomImageList* value) {
  if (value == subMenuImages_) return;
  subMenuImages_ = value;
  // Notification clears the reference when the list is freed.
  if (value) value->FreeNotification(this);
  if (handle_) RebuildHandle();
}

// Looks in the nearest ancestor's SubMenuImages, not this item's own, and falls back to the menu's
// Images. For example, a child of an item that has SubMenuImages draws from that list.
TCustomImageList* TMenuItem::GetImageList() const {
  for (const TMenuItem* item = parent_; item; item = item->parent_)
    if (item->subMenuImages_) return item->subMenuImages_;
  TMenu* menu = GetParentMenu();
  return menu ? menu->Images() : nullptr;
}

void TMenuItem::SetRadioItem(bool value) {
  if (value == radioItem_) return;
  radioItem_ = value;
  if (checked_ && value) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(Byte value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  // Joining a new group with the check set unchecks radio siblings there. No notice is sent.
  if (checked_ && radioItem_) TurnSiblingsOff();
}

void TMenuItem::SetBreak(TMenuBreak value) {
  if (value == break_) return;
  break_ = value;
  MenuChanged(true);
}

// maParent defers to the parent, so the first item up the chain with its own setting decides.
// Above the root, the menu's setting decides.
bool TMenuItem::IsAutoHotkeys() const {
  for (const TMenuItem* item = this; item; item = item->parent_)
    if (item->autoHotkeys_ != maParent) return item->autoHotkeys_ == maAutomatic;
  TMenu* menu = GetParentMenu();
  return menu && menu->AutoHotkeys() == maAutomatic;
}

bool TMenuItem::IsAutoLineReduction() const {
  for (const TMenuItem* item = this; item; item = item->parent_)
    if (item->autoLineReduction_ != maParent) return item->autoLineReduction_ == maAutomatic;
  TMenu* menu = GetParentMenu();
  return menu && menu->AutoLineReduction() == maAutomatic;
}

// Runs in two passes over the visible, non-line children. The first pass lets each child keep a
// hotkey that is still free. The second pass gives the rest the first free character of their
// caption. For example, with "&File", "&Format" and "Edit", File keeps F. Format loses its F and
// becomes "F&ormat", and Edit becomes "&Edit". A caption with no free character keeps no mark.
bool TMenuItem::RethinkHotkeys() {
  bool changed = false;
  if (IsAutoHotkeys()) {
    AnsiString available = kValidMenuHotkeys;
    std::vector<TMenuItem*> without;
    // Items keep a hotkey that no earlier item has taken.
    for (TMenuItem* item : items_) {
      if (item->IsLine() || !item->visible_) continue;
      AnsiString key = UpperCase(GetHotkey(item->caption_));
      // A mark on a lead byte gives two characters, never matches, and the item gets a new hotkey.
      std::size_t p = key.size() == 1 ? available.find(key[0]) : AnsiString::npos;
      if (p == AnsiString::npos) without.push_back(item);
      else available.erase(p, 1);
    }
    for (TMenuItem* item : without) {
      AnsiString caption = RemoveHotkeyMarks(item->caption_);
      for (std::size_t i = 0; i < caption.size(); ++i) {
        if (IsLeadByte(caption[i])) {
          ++i;
          continue;
        }
        if (caption[i] == cHotkeyPrefix) {
          ++i;  // a literal "&&"
          continue;
        }
        // Characters outside kValidMenuHotkeys, such as spaces, are never found and so never
        // taken.
        std::size_t p = available.find(UpperCase(caption.substr(i, 1))[0]);
        if (p == AnsiString::npos) continue;
        caption.insert(i, 1, cHotkeyPrefix);
        available.erase(p, 1);
        break;
      }
      if (caption != item->caption_) {
        item->caption_ = caption;
        changed = true;
      }
    }
    if (changed) {
      if (handle_) RebuildHandle();
      else MenuChanged(false);
    }
  }
  // The call comes before the || so that every submenu is rethought. Each submenu has its own set
  // of free keys.
  for (TMenuItem* item : items_) changed = item->RethinkHotkeys() || changed;
  return changed;
}

// Hides separators that separate nothing. For example, in [line, A, line, line, B, line], the
// first line is hidden because no item comes before it. The fourth is hidden because it follows a
// kept line, and the last is hidden by the step below. Hidden items are skipped, and a line can
// come back when an item between lines is shown again.
bool TMenuItem::RethinkLines() {
  bool changed = false;
  if (IsAutoLineReduction()) {
    TMenuItem* lastLine = nullptr;
    bool afterItem = false;  // a visible item since the last kept line
    for (TMenuItem* item : items_) {
      if (!item->visible_) continue;
      bool reduce = false;
      if (item->IsLine()) {
        reduce = !afterItem;
        if (!reduce) lastLine = item;
        afterItem = false;
      } else afterItem = true;
      if (item->IsLine() && reduce != item->lineReduced_) {
        item->lineReduced_ = reduce;
        changed = true;
      }
    }
    // A line at the end separates nothing.
    if (lastLine && !afterItem && !lastLine->lineReduced_) {
      lastLine->lineReduced_ = true;
      changed = true;
    }
    if (changed && handle_) RebuildHandle();
  }
  // Placed before the || so every submenu is visited.
  for (TMenuItem* item : items_) changed = item->RethinkLines() || changed;
  return changed;
}

// ---- actions ----

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* value) {
  // A null action drops the link, but the item keeps the values it copied.
  if (!value) {
    FreeAndNil(actionLink_);
    return;
  }
  if (!actionLink_) {
    // The link class comes from GetActionLinkClass, so a derived item can supply its own link.
    actionLink_ = static_cast<TMenuActionLink*>(GetActionLinkClass()->NewInstance());
    actionLink_->Create(this);
    actionLink_->AfterConstruction();
  }
  actionLink_->SetAction(value);
  actionLink_->OnChange = MakeEvent<&TMenuItem::DoActionChange>(this);
  // While the action is still loading, only properties left at their defaults take the action's
  // values.
  ActionChange(value, value->IsLoading());
  value->FreeNotification(this);
}

void TMenuItem::DoActionChange(TObject* sender) {
  // Notices from any action other than the current one are ignored.
  if (sender == Action()) ActionChange(sender, false);
}

// Only TCustomAction values are copied. With checkDefaults set, a property is overwritten only at
// its default: empty caption, unchecked, enabled, help context 0, empty hint, image -1, no
// shortcut, visible, no OnClick.
void TMenuItem::ActionChange(TObject* sender, bool checkDefaults) {
  auto* a = Cast<TCustomAction>(sender);
  if (!a) return;
  if (!checkDefaults || caption_.empty()) SetCaption(a->Caption());
  if (!checkDefaults || !checked_) SetChecked(a->Checked());
  if (!checkDefaults || enabled_) SetEnabled(a->Enabled());
  if (!checkDefaults || helpContext_ == 0) SetHelpContext(a->HelpContext());
  if (!checkDefaults || hint_.empty()) SetHint(a->Hint());
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(a->ImageIndex());
  if (!checkDefaults || shortCut_ == scNone) SetShortCut(a->ShortCut());
  if (!checkDefaults || visible_) SetVisible(a->Visible());
  if (!checkDefaults || !OnClick) OnClick = a->OnExecute();
}

TClass TMenuItem::GetActionLinkClass() const { return TMenuActionLink::StaticClass(); }

void TMenuItem::InitiateActions() {
  // The loop walks a copy, so an update that changes the children does not invalidate it.
  for (TMenuItem* item : std::vector<TMenuItem*>(items_)) item->UpdateBeforeShow();
}

void TMenuItem::UpdateBeforeShow() {
  if (actionLink_) actionLink_->Update();
}

// A property is stored with the item only when a linked action does not supply it.
bool TMenuItem::IsCaptionStored() const { return !actionLink_ || !actionLink_->IsCaptionLinked(); }
bool TMenuItem::IsHintStored() const { return !actionLink_ || !actionLink_->IsHintLinked(); }
bool TMenuItem::IsCheckedStored() const { return !actionLink_ || !actionLink_->IsCheckedLinked(); }
bool TMenuItem::IsEnabledStored() const { return !actionLink_ || !actionLink_->IsEnabledLinked(); }
bool TMenuItem::IsVisibleStored() const { return !actionLink_ || !actionLink_->IsVisibleLinked(); }
bool TMenuItem::IsShortCutStored() const { return !actionLink_ || !actionLink_->IsShortCutLinked(); }
bool TMenuItem::IsImageIndexStored() const { return !actionLink_ || !actionLink_->IsImageIndexLinked(); }
bool TMenuItem::IsHelpContextStored() const { return !actionLink_ || !actionLink_->IsHelpContextLinked(); }
bool TMenuItem::IsOnClickStored() const { return !actionLink_ || !actionLink_->IsOnExecuteLinked(); }

void TMenuItem::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op != opRemove) return;
  if (c == subMenuImages_) SetSubMenuImages(nullptr);
  if (c && c == Action()) SetAction(nullptr);
}

void TMenuItem::Click() {
  // Disabled items ignore clicks. AutoCheck toggles before any handler runs, so the handler sees
  // the new state.
  if (!enabled_) return;
  if (autoCheck_) SetChecked(!checked_);
  TBasicAction* action = Action();
  // An OnClick that differs from the action's own handler wins. Otherwise the link executes the
  // action, and an item without a link runs its OnClick.
  if (OnClick && action && OnClick != action->OnExecute()) OnClick(this);
  else if (actionLink_) actionLink_->Execute(this);
  else if (OnClick) OnClick(this);
}

// ---- owner drawing ----

bool TMenuItem::IsTopLevel() const { return parent_ && !parent_->parent_ && Is<TMainMenu>(parent_->menu_); }

// Right-to-left menus mirror the alignment: right becomes left, left becomes right, and center
// stays. A measure of "" or "&" gets a space, so the text still takes the size of one character.
void TMenuItem::DoDrawText(TCanvas* canvas, const AnsiString& text, TRect& rect, bool selected, UINT flags) {
  TMenu* menu = GetParentMenu();
  if (menu && menu->IsRightToLeft()) {
    if (flags & DT_RIGHT) flags &= ~DT_RIGHT;
    else if (!(flags & DT_CENTER)) flags |= DT_RIGHT;
    flags |= DT_RTLREADING;
  }
  AnsiString s = text;
  const bool measuring = (flags & DT_CALCRECT) != 0;
  if (measuring && (s.empty() || s == "&")) s += ' ';
  if (s == cLineCaption) {
    if (!measuring) {
      TRect r = rect;
      r.top += 4;
      DrawEdge(canvas->Handle(), &r, EDGE_ETCHED, BF_TOP);
    }
    return;
  }
  canvas->Brush()->SetStyle(bsClear);
  if (default_) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  if (!enabled_) {
    // Unselected disabled text is embossed: a highlight copy offset by (1,1) goes under the
    // shadow-coloured text.
    if (!selected) {
      OffsetRect(&rect, 1, 1);
      canvas->Font()->SetColor(clBtnHighlight);
      DrawTextA(canvas->Handle(), s.c_str(), static_cast<int>(s.size()), &rect, flags);
      OffsetRect(&rect, -1, -1);
    }
    // When the selection colour equals the shadow colour, shadow text would vanish, so the
    // highlight colour is used.
    canvas->Font()->SetColor(selected && ColorToRGB(clHighlight) == ColorToRGB(clBtnShadow) ? clBtnHighlight
                                                                                               : clBtnShadow);
  }
  DrawTextA(canvas->Handle(), s.c_str(), static_cast<int>(s.size()), &rect, flags);
}

void TMenuItem::AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) {
  TMenu* menu = GetParentMenu();
  // Custom handlers apply only when the menu is owner-drawn or has images. OnDrawItem runs first,
  // then OnAdvancedDrawItem, and the default drawing is skipped.
  if (menu && (menu->OwnerDraw() || GetImageList()) && (OnAdvancedDrawItem || OnDrawItem)) {
    if (OnDrawItem) OnDrawItem(this, canvas, rect, state.Contains(odSelected));
    if (OnAdvancedDrawItem) OnAdvancedDrawItem(this, canvas, rect, state);
    return;
  }
  NormalDraw(canvas, rect, state, topLevel);
}

void TMenuItem::NormalDraw(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) {
  const bool selected = state.Contains(odSelected);
  TMenu* menu = GetParentMenu();
  const bool rightToLeft = menu && menu->IsRightToLeft();
  TCustomImageList* images = GetImageList();
  canvas->Brush()->SetColor(selected ? clHighlight : clMenu);
  canvas->FillRect(rect);
  if (IsLine()) {
    DoDrawText(canvas, cLineCaption, rect, false, DT_LEFT);
    return;
  }
  // A checked item with images but no usable image or bitmap still gets a glyph box, for the check
  // mark.
  const bool validImage = images && imageIndex_ >= 0 && imageIndex_ < images->Count();
  const bool drawImage = images && (validImage || (checked_ && !HasBitmap()));
  int glyphWidth = 0, glyphHeight = 0;
  if (drawImage) {
    glyphWidth = images->Width();
    glyphHeight = images->Height();
  } else if (HasBitmap()) {
    glyphWidth = glyphHeight = 16;
  } else if (images && !topLevel) {
    glyphWidth = images->Width();
  }
  TRect glyph = Bounds(rect.left + 1, rect.top + 1, glyphWidth, glyphHeight);
  // Mirrors the glyph box. For rect 0..100 and glyph 1..17, the offset is 100 - 17 - 1 = 82, which
  // moves the box to 83..99, the same 1 pixel from the right edge.
  if (rightToLeft) OffsetRect(&glyph, rect.right - glyph.right - (glyph.left - rect.left), 0);
  if (drawImage || HasBitmap()) {
    // A checked glyph that is not selected gets a dithered background.
    if (checked_ && !selected) {
      canvas->Brush()->SetBitmap(AllocPatternBitmap(clBtnFace, clBtnHighlight));
      canvas->FillRect(glyph);
      canvas->Brush()->SetBitmap(nullptr);
    }
    if (validImage) images->Draw(canvas, glyph.left, glyph.top, imageIndex_, enabled_);
    else if (HasBitmap()) canvas->StretchDraw(glyph, bitmap_);
    else DrawFrameControl(canvas->Handle(), &glyph, DFC_MENU, DFCS_MENUCHECK);
    if (checked_) {
      TRect edge = glyph;
      InflateRect(&edge, 1, 1);
      DrawEdge(canvas->Handle(), &edge, BDR_SUNKENOUTER, BF_RECT);
    }
  }
  canvas->Font()->SetColor(selected ? clHighlightText : clMenuText);
  TRect text = rect;
  if (rightToLeft) {
    text.right = TextAtGutter() ? rect.right - kGutterTextLeft : rect.right - 6 - glyphWidth;
    text.left += 1;
  } else {
    // From Vista on, text starts at x = 32. Before that it starts 6 pixels past the glyph: with a
    // 16-pixel list that is rect.left + 22.
    text.left = TextAtGutter() ? kGutterTextLeft : rect.left + 6 + glyphWidth;
    text.right -= 1;
  }
  UINT flags = TextAlignment(this) | DT_EXPANDTABS | DT_SINGLELINE;
  if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
  TRect calc = text;
  DoDrawText(canvas, caption_, calc, selected, flags | DT_CALCRECT | DT_NOCLIP);
  // Centers the measured text vertically. For example, a row 22 pixels high holding text 16 pixels
  // high moves it down 3.
  OffsetRect(&calc, 0, ((text.bottom - text.top) - (calc.bottom - calc.top)) / 2);
  DoDrawText(canvas, caption_, calc, selected, flags);
  if (shortCut_ != scNone && !topLevel) {
    // The shortcut fills the space from the end of the caption to 11 pixels before the right edge,
    // drawn right-aligned. In right-to-left it fills the mirrored space.
    TRect sc = rightToLeft ? TRect{rect.left + 10, calc.top, calc.left, calc.bottom}
                           : TRect{calc.right, calc.top, rect.right - 11, calc.bottom};
    DoDrawText(canvas, ShortCutToText(shortCut_), sc, selected, DT_RIGHT | DT_SINGLELINE);
  }
}

// width and height arrive with the system's proposal and leave as the item's size. For an item
// below the bar with a 16-pixel image list and a 50-pixel caption, width is 16 + 15 + 57 = 88.
// Without images it is -7 + 57 = 50, raised to 26 + 57 = 83 from Vista on. DispatchOwnerDraw
// clamps negative results to 0.
void TMenuItem::MeasureItem(TCanvas* canvas, int& width, int& height) {
  const bool topLevel = IsTopLevel();
  TCustomImageList* images = GetImageList();
  bool glyph = true;
  if (IsLine()) {
    // A separator is 5 pixels high and draws no text.
    height = 5;
    width = -2;
    glyph = false;
  } else if (images && (imageIndex_ > -1 || !topLevel)) {
    width = images->Width();
    if (!topLevel) height = images->Height();
  } else if (HasBitmap()) {
    width = 16;
    if (!topLevel) height = 16;
  } else {
    width = -7;
    glyph = false;
  }
  if (glyph && !topLevel) width += 15;
  if (!topLevel) height += 3;
  if (!IsLine()) {
    const UINT flags = TextAlignment(this) | DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT;
    TRect r{};
    DoDrawText(canvas, caption_, r, false, flags);
    int texts = r.right - r.left + 7;
    // The system proposes no height for popup items: the text sets it.
    height = std::max(height, static_cast<int>(r.bottom - r.top) + 4);
    if (shortCut_ != scNone && !topLevel) {
      TRect s{};
      DoDrawText(canvas, ShortCutToText(shortCut_), s, false, flags);
      texts += s.right - s.left + 16;
    }
    width += texts;
    // From Vista on, the text starts at the gutter, so the width must reach it whatever the glyph.
    if (!topLevel && TextAtGutter()) width = std::max(width, kGutterTextLeft - 6 + texts);

  }
  // The handler may change both sizes last.
  if (OnMeasureItem) OnMeasureItem(this, canvas, width, height);
}

// ---- form reading ----

TComponent* TMenuItem::GetParentComponent() const {
  // Items directly under a menu's root name the menu as their parent, so the root never appears to
  // streaming.
  if (parent_ && parent_->menu_) return parent_->menu_;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent* value) {
  if (parent_) parent_->Remove(this);
  // A menu takes the item under its root item, and an item takes it as a child.
  if (auto* menu = Cast<TMenu>(value)) menu->Items()->Add(this);
  else if (auto* item = Cast<TMenuItem>(value)) item->Add(this);
}

void TMenuItem::Loaded() {
  TComponent::Loaded();
  // Actions read with the form fill only properties still at their defaults.
  if (TBasicAction* a = Action()) ActionChange(a, true);
  if (streamedRebuild_) {
    streamedRebuild_ = false;
    RebuildHandle();
  }
}

// ---- TMenu ----

BEGIN_PUBLISHED(TMenu)
  PUBLISH(AutoHotkeys, &TMenu::autoHotkeys_, &TMenu::SetAutoHotkeys)
  PUBLISH(AutoLineReduction, &TMenu::autoLineReduction_, &TMenu::SetAutoLineReduction)
  PUBLISH(BiDiMode, &TMenu::bidiMode_, &TMenu::SetBiDiMode)
  PUBLISH(Images, &TMenu::images_, &TMenu::SetImages)
  PUBLISH(OwnerDraw, &TMenu::ownerDraw_, &TMenu::SetOwnerDraw)
END_PUBLISHED

void TMenu::Create(TComponent* owner) {
  TComponent::Create(owner);
  // The root item is owned by the menu. Setting menu_ marks it as the root, and onChange_ sends
  // its changes to TMenu::MenuChanged.
  items_ = CreateMenuItem();
  items_->menu_ = this;
  items_->onChange_ = MakeEvent<&TMenu::MenuChanged>(this);
}

TMenuItem* TMenu::CreateMenuItem() { return New<TMenuItem>(this); }

void TMenu::Destroy() {
  // Freeing the root frees the whole tree.
  FreeAndNil(items_);
  TComponent::Destroy();
}

void TMenu::Loaded() {
  TComponent::Loaded();
  // Changes made while loading were suppressed, so one notice covers them all.
  MenuChanged(nullptr, nullptr, false);
}

void TMenu::MenuChanged(TObject*, TMenuItem* source, bool rebuild) {
  if (!IsLoading() && !IsDestroying()) DoChange(source, rebuild);
}

void TMenu::DoChange(TMenuItem* source, bool rebuild) {
  if (OnChange) OnChange(this, source, rebuild);
}

void TMenu::RebuildTree(TMenuItem* item) {
  // Children are rebuilt before their parent, and only items that already have a Windows menu. The
  // loop walks a copy of the list.
  for (TMenuItem* sub : std::vector<TMenuItem*>(item->items_)) RebuildTree(sub);
  if (item->handle_) item->RebuildHandle();
}

void TMenu::SetOwnerDraw(bool value) {
  if (value == ownerDraw_) return;
  ownerDraw_ = value;
  RebuildTree(items_);
}

void TMenu::SetImages(TCustomImageList* value) {
  if (value == images_) return;
  images_ = value;
  if (value) value->FreeNotification(this);
  RebuildTree(items_);
}

void TMenu::SetBiDiMode(TBiDiMode value) {
  if (value == bidiMode_) return;
  bidiMode_ = value;
  RebuildTree(items_);
}

// Requires the system's Middle East support as well as a BiDiMode other than left-to-right.
bool TMenu::IsRightToLeft() const { return GetSystemMetrics(SM_MIDEASTENABLED) && bidiMode_ != bdLeftToRight; }

void TMenu::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c && c == images_) SetImages(nullptr);
}

namespace {
// Depth first, each item before its children, then the merged partner's tree. Handle lookups skip
// items without a Windows menu, so none is created, and a null handle never matches.
TMenuItem* FindIn(TMenuItem* item, std::intptr_t value, TFindItemKind kind) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    bool match = false;
    switch (kind) {
      case TFindItemKind::fkCommand: match = sub->Command() == value; break;
      case TFindItemKind::fkHandle:
        match = value && sub->HandleAllocated() && reinterpret_cast<std::intptr_t>(sub->Handle()) == value;
        break;
    }
    if (match) return sub;
    if (TMenuItem* found = FindIn(sub, value, kind)) return found;
  }
  if (TMenuItem* merged = item->Merged()) return FindIn(merged, value, kind);
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(std::intptr_t value, TFindItemKind kind) const { return FindIn(items_, value, kind); }

bool TMenu::DispatchCommand(Word command) {
  TMenuItem* item = FindItem(command, TFindItemKind::fkCommand);
  if (!item) return false;
  // Commands are unique, so the first item found is the only one with that number.
  item->Click();
  return true;
}

bool TMenu::DispatchPopup(HMENU menu) {
  // The root's items were updated when the menu was popped up.
  if (items_->HandleAllocated() && items_->Handle() == menu) return true;
  TMenuItem* item = FindItem(reinterpret_cast<std::intptr_t>(menu), TFindItemKind::fkHandle);
  if (!item) return false;
  // A sub-menu is about to open: its children's actions are updated, then the parent item's Click
  // runs.
  item->InitiateActions();
  item->Click();
  return true;
}

bool TMenu::DispatchOwnerDraw(TMessage& m, HWND window) {
  if (m.Msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    // Item IDs from controls are not menu commands.
    if (dis->CtlType != ODT_MENU) return false;
    TMenuItem* item = FindItem(dis->itemID, TFindItemKind::fkCommand);
    if (!item) return false;
    // The menu font is selected into the system's context, and the context's state is restored
    // when the canvas goes.
    TMenuItemCanvas canvas(dis->hDC);
    DrawMenuItem(item, canvas.Canvas(), dis->rcItem, OwnerDrawStateOf(dis->itemState));
    m.Result = TRUE;
    return true;
  }
  if (m.Msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
    if (mis->CtlType != ODT_MENU) return false;
    TMenuItem* item = FindItem(mis->itemID, TFindItemKind::fkCommand);
    if (!item) return false;
    // Measuring uses the given window's context, released on scope exit.
    TWindowDC dc(window);
    TMenuItemCanvas canvas(dc.dc);
    int width = static_cast<int>(mis->itemWidth), height = static_cast<int>(mis->itemHeight);
    item->MeasureItem(canvas.Canvas(), width, height);
    mis->itemWidth = static_cast<UINT>(std::max(width, 0));
    mis->itemHeight = static_cast<UINT>(std::max(height, 0));
    m.Result = TRUE;
    return true;
  }
  return false;
}

TMenuItem* TMenu::ItemOfMenuSelect(const TMessage& m) const {
  // For a sub-menu, the low word is its position in the menu given in LParam, and the item is
  // found by the handle at that position. Otherwise the low word is the command.
  if (HIWORD(m.WParam) & MF_POPUP) {
    // A closing menu names no menu: no item.
    HMENU sub = m.LParam ? GetSubMenu(reinterpret_cast<HMENU>(m.LParam), LOWORD(m.WParam)) : nullptr;
    return FindItem(reinterpret_cast<std::intptr_t>(sub), TFindItemKind::fkHandle);
  }
  return FindItem(LOWORD(m.WParam), TFindItemKind::fkCommand);
}

// ---- TMainMenu ----

IMPLEMENT_CLASS(TMainMenu)

void TMainMenu::Destroy() {
  SetWindowHandle(nullptr);  // no window keeps a destroyed menu
  TMenu::Destroy();
}

void TMainMenu::SetWindowHandle(HWND value) {
  if (value == windowHandle_) return;
  // The old window loses the menu only if it still exists.
  if (windowHandle_ && IsWindow(windowHandle_)) ::SetMenu(windowHandle_, nullptr);
  windowHandle_ = value;
  // Attaching creates the root's Windows menu if it does not exist yet.
  if (value) ::SetMenu(value, Handle());
}

// Merging works on the root items. A null menu unmerges.
void TMainMenu::Merge(TMainMenu* menu) { Items()->MergeWith(menu ? menu->Items() : nullptr); }

void TMainMenu::Unmerge(TMainMenu* menu) {
  // Does nothing unless this menu is currently merged with the given one.
  if (menu && Items()->Merged() == menu->Items()) Merge(nullptr);
}

void TMainMenu::DoChange(TMenuItem* source, bool rebuild) {
  TMenu::DoChange(source, rebuild);
  if (windowHandle_) {
    // The window is told synchronously before the bar is redrawn.
    SendMessageA(windowHandle_, CM_MENUCHANGED, 0, 0);
    DrawMenuBar(windowHandle_);
  }
}

bool TMainMenu::DispatchWindowMessage(TMessage& m) {
  switch (m.Msg) {
    // LParam 0 rules out controls, and a notification code of 0 marks a menu rather than an
    // accelerator.
    case WM_COMMAND: return m.LParam == 0 && HIWORD(m.WParam) == 0 && DispatchCommand(LOWORD(m.WParam));
    case WM_INITMENUPOPUP: return DispatchPopup(reinterpret_cast<HMENU>(m.WParam));
    case WM_MENUSELECT: {
      TMenuItem* item = ItemOfMenuSelect(m);
      // Every selection sets the hint. An unknown item, or a closing menu, clears it.
      if (Application) Application->SetHint(item ? GetLongHint(item->Hint()) : AnsiString());
      return true;
    }
    case WM_DRAWITEM:
    // Measuring uses the attached window's context.
    case WM_MEASUREITEM: return DispatchOwnerDraw(m, windowHandle_);
  }
  return false;
}

// ---- TPopupMenu ----

BEGIN_PUBLISHED(TPopupMenu)
  PUBLISH(Alignment, &TPopupMenu::alignment_, &TPopupMenu::SetAlignment)
  PUBLISH(AutoPopup, &TPopupMenu::autoPopup_, &TPopupMenu::SetAutoPopup)
  PUBLISH(OnPopup, &TPopupMenu::OnPopup, &TPopupMenu::OnPopup)
END_PUBLISHED

void TPopupMenu::Create(TComponent* owner) {
  TMenu::Create(owner);
  // Menus are routed messages only while they are in the list.
  if (PopupList) PopupList->Add(this);
}

void TPopupMenu::Destroy() {
  if (PopupList) PopupList->Remove(this);
  TMenu::Destroy();
}

void TPopupMenu::DoPopup(TObject* sender) {
  if (OnPopup) OnPopup(sender);
}

// The order matters: OnPopup may change items, so actions update next, then hotkeys and lines are
// recomputed, and only then is the Windows menu built and shown. The list's hidden window owns the
// popup, so its commands arrive in TPopupList::WndProc.
void TPopupMenu::Popup(int x, int y) {
  popupPoint_ = Point(x, y);
  DoPopup(this);
  Items()->InitiateActions();
  Items()->RethinkHotkeys();
  Items()->RethinkLines();
  const UINT align = alignment_ == paRight ? TPM_RIGHTALIGN : alignment_ == paCenter ? TPM_CENTERALIGN : TPM_LEFTALIGN;
  TrackPopupMenu(Items()->Handle(), align | TPM_RIGHTBUTTON, x, y, 0, PopupList->Window(), nullptr);
}

// ---- TPopupList ----

IMPLEMENT_CLASS(TPopupList)

void TPopupList::Create() { window_ = AllocateHWnd(MakeEvent<&TPopupList::MainWndProc>(this)); }

void TPopupList::Destroy() {
  DeallocateHWnd(window_);
  window_ = nullptr;
}

void TPopupList::Add(TPopupMenu* menu) {
  // A menu appears at most once, so it gets each message once.
  if (!Contains(menu)) menus_.push_back(menu);
}

void TPopupList::Remove(TPopupMenu* menu) { menus_.erase(std::remove(menus_.begin(), menus_.end(), menu), menus_.end()); }

bool TPopupList::Contains(const TPopupMenu* menu) const {
  return std::find(menus_.begin(), menus_.end(), menu) != menus_.end();
}

void TPopupList::WndProc(TMessage& m) {
  // A handler may free menus: each loop stops at the first that answers.
  switch (m.Msg) {
    case WM_COMMAND:
      for (int i = 0; i < Count(); ++i)
        if (menus_[i]->DispatchCommand(LOWORD(m.WParam))) return;
      break;
    case WM_INITMENUPOPUP:
      for (int i = 0; i < Count(); ++i)
        if (menus_[i]->DispatchPopup(reinterpret_cast<HMENU>(m.WParam))) return;
      break;
    case WM_MENUSELECT:
      for (int i = 0; i < Count(); ++i)
        if (TMenuItem* item = menus_[i]->ItemOfMenuSelect(m)) {
          if (Application) Application->SetHint(GetLongHint(item->Hint()));
          return;
        }
      if (Application) Application->SetHint(AnsiString());
      return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      for (int i = 0; i < Count(); ++i)
        if (menus_[i]->DispatchOwnerDraw(m, window_)) return;
      break;
  }
  // Messages no menu took go to the default window procedure.
  m.Result = DefWindowProcA(window_, m.Msg, m.WParam, m.LParam);
}

// ---- TMenuActionLink ----

IMPLEMENT_CLASS(TMenuActionLink)

void TMenuActionLink::AssignClient(TObject* client) { client_ = Cast<TMenuItem>(client); }

bool TMenuActionLink::IsCaptionLinked() {
  // Captions match without case and without hotkey marks, so a mark added by RethinkHotkeys does
  // not break the link.
  return TActionLink::IsCaptionLinked() && AnsiSameCaption(client_->Caption(), CustomAction()->Caption());
}
bool TMenuActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && client_->Checked() == CustomAction()->Checked();
}
bool TMenuActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && client_->Enabled() == CustomAction()->Enabled();
}
bool TMenuActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() && client_->HelpContext() == CustomAction()->HelpContext();
}
bool TMenuActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && client_->Hint() == CustomAction()->Hint();
}
bool TMenuActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && client_->ImageIndex() == CustomAction()->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && client_->ShortCut() == CustomAction()->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && client_->Visible() == CustomAction()->Visible();
}
bool TMenuActionLink::IsOnExecuteLinked() {
  // Linked only while the item's OnClick is still the action's own handler.
  return TActionLink::IsOnExecuteLinked() && action_ && client_->OnClick == action_->OnExecute();
}

// Each change from the action is copied only while the item's value still matches, so a value set
// on the item itself stays put.
void TMenuActionLink::SetCaption(const AnsiString& value) {
  if (IsCaptionLinked()) client_->SetCaption(value);
}
void TMenuActionLink::SetChecked(bool value) {
  if (IsCheckedLinked()) client_->SetChecked(value);
}
void TMenuActionLink::SetEnabled(bool value) {
  if (IsEnabledLinked()) client_->SetEnabled(value);
}
void TMenuActionLink::SetHelpContext(int value) {
  if (IsHelpContextLinked()) client_->SetHelpContext(value);
}
void TMenuActionLink::SetHint(const AnsiString& value) {
  if (IsHintLinked()) client_->SetHint(value);
}
void TMenuActionLink::SetImageIndex(int value) {
  if (IsImageIndexLinked()) client_->SetImageIndex(value);
}
void TMenuActionLink::SetShortCut(TShortCut value) {
  if (IsShortCutLinked()) client_->SetShortCut(value);
}
void TMenuActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) client_->SetVisible(value);
}
void TMenuActionLink::SetOnExecute(const TNotifyEvent& value) {
  if (IsOnExecuteLinked()) client_->OnClick = value;
}

// ---- unit start-up ----

void InitializeMenus() {
  // Registering lets streaming create these classes. PopupList must exist before any popup menu is
  // created, or that menu is never added to it.
  RegisterClasses({TMenuItem::StaticClass(), TMainMenu::StaticClass(), TPopupMenu::StaticClass()});
  PopupList = New<TPopupList>();
}

void FinalizeMenus() {
  // Called after the popup menus are gone. Their Destroy skips the list once it is null.
  FreeAndNil(PopupList);
}
