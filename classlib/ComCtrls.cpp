/*
 * Wraps the common controls and the rich-edit control as components: a tool bar with its buttons,
 * a tab control with a page control and tab sheets, a rich edit with pluggable file conversions, a
 * date-time picker, a list view and a tree view. The controls keep their content in fields, lists
 * or saved streams while they have no window, and write it into the window in CreateWnd; where a
 * DestroyWnd is given it saves what the window holds so that a recreated window gets it back.
 * Window notifications arrive through Dispatch as CN_COMMAND or CN_NOTIFY and become clicks,
 * change events, dock handling or custom-draw callbacks. InitializeComCtrls seeds the conversion
 * list that RegisterConversionFormat extends, and FinalizeComCtrls empties that list and unloads
 * the rich-edit library.
 */
#include "ComCtrls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <commdlg.h>

#include "ActnList.h"
#include "Forms.h"

// Registers the window classes named by the ICC flags, so that CreateSubClass can find the class
// when the window is made; when the extended call fails, the older call with no class selection is
// used instead.
void InitCommonControl(DWORD controlClasses) {
  INITCOMMONCONTROLSEX icc{sizeof icc, controlClasses};
  if (!InitCommonControlsEx(&icc)) InitCommonControls();
}

namespace {

// The controls here are driven through the 8-bit variants of messages and structures, so every
// direct send goes through SendMessageA.
LRESULT Send(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(wnd, msg, w, l); }
template <class T> LPARAM Ptr(T* p) { return reinterpret_cast<LPARAM>(p); }

// Sets a flag for as long as it lives.
class TFlagScope {
 public:
  // The previous value is saved and restored rather than cleared, so nested scopes on the same
  // flag unwind correctly; TToolBar uses it for rewriting_ and repositioning_ so that its handlers
  // can tell which path set them off.
  explicit TFlagScope(bool& flag) : flag_(flag), old_(flag) { flag = true; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// A control's canvas drawing on a foreign device context for as long as
// it lives (custom drawing).
class TCanvasOnDC {
 public:
  // FreeHandle drops any device context the canvas got for itself, then the lock is taken and the
  // notification's context is bound; the destructor unbinds it before unlocking, so the canvas is
  // never left holding a context that belongs to the custom-draw message.
  TCanvasOnDC(TControlCanvas* canvas, HDC dc) : canvas_(canvas) {
    canvas->FreeHandle();
    canvas->Lock();
    canvas->SetHandle(dc);
  }
  ~TCanvasOnDC() {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
  }
  TCanvasOnDC(const TCanvasOnDC&) = delete;
  TCanvasOnDC& operator=(const TCanvasOnDC&) = delete;

 private:
  TControlCanvas* canvas_;
};

// The rich-edit library: the 2.0 one, else the first version.
HMODULE richEditModule = nullptr;
const char* richEditClass = nullptr;

// Loads at most once while it succeeds; when neither library loads, both globals stay null, the
// next call tries again and TCustomRichEdit keeps the plain edit class. richEditClass is the class
// name the loaded library registers.
void LoadRichEditLibrary() {
  if (richEditModule) return;
  if ((richEditModule = LoadLibraryA("RICHED20.DLL"))) richEditClass = "RichEdit20A";
  else if ((richEditModule = LoadLibraryA("RICHED32.DLL"))) richEditClass = "RICHEDIT";
}

// An extension, stored lowercase and without its dot, mapped to the TConversion class used for
// files with it; the list is searched front to back and new entries go in front, so the newest
// registration for an extension wins.
struct TConversionFormat {
  AnsiString extension;
  TClass conversionClass;
};
std::vector<TConversionFormat> conversionFormats;

}  // namespace

// ---- TToolButton ----

BEGIN_PUBLISHED(TToolButton)
  PUBLISH(Caption, &TToolButton::Caption, &TToolButton::SetCaption)
  PUBLISH(Hint, &TToolButton::Hint, &TToolButton::SetHint)
  PUBLISH(AutoSize, &TToolButton::AutoSize, &TToolButton::SetAutoSize)
  PUBLISH(Down, &TToolButton::down_, &TToolButton::SetDown)
  PUBLISH(DropdownMenu, &TToolButton::dropdownMenu_, &TToolButton::SetDropdownMenu)
  PUBLISH(Grouped, &TToolButton::grouped_, &TToolButton::SetGrouped)
  PUBLISH(ImageIndex, &TToolButton::imageIndex_, &TToolButton::SetImageIndex)
  PUBLISH(MenuItem, &TToolButton::menuItem_, &TToolButton::SetMenuItem)
  PUBLISH(Style, &TToolButton::style_, &TToolButton::SetStyle)
END_PUBLISHED

void TToolButton::Create(TComponent* owner) {
  // The inherited control style is replaced by csSetCaption alone; the 23 by 22 default size holds
  // until the bar places the button.
  TGraphicControl::Create(owner);
  controlStyle_ = TControlStyle{csSetCaption};
  SetBounds(0, 0, 23, 22);
}

// Null whenever the button's parent is not a TToolBar, so every bar call below is guarded by this
// test.
TToolBar* TToolButton::ToolBar() const { return Cast<TToolBar>(Parent()); }

// The position in the bar's buttons_ list, which ButtonRecord also uses as the button's command
// identifier in the window; -1 without a bar.
int TToolButton::Index() const {
  const TToolBar* bar = ToolBar();
  return bar ? bar->IndexOfButton(this) : -1;
}

// Caption and enabled changes rewrite only this button's record in the window; a visibility change
// goes through HideButton, which toggles the hidden state without rebuilding the bar. Other
// messages reach the base class.
void TToolButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED: UpdateControl(); return;
    case CM_VISIBLECHANGED:
      if (TToolBar* bar = ToolBar()) bar->HideButton(this);
      return;
  }
  TGraphicControl::Dispatch(m);
}

void TToolButton::UpdateControl() {
  if (TToolBar* bar = ToolBar()) bar->UpdateButton(Index());
}

// A button that is not a drop-down button and has a drop-down menu or a menu item with sub-items
// shows that menu instead of clicking. Without an OnClick handler or an action, a button linked to
// a menu item clicks the item.
void TToolButton::Click() {
  if (style_ != tbsDropDown && CheckMenuDropdown()) return;
  if (!OnClick && !Action() && menuItem_) return menuItem_->Click();
  TGraphicControl::Click();
}

// The menu opens at the button's bottom-left corner in screen coordinates, and a popup menu takes
// precedence over a menu item. TPM_RETURNCMD makes TrackPopupMenu return the chosen command, 0
// when dismissed, which is then dispatched through the item's menu. True whenever a menu was
// shown, also when nothing was chosen; the bar must be present, as its window owns the menu.
bool TToolButton::CheckMenuDropdown() {
  const POINT at = ClientToScreen(POINT{0, Height()});
  if (dropdownMenu_) {
    dropdownMenu_->SetPopupComponent(this);
    dropdownMenu_->Popup(at.x, at.y);
    return true;
  }
  if (!menuItem_ || menuItem_->Count() == 0) return false;
  const UINT command = TrackPopupMenu(menuItem_->Handle(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.x, at.y, 0,
                                      ToolBar()->Handle(), nullptr);
  if (TMenu* menu = command ? menuItem_->GetParentMenu() : nullptr) menu->DispatchCommand(static_cast<Word>(command));
  return true;
}

// The width is compared before the base call changes it. Separators are rewritten only when their
// width changes from outside: while the bar's RepositionButtons places them (repositioning_ set),
// rewriting would trigger yet another reposition.
void TToolButton::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != Width();
  TGraphicControl::SetBounds(left, top, width, height);
  // A separator's width is its record's image field.
  if (resized && (style_ == tbsSeparator || style_ == tbsDivider))
    if (TToolBar* bar = ToolBar(); bar && !bar->repositioning_) UpdateControl();
}

// Each property setter below returns at once on an unchanged value and otherwise rewrites this
// button's record in the bar's window.
void TToolButton::SetAutoSize(bool v) {
  if (v == AutoSize()) return;
  TGraphicControl::SetAutoSize(v);
  UpdateControl();
}

void TToolButton::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  UpdateControl();
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (v == style_) return;
  style_ = v;
  UpdateControl();
}

void TToolButton::SetGrouped(bool v) {
  if (v == grouped_) return;
  grouped_ = v;
  UpdateControl();
}

void TToolButton::SetDown(bool v) {
  if (v == down_) return;
  down_ = v;
  UpdateControl();
}

// The free notification lets Notification clear the pointer when the menu is destroyed; it is
// taken off the old menu first so that only the current menu reports to this button.
void TToolButton::SetDropdownMenu(TPopupMenu* v) {
  if (v == dropdownMenu_) return;
  if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
  dropdownMenu_ = v;
  if (v) v->FreeNotification(this);
}

// Action, caption, check state, enabled state, hint, image index and visibility are copied from
// the item when it is linked. The free notification is added only for a different item, and a null
// item only drops the link, leaving the copied properties as they are.
void TToolButton::SetMenuItem(TMenuItem* v) {
  if (menuItem_ && v != menuItem_) menuItem_->RemoveFreeNotification(this);
  if (v) {
    if (v != menuItem_) v->FreeNotification(this);
    SetAction(v->Action());
    SetCaption(v->Caption());
    SetDown(v->Checked());
    SetEnabled(v->Enabled());
    SetHint(v->Hint());
    SetImageIndex(v->ImageIndex());
    SetVisible(v->Visible());
  }
  menuItem_ = v;
}

// Links to destroyed components are cleared here, so Click and CheckMenuDropdown see null rather
// than a freed menu or item.
void TToolButton::Notification(TComponent* c, TOperation op) {
  TGraphicControl::Notification(c, op);
  if (op != opRemove) return;
  if (c == dropdownMenu_) dropdownMenu_ = nullptr;
  if (c == menuItem_) menuItem_ = nullptr;
}

TClass TToolButton::GetActionLinkClass() const { return TToolButtonActionLink::StaticClass(); }

// ---- TToolBar ----

BEGIN_PUBLISHED(TToolBar)
  PUBLISH(Caption, &TToolBar::Caption, &TToolBar::SetCaption)
  PUBLISH(Hint, &TToolBar::Hint, &TToolBar::SetHint)
  PUBLISH(AutoSize, &TToolBar::AutoSize, &TToolBar::SetAutoSize)
  PUBLISH(ButtonHeight, &TToolBar::buttonHeight_, &TToolBar::SetButtonHeight)
  PUBLISH(ButtonWidth, &TToolBar::buttonWidth_, &TToolBar::SetButtonWidth)
  PUBLISH(Flat, &TToolBar::flat_, &TToolBar::SetFlat)
  PUBLISH(Images, &TToolBar::images_, &TToolBar::SetImages)
  PUBLISH(List, &TToolBar::list_, &TToolBar::SetList)
  PUBLISH(Menu, &TToolBar::menu_, &TToolBar::SetMenu)
  PUBLISH(ShowCaptions, &TToolBar::showCaptions_, &TToolBar::SetShowCaptions)
  PUBLISH(Wrapable, &TToolBar::wrapable_, &TToolBar::SetWrapable)
  PUBLISH(OnCustomDraw, &TToolBar::OnCustomDraw, &TToolBar::OnCustomDraw)
  PUBLISH(OnCustomDrawButton, &TToolBar::OnCustomDrawButton, &TToolBar::OnCustomDrawButton)
END_PUBLISHED

void TToolBar::Create(TComponent* owner) {
  // canvas_ serves only custom drawing, where it is bound to the window's device context for the
  // length of each handler. The bar defaults to 150 by 29 pixels and aligned to the top.
  TWinControl::Create(owner);
  controlStyle_ = TControlStyle{csAcceptsControls, csDoubleClicks, csMenuEvents, csSetCaption};
  canvas_ = New<TControlCanvas>();
  canvas_->SetControl(this);
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
}

void TToolBar::Destroy() {
  TWinControl::Destroy();
  FreeAndNil(canvas_);
}

// -1 when the button is not in the list.
int TToolBar::IndexOfButton(const TToolButton* button) const {
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  return it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
}

// Hands the message to DefaultHandler instead of Dispatch, so TToolBar::Dispatch never sees it;
// Perform, by contrast, goes through Dispatch. UpdateButton relies on the difference: its
// TB_SETBUTTONINFOA goes through Perform to reach ReplaceButton, while the messages ReplaceButton
// sends go through here and cannot loop back.
LRESULT TToolBar::Default(UINT msg, WPARAM w, LPARAM l) {
  TMessage m = MakeMessage(msg, w, l);
  DefaultHandler(m);
  return m.Result;
}

// The common-control classes are registered before the base call and CreateSubClass look up
// ToolbarWindow32. The CCS flags stop the window from moving and sizing itself to its parent and
// drop its top divider, and the class redraw bits are removed so that resizing does not repaint
// the whole bar.
void TToolBar::CreateParams(TCreateParams& params) {
  InitCommonControl(ICC_BAR_CLASSES);
  TWinControl::CreateParams(params);
  CreateSubClass(params, "ToolbarWindow32");
  // The library places and sizes the bar itself.
  params.Style |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NORESIZE | CCS_NODIVIDER;
  if (flat_) params.Style |= TBSTYLE_FLAT;
  if (list_) params.Style |= TBSTYLE_LIST;
  if (wrapable_) params.Style |= TBSTYLE_WRAPABLE;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// TB_BUTTONSTRUCTSIZE has to come before any insertion so the window knows the TBBUTTON layout;
// TBSTYLE_EX_DRAWDDARROWS gives drop-down buttons a separate arrow that sends TBN_DROPDOWN. The
// image list is set before RecreateButtons inserts buttons, so their image indexes point into it.
void TToolBar::CreateWnd() {
  TWinControl::CreateWnd();
  Default(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  Default(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  Default(TB_SETIMAGELIST, 0, images_ ? Ptr(images_->Handle()) : 0);
  RecreateButtons();
}

// While loading, InsertButton and RecreateButtons return early, so the window is filled here once
// the whole form has been read.
void TToolBar::Loaded() {
  TWinControl::Loaded();
  RecreateButtons();
}

void TToolBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND: {
      // The command identifier is the button's index; identifiers at or past the button count are
      // ignored with result 0.
      const int index = LOWORD(m.WParam);
      m.Result = 0;
      if (index >= ButtonCount()) return;
      // The window toggled the check buttons itself.
      for (int i = 0; i < ButtonCount(); ++i)
        if (buttons_[i]->style_ == tbsCheck) buttons_[i]->down_ = Default(TB_ISBUTTONCHECKED, i) != 0;
      buttons_[index]->Click();
      return;
    }
    case CN_NOTIFY: return CNNotify(m);
    // WParam is the child control and LParam is nonzero when it is inserted and zero when it is
    // removed; children that are not tool buttons are ignored.
    case CM_CONTROLCHANGE:
      if (auto* button = Cast<TToolButton>(reinterpret_cast<TObject*>(m.WParam))) {
        if (m.LParam) InsertButton(button);
        else RemoveButton(button);
      }
      return;
    case TB_SETBUTTONINFOA:
    case TB_SETBUTTONINFOW:
      // Only a message sent by UpdateButton (rewriting_ set) is turned into delete and insert; the
      // same message from elsewhere reaches the window unchanged.
      if (rewriting_) return ReplaceButton(m);
      break;
  }
  TWinControl::Dispatch(m);
}

// Mouse messages are not routed to the TToolButton graphic controls: the window handles the clicks
// itself and reports them as commands.
bool TToolBar::IsControlMouseMsg(TMessage&) { return false; }

void TToolBar::InsertButton(TToolButton* button) {
  // A button placed in code goes before the first one that is not left
  // of it; a form's buttons keep their order.
  int index = ButtonCount();
  // For example, with buttons at Left 0, 23 and 46 and a new one at Left 30, the first button not
  // left of it is the one at 46, so the new button goes to index 2.
  if (!button->IsLoading())
    for (int i = 0; i < ButtonCount(); ++i)
      if (buttons_[i]->Left() >= button->Left()) {
        index = i;
        break;
      }
  buttons_.insert(buttons_.begin() + index, button);
  // Without a window, or while either is loading, only the list changes; CreateWnd or Loaded fills
  // the window later.
  if (!HandleAllocated() || IsLoading()) return;
  if (index + 1 < ButtonCount()) return RecreateButtons();  // the commands are the positions
  // A button appended at the end is inserted alone, but every button is repositioned and the
  // height adjusted, since the new one may wrap to a new row.
  InsertButtonIntoWindow(index);
  RepositionButtons();
  AdjustSize();
}

// The window is rebuilt because every later button's index, which is its command identifier, moves
// down by one; during the bar's own destruction the window goes anyway, so nothing is rebuilt.
void TToolBar::RemoveButton(TToolButton* button) {
  const int index = IndexOfButton(button);
  if (index < 0) return;
  buttons_.erase(buttons_.begin() + index);
  if (!IsDestroying()) RecreateButtons();
}

void TToolBar::RecreateButtons() {
  if (IsLoading()) return;
  if (!HandleAllocated()) {
    // Until the window places them, buttons have the size it will give
    // them, so that sizes taken from them early hold.
    for (TToolButton* b : buttons_)
      if (b->style_ != tbsSeparator && b->style_ != tbsDivider && !b->AutoSize())
        b->SetBounds(b->Left(), b->Top(), buttonWidth_, buttonHeight_);
    return;
  }
  // Buttons are deleted from position 0 until none is left; the break ends the loop when the
  // window refuses a deletion, instead of spinning forever.
  while (Default(TB_BUTTONCOUNT) > 0)
    if (!Default(TB_DELETEBUTTON, 0)) break;
  // Without an image list a 16 by 15 bitmap size is used; both sizes are set before the buttons
  // are inserted, and the buttons then go in list order so that window position i is list index i.
  const int imageWidth = images_ ? images_->Width() : 16, imageHeight = images_ ? images_->Height() : 15;
  Default(TB_SETBITMAPSIZE, 0, MAKELPARAM(imageWidth, imageHeight));
  Default(TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth_, buttonHeight_));
  for (int i = 0; i < ButtonCount(); ++i) InsertButtonIntoWindow(i);
  RepositionButtons();
  AdjustSize();
}

TBBUTTON TToolBar::ButtonRecord(int index) {
  // Indexed by TToolButtonStyle, so the order must match the enumeration: button, check,
  // drop-down, then separator and divider, which both become TBSTYLE_SEP.
  static const BYTE styles[] = {TBSTYLE_BUTTON, TBSTYLE_CHECK, TBSTYLE_DROPDOWN, TBSTYLE_SEP, TBSTYLE_SEP};
  TToolButton* b = buttons_[index];
  TBBUTTON r{};
  const bool separator = b->style_ == tbsSeparator || b->style_ == tbsDivider;
  // For a separator the image field carries its width in pixels; a negative image index becomes
  // I_IMAGENONE, so the button has no image at all.
  r.iBitmap = separator ? b->Width() : (b->imageIndex_ < 0 ? I_IMAGENONE : b->imageIndex_);
  r.idCommand = index;
  r.fsStyle = styles[b->style_];
  if (b->AutoSize()) r.fsStyle |= BTNS_AUTOSIZE;
  if (b->grouped_) r.fsStyle |= TBSTYLE_GROUP;
  if (b->Enabled()) r.fsState |= TBSTATE_ENABLED;
  if (b->down_) r.fsState |= TBSTATE_CHECKED;
  if (!b->Visible()) r.fsState |= TBSTATE_HIDDEN;
  // dwData carries the button itself, and iString -1 means no caption string unless captions are
  // shown.
  r.dwData = reinterpret_cast<DWORD_PTR>(b);
  r.iString = -1;
  if (showCaptions_) {
    // The window shows captions only when every button has one; the
    // string list ends with a second zero.
    AnsiString text = b->Caption();
    if (text.empty()) text = " ";
    text.push_back('\0');
    // TB_ADDSTRINGA reads a list of strings ended by an empty one, so the extra terminator after
    // the caption ends the list; the result is the index of the added string, which the record
    // refers to.
    r.iString = Perform(TB_ADDSTRINGA, 0, Ptr(text.c_str()));
  }
  return r;
}

// The record is inserted before window position index, matching the button's position in the list.
void TToolBar::InsertButtonIntoWindow(int index) {
  TBBUTTON record = ButtonRecord(index);
  Perform(TB_INSERTBUTTONA, index, Ptr(&record));
}

void TToolBar::UpdateButton(int index) {
  // Calls for a missing window, while loading, or with an index outside the list (such as the -1
  // of a button not on the bar) are ignored.
  if (!HandleAllocated() || IsLoading() || index < 0 || index >= ButtonCount()) return;
  TBBUTTON record = ButtonRecord(index);
  {
    // rewriting_ is set only around the Perform, so Dispatch routes exactly this message to
    // ReplaceButton.
    TFlagScope rewriting(rewriting_);
    Perform(TB_SETBUTTONINFOA, index, Ptr(&record));
  }
  RepositionButtons();
  AdjustSize();
}

// The record UpdateButton sent is a full TBBUTTON, so the button at WParam is deleted and the
// record inserted at the same position with the insert message of the same character set.
// Redrawing is switched off in between and the whole window invalidated afterwards; the result is
// the insert's result.
void TToolBar::ReplaceButton(TMessage& m) {
  const UINT insert = m.Msg == TB_SETBUTTONINFOW ? TB_INSERTBUTTONW : TB_INSERTBUTTONA;
  Default(WM_SETREDRAW, FALSE);
  Default(TB_DELETEBUTTON, m.WParam);
  m.Result = Default(insert, m.WParam, m.LParam);
  Default(WM_SETREDRAW, TRUE);
  InvalidateRect(handle_, nullptr, TRUE);
}

void TToolBar::HideButton(TToolButton* button) {
  if (!HandleAllocated() || IsLoading()) return;
  // TB_HIDEBUTTON takes the command identifier, which equals the index here; the LParam is TRUE to
  // hide the button and FALSE to show it.
  Default(TB_HIDEBUTTON, IndexOfButton(button), MAKELPARAM(!button->Visible(), 0));
  RepositionButtons();
  AdjustSize();
}

// Copies each visible button's rectangle from the window into its bounds; hidden buttons, and any
// whose rectangle the window does not return, keep their old bounds. repositioning_ stops
// separators' SetBounds from rewriting the window meanwhile.
void TToolBar::RepositionButtons() {
  if (!HandleAllocated()) return;
  TFlagScope repositioning(repositioning_);
  for (int i = 0; i < ButtonCount(); ++i) {
    RECT r{};
    if (buttons_[i]->Visible() && Default(TB_GETITEMRECT, i, Ptr(&r)))
      buttons_[i]->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

// The height becomes the lowest bottom edge of a visible button plus the non-client height: with
// buttons ending at 22, Height 29 and ClientHeight 25, the new height is 26. Bars aligned to the
// client or to a side are left alone, and so is a bar with no visible button.
void TToolBar::AdjustSize() {
  if (!AutoSize() || !HandleAllocated() || IsLoading()) return;
  if (Align() == alClient || Align() == alLeft || Align() == alRight) return;
  int bottom = 0;
  for (TToolButton* b : buttons_)
    if (b->Visible()) bottom = std::max(bottom, b->Top() + b->Height());
  if (bottom > 0) SetHeight(bottom + Height() - ClientHeight());
}

// Button width and height only change the size message and the records, so the buttons are rebuilt
// in the existing window.
void TToolBar::SetButtonWidth(int v) {
  if (v == buttonWidth_) return;
  buttonWidth_ = v;
  RecreateButtons();
}

void TToolBar::SetButtonHeight(int v) {
  if (v == buttonHeight_) return;
  buttonHeight_ = v;
  RecreateButtons();
}

// Captions, flat look, list layout and wrapping all depend on creation-time window styles or on
// strings added while buttons are inserted, so these setters make a new window.
void TToolBar::SetShowCaptions(bool v) {
  if (v == showCaptions_) return;
  showCaptions_ = v;
  RecreateWnd();
}

void TToolBar::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  RecreateWnd();
}

void TToolBar::SetList(bool v) {
  if (v == list_) return;
  list_ = v;
  RecreateWnd();
}

void TToolBar::SetWrapable(bool v) {
  if (v == wrapable_) return;
  wrapable_ = v;
  RecreateWnd();
}

// The window gets the new list at once, and the buttons are rebuilt because the bitmap size comes
// from the list's image size.
void TToolBar::SetImages(TCustomImageList* v) {
  if (v == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = v;
  if (v) v->FreeNotification(this);
  if (!HandleAllocated()) return;
  Default(TB_SETIMAGELIST, 0, v ? Ptr(v->Handle()) : 0);
  RecreateButtons();
}

// Setting a menu replaces every button with one per top-level item; setting null only drops the
// link and keeps the buttons.
void TToolBar::SetMenu(TMainMenu* v) {
  if (v == menu_) return;
  if (menu_) menu_->RemoveFreeNotification(this);
  menu_ = v;
  if (!v) return;
  v->FreeNotification(this);
  FillFromMenu(v, TToolButton::StaticClass());
}

void TToolBar::FillFromMenu(TMainMenu* menu, TClass buttonClass) {
  while (ButtonCount() > 0) Free(buttons_.back());
  // Each new button goes in front, so the last item is made first.
  for (int i = menu->Items()->Count() - 1; i >= 0; --i) {
    // A new button sits at Left 0 and is not loading, so InsertButton puts it in front of every
    // existing button, which is why the items are walked from the last.
    auto* button = static_cast<TToolButton*>(CreateComponent(buttonClass, this));
    try {
      button->SetAutoSize(true);
      button->SetGrouped(true);
      button->SetParent(this);
      button->SetMenuItem(menu->Items()->Items(i));
    } catch (...) {
      Free(button);
      throw;
    }
  }
}

// When the image list goes, the window also drops its handle to it unless the bar itself is being
// destroyed.
void TToolBar::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  if (op != opRemove) return;
  if (c == menu_) menu_ = nullptr;
  if (c == images_) {
    images_ = nullptr;
    if (HandleAllocated() && !IsDestroying()) Default(TB_SETIMAGELIST, 0, 0);
  }
}

void TToolBar::CNNotify(TMessage& m) {
  const auto* header = reinterpret_cast<const NMHDR*>(m.LParam);
  switch (header->code) {
    case NM_CUSTOMDRAW: return CustomDraw(m);
    case TBN_DROPDOWN: {
      // iItem is the command identifier, which is the button's index; TBDDRET_DEFAULT is returned
      // whether or not the index is valid.
      const int index = reinterpret_cast<const NMTOOLBARA*>(m.LParam)->iItem;
      m.Result = TBDDRET_DEFAULT;
      if (index >= 0 && index < ButtonCount()) buttons_[index]->CheckMenuDropdown();
      return;
    }
  }
  // Every other notification code is answered with 0.
  m.Result = 0;
}

// At the pre-paint stage OnCustomDraw may clear defaultDraw to skip the window's drawing;
// otherwise per-button notifications are asked for only when OnCustomDrawButton is set. At the
// item stage dwItemSpec is the command identifier, so it indexes buttons_ directly, and an
// out-of-range value leaves the default drawing.
void TToolBar::CustomDraw(TMessage& m) {
  auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(m.LParam);
  m.Result = CDRF_DODEFAULT;
  bool defaultDraw = true;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      if (OnCustomDraw) {
        TCanvasOnDC bound(canvas_, draw->nmcd.hdc);
        OnCustomDraw(this, draw->nmcd.rc, defaultDraw);
      }
      if (!defaultDraw) m.Result = CDRF_SKIPDEFAULT;
      else if (OnCustomDrawButton) m.Result = CDRF_NOTIFYITEMDRAW;
      return;
    case CDDS_ITEMPREPAINT: {
      const auto index = static_cast<std::size_t>(draw->nmcd.dwItemSpec);
      if (!OnCustomDrawButton || index >= buttons_.size()) return;
      const auto state = TCustomDrawState::FromBits(draw->nmcd.uItemState & 0x1FF);
      {
        TCanvasOnDC bound(canvas_, draw->nmcd.hdc);
        OnCustomDrawButton(this, buttons_[index], state, defaultDraw);
      }
      if (!defaultDraw) m.Result = CDRF_SKIPDEFAULT;
      return;
    }
  }
}

// ---- TTabStrings ----

IMPLEMENT_CLASS(TTabStrings)

void TTabStrings::Create(TCustomTabControl* tabControl) { tabControl_ = tabControl; }

// Without a window the text comes from savedTabs_. With one, the buffer holds 4096 bytes and
// cchTextMax limits the window to it, so a longer caption comes back cut; a failed query, such as
// a bad index, throws EListError.
AnsiString TTabStrings::Get(int index) const {
  if (!tabControl_->HandleAllocated()) return tabControl_->savedTabs_->Get(index);
  char text[4096] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  if (!tabControl_->Perform(TCM_GETITEMA, index, Ptr(&item)))
    throw EListError(Format("Failed to retrieve tab at index %d", {index}));
  return item.pszText ? item.pszText : "";
}

// The count comes from the saved list or from the window, whichever holds the tabs now.
int TTabStrings::GetCount() const {
  if (!tabControl_->HandleAllocated()) return tabControl_->savedTabs_->Count();
  return static_cast<int>(tabControl_->Perform(TCM_GETITEMCOUNT));
}

TObject* TTabStrings::GetObject(int index) const {
  if (!tabControl_->HandleAllocated()) return tabControl_->savedTabs_->GetObject(index);
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  if (!tabControl_->Perform(TCM_GETITEMA, index, Ptr(&item)))
    throw EListError(Format("Failed to get object at index %d", {index}));
  return reinterpret_cast<TObject*>(item.lParam);
}

// Both paths end in TabsChanged, because a longer or shorter caption can change the number of tab
// rows and so the display area.
void TTabStrings::Put(int index, const AnsiString& s) {
  if (!tabControl_->HandleAllocated()) {
    tabControl_->savedTabs_->Put(index, s);
  } else {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(s.c_str());
    if (!tabControl_->Perform(TCM_SETITEMA, index, Ptr(&item)))
      throw EListError(Format("Failed to set tab \"%s\" at index %d", {s, index}));
  }
  tabControl_->TabsChanged();
}

// Only the object changes, which does not affect the layout, so TabsChanged is not called.
void TTabStrings::PutObject(int index, TObject* obj) {
  if (!tabControl_->HandleAllocated()) return tabControl_->savedTabs_->PutObject(index, obj);
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  item.lParam = reinterpret_cast<LPARAM>(obj);
  if (!tabControl_->Perform(TCM_SETITEMA, index, Ptr(&item)))
    throw EListError(Format("Failed to set object at index %d", {index}));
}

void TTabStrings::Insert(int index, const AnsiString& s) {
  TCustomTabControl* tc = tabControl_;
  if (!tc->HandleAllocated()) {
    // As the window does: the first tab is selected, a tab in front of
    // the selected one moves the selection along.
    tc->savedTabs_->Insert(index, s);
    // For example, with the saved selection at 2, inserting at 1 moves it to 3 and inserting at 3
    // leaves it at 2; the first tab into an empty list becomes selected. With no selection and
    // other tabs present it stays -1.
    if (tc->savedTabIndex_ < 0 && tc->savedTabs_->Count() == 1) tc->savedTabIndex_ = 0;
    else if (index <= tc->savedTabIndex_) ++tc->savedTabIndex_;
  } else {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(s.c_str());
    // TCM_INSERTITEMA returns the new index, or -1 on failure.
    if (tc->Perform(TCM_INSERTITEMA, index, Ptr(&item)) < 0)
      throw EListError(Format("Failed to set tab \"%s\" at index %d", {s, index}));
  }
  tc->TabsChanged();
}

void TTabStrings::Delete(int index) {
  TCustomTabControl* tc = tabControl_;
  if (!tc->HandleAllocated()) {
    tc->savedTabs_->Delete(index);
    // Deleting the selected tab leaves no selection; deleting one before it moves it back, so
    // deleting 1 with 3 selected gives 2.
    if (index == tc->savedTabIndex_) tc->savedTabIndex_ = -1;
    else if (index < tc->savedTabIndex_) --tc->savedTabIndex_;
  } else if (!tc->Perform(TCM_DELETEITEM, index)) {
    throw EListError(Format("Failed to delete tab at index %d", {index}));
  }
  tc->TabsChanged();
}

// Clearing the saved list also drops the saved selection; the window drops its own when emptied.
void TTabStrings::Clear() {
  TCustomTabControl* tc = tabControl_;
  if (!tc->HandleAllocated()) {
    tc->savedTabs_->Clear();
    tc->savedTabIndex_ = -1;
  } else {
    tc->Perform(TCM_DELETEALLITEMS);
  }
  tc->TabsChanged();
}

// ---- TCustomTabControl ----

BEGIN_PUBLISHED(TCustomTabControl)
  PUBLISH(MultiLine, &TCustomTabControl::multiLine_, &TCustomTabControl::SetMultiLine)
  PUBLISH(Style, &TCustomTabControl::style_, &TCustomTabControl::SetStyle)
  PUBLISH(TabPosition, &TCustomTabControl::tabPosition_, &TCustomTabControl::SetTabPosition)
  PUBLISH(OnChange, &TCustomTabControl::OnChange, &TCustomTabControl::OnChange)
  PUBLISH(OnChanging, &TCustomTabControl::OnChanging, &TCustomTabControl::OnChanging)
END_PUBLISHED

void TCustomTabControl::Create(TComponent* owner) {
  // savedTabs_ holds captions and objects while there is no window, and tabs_ is the TStrings view
  // whose methods go to either the saved list or the window.
  TWinControl::Create(owner);
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  tabs_ = New<TTabStrings>(this);
  savedTabs_ = New<TStringList>();
}

void TCustomTabControl::Destroy() {
  TWinControl::Destroy();
  FreeAndNil(tabs_);
  FreeAndNil(savedTabs_);
}

void TCustomTabControl::CreateParams(TCreateParams& params) {
  InitCommonControl(ICC_TAB_CLASSES);
  TWinControl::CreateParams(params);
  CreateSubClass(params, "SysTabControl32");
  params.Style |= WS_CLIPCHILDREN;
  if (style_ == tsButtons) params.Style |= TCS_BUTTONS;
  else if (style_ == tsFlatButtons) params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  switch (tabPosition_) {
    case tpTop: break;
    case tpBottom: params.Style |= TCS_BOTTOM; break;
    case tpLeft: params.Style |= TCS_VERTICAL | TCS_MULTILINE; break;
    case tpRight: params.Style |= TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE; break;
  }
  if (multiLine_) params.Style |= TCS_MULTILINE;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  // The tabs kept meanwhile go into the window, each with its object.
  const int index = savedTabIndex_;
  // The saved list is taken out first because, with the handle now allocated, InsertObject writes
  // to the window; a fresh empty list waits for the next DestroyWnd. The selection is set only
  // after insertion, since the window can select only an existing tab.
  TOwn<TStringList> saved(savedTabs_);
  savedTabs_ = New<TStringList>();
  savedTabIndex_ = -1;
  for (int i = 0; i < saved->Count(); ++i) tabs_->InsertObject(i, saved->Get(i), saved->GetObject(i));
  SetTabIndex(index);
  TabsChanged();
}

// The tabs are read while the window still exists, before the base class destroys it.
void TCustomTabControl::DestroyWnd() {
  savedTabs_->Clear();
  for (int i = 0; i < tabs_->Count(); ++i) savedTabs_->AddObject(tabs_->Get(i), tabs_->GetObject(i));
  savedTabIndex_ = TabIndex();
  TWinControl::DestroyWnd();
}

int TCustomTabControl::TabIndex() {
  // -1 when no tab is selected, both from the window and from the saved value.
  return HandleAllocated() ? static_cast<int>(Perform(TCM_GETCURSEL)) : savedTabIndex_;
}

// Without a window an out-of-range value is stored as -1; with one, the window decides. Neither
// path calls Change.
void TCustomTabControl::SetTabIndex(int v) {
  if (HandleAllocated()) Perform(TCM_SETCURSEL, v);
  else savedTabIndex_ = v >= 0 && v < savedTabs_->Count() ? v : -1;
}

void TCustomTabControl::SetStyle(TTabStyle v) {
  if (v == style_) return;
  style_ = v;
  RecreateWnd();
}

void TCustomTabControl::SetTabPosition(TTabPosition v) {
  if (v == tabPosition_) return;
  tabPosition_ = v;
  RecreateWnd();
}

void TCustomTabControl::SetMultiLine(bool v) {
  if (v == multiLine_) return;
  multiLine_ = v;
  RecreateWnd();
}

// TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the display area below the tabs;
// without a window the whole client rectangle is returned.
RECT TCustomTabControl::DisplayRect() {
  RECT r = ClientRect();
  if (HandleAllocated()) Send(handle_, TCM_ADJUSTRECT, FALSE, Ptr(&r));
  return r;
}

// Children are aligned inside the display area, so a client-aligned sheet fills the space under
// the tabs rather than covering them.
void TCustomTabControl::AdjustClientRect(RECT& r) {
  r = DisplayRect();
  TWinControl::AdjustClientRect(r);
}

// The tab rows may have changed the display area, so children are realigned; skipped while
// loading.
void TCustomTabControl::TabsChanged() {
  if (!IsLoading()) Realign();
}

// OnChanging can clear allow to keep the current tab.
bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

bool TCustomTabControl::CanShowTab(int) { return true; }

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(m.LParam)->code) {
        // Answering TRUE to TCN_SELCHANGING stops the window from changing the selection.
        case TCN_SELCHANGING: m.Result = CanChange() ? FALSE : TRUE; return;
        case TCN_SELCHANGE: Change(); return;
      }
      break;
    case CM_DIALOGCHAR: return CMDialogChar(m);
  }
  TWinControl::Dispatch(m);
}

// An accelerator character in a tab's caption selects that tab when CanShowTab allows it and the
// control can take the focus. The result 1 marks the key as used even when OnChanging refuses;
// without a match the message goes to the base class.
void TCustomTabControl::CMDialogChar(TMessage& m) {
  for (int i = 0; i < tabs_->Count(); ++i)
    if (IsAccel(m.WParam, tabs_->Get(i)) && CanShowTab(i) && CanFocus()) {
      m.Result = 1;
      if (CanChange()) {
        SetTabIndex(i);
        Change();
      }
      return;
    }
  TWinControl::Dispatch(m);
}

// ---- TPageControl ----

BEGIN_PUBLISHED(TPageControl)
  PUBLISH(ActivePage, &TPageControl::activePage_, &TPageControl::SetActivePage)
  PUBLISH(DockSite, &TPageControl::DockSite, &TPageControl::SetDockSite)
END_PUBLISHED

void TPageControl::Destroy() {
  // The sheets are detached first, so that a sheet destroyed later finds pageControl_ null and
  // skips RemovePage on a control that is going away.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
  TCustomTabControl::Destroy();
}

// True also while the parent form is being destroyed, so that RemovePage then neither picks
// another page nor touches the tabs.
bool TPageControl::Dying() const {
  const TCustomForm* form = GetParentForm(const_cast<TPageControl*>(this));
  return IsDestroying() || (form && form->IsDestroying());
}

// Counts only pages whose tab is showing: with pages A (shown), B (hidden) and C (shown), tab 1 is
// C. Null when the index is past the last shown tab.
TTabSheet* TPageControl::PageOfTab(int tabIndex) {
  for (TTabSheet* page : pages_)
    if (page->tabShowing_ && tabIndex-- == 0) return page;
  return nullptr;
}

// A new page always goes to the end of pages_; UpdateTabShowing adds its tab when its tab is
// visible.
void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  page->UpdateTabShowing();
}

void TPageControl::RemovePage(TTabSheet* page) {
  // The next page is looked up while the tab still shows, since FindNextPage checks tab
  // visibility; when this page is the only candidate FindNextPage returns it again, and that
  // becomes no active page.
  const bool wasActive = page == activePage_;
  if (Dying()) {
    page->tabShowing_ = false;
  } else {
    // Another page takes over only when the active one goes.
    TTabSheet* next = wasActive ? FindNextPage(page, true, true) : nullptr;
    page->SetTabShowing(false);
    if (wasActive) SetActivePage(next == page ? nullptr : next);
  }
  page->pageControl_ = nullptr;
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  if (activePage_ == page) activePage_ = nullptr;
}

void TPageControl::InsertTab(TTabSheet* page) {
  // TabIndex is taken with tabShowing_ already set, which gives the page's slot among the shown
  // tabs. The active page is then updated, since inserting into a window can select the new tab.
  Tabs()->InsertObject(page->TabIndex(), page->Caption(), page);
  UpdateActivePage();
}

// The tab index is passed in because the page's own TabIndex is -1 once tabShowing_ is cleared.
// When the active page's tab goes, the selection moves to the same position or to the new last
// tab: deleting tab 2 of 3 selects tab 1.
void TPageControl::DeleteTab(TTabSheet* page, int tabIndex) {
  const bool wasActive = page == activePage_;
  Tabs()->Delete(tabIndex);
  if (wasActive) SetTabIndex(std::min(tabIndex, Tabs()->Count() - 1));
  UpdateActivePage();
}

// Rewrites the shown tab's caption at the page's current tab position.
void TPageControl::UpdateTab(TTabSheet* page) { Tabs()->Put(page->TabIndex(), page->Caption()); }

// After the tab moves, the selection is pointed at the active page's tab again.
void TPageControl::MoveTab(int from, int to) {
  Tabs()->Move(from, to);
  if (activePage_) SetTabIndex(activePage_->TabIndex());
}

// The active page follows the tab selection; with no selection it becomes null.
void TPageControl::UpdateActivePage() {
  const int index = TabIndex();
  SetActivePage(index >= 0 ? PageOfTab(index) : nullptr);
}

// Pages of another page control are ignored. After the change the tab selection is synced: -1 for
// no page, else the page's tab, which is also -1 when its tab is hidden.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  ChangeActivePage(page);
  if (!page) SetTabIndex(-1);
  else if (page == activePage_) SetTabIndex(page->TabIndex());
}

void TPageControl::ChangeActivePage(TTabSheet* page) {
  if (page == activePage_) return;
  // The focus leaves with the page that had it, for the new page.
  TCustomForm* form = GetParentForm(this);
  // Whether the old page held the focus is taken before it is hidden; the new page is shown before
  // the old one is hidden.
  const bool hadFocus = form && activePage_ && activePage_->ContainsControl(form->ActiveControl());
  if (page) {
    page->BringToFront();
    page->SetVisible(true);
  }
  if (activePage_) activePage_->SetVisible(false);
  activePage_ = page;
  if (hadFocus && page && page->CanFocus()) page->SelectFirst();
}

// Steps through pages_ with wrap-around, so with 3 pages and current at 2, forward gives page 0.
// When current is not found, the start is set so that the first step lands on page 0 forward or on
// the last page backward. Current is returned when it is the only match, null when no page
// qualifies.
TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
  const int count = PageCount();
  if (count == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), current);
  const int start = it != pages_.end() ? static_cast<int>(it - pages_.begin()) : (goForward ? count - 1 : 0);
  int i = start;
  do {
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    if (!checkTabVisible || pages_[i]->TabVisible()) return pages_[i];
  } while (i != start);
  return nullptr;
}

// A disabled page's tab is refused, so an accelerator cannot select it.
bool TPageControl::CanShowTab(int tabIndex) {
  TTabSheet* page = PageOfTab(tabIndex);
  return page && page->Enabled();
}

// The active page is updated before OnChange runs, so the handler sees the new ActivePage.
void TPageControl::Change() {
  if (TabIndex() >= 0) UpdateActivePage();
  TCustomTabControl::Change();
}

// ---- docking into a page control ----

void TPageControl::Dispatch(TMessage& m) {
  // Dock messages are handled here; everything else reaches the tab control.
  switch (m.Msg) {
    case CM_DOCKCLIENT: return CMDockClient(m);
    case CM_UNDOCKCLIENT: return CMUnDockClient(m);
    case CM_DOCKNOTIFICATION: return CMDockNotification(m);
  }
  TCustomTabControl::Dispatch(m);
}

// A client docked here is parented to one of the sheets; null when the client is docked elsewhere
// or on no sheet.
TTabSheet* TPageControl::PageOfDockClient(TControl* client) const {
  if (!client || client->HostDockSite() != this) return nullptr;
  for (TTabSheet* page : pages_)
    if (client->Parent() == page) return page;
  return nullptr;
}

// A docked form lends its caption to the new sheet.
TTabSheet* TPageControl::MakeDockSheet(TControl* client) {
  TTabSheet* sheet = New<TTabSheet>(this);
  if (auto* form = Cast<TCustomForm>(client)) sheet->SetCaption(form->Caption());
  return sheet;
}

void TPageControl::CMDockClient(TMessage& m) {
  TControl* client = reinterpret_cast<TDragDockObject*>(m.WParam)->Control;
  m.Result = 0;
  // newDockSheet_ stays set while Dock runs, so DoAddDockClient parents the client on the new
  // sheet rather than on the page control itself. The sheet's tab shows only when the client is
  // visible, and the client fills the sheet.
  newDockSheet_ = MakeDockSheet(client);
  try {
    newDockSheet_->SetPageControl(this);
    client->Dock(this, reinterpret_cast<TDragDockObject*>(m.WParam)->DockRect);
    newDockSheet_->SetTabVisible(client->Visible());
    if (client->Visible()) SetActivePage(newDockSheet_);
    client->SetAlign(alClient);
  } catch (...) {
    Free(newDockSheet_);
    newDockSheet_ = nullptr;
    throw;
  }
  newDockSheet_ = nullptr;
  m.Result = 1;
}

// Only a dock that CMDockClient started gets a sheet; otherwise the client is left where it is.
void TPageControl::DoAddDockClient(TControl* client, const RECT&) {
  if (newDockSheet_) client->SetParent(newDockSheet_);
}

void TPageControl::CMUnDockClient(TMessage& m) {
  // The sheet is remembered so DoRemoveDockClient can free it once the client has left; alNone
  // stops the client from filling the sheet.
  auto* client = reinterpret_cast<TControl*>(m.LParam);
  m.Result = 0;
  if (TTabSheet* page = PageOfDockClient(client)) {
    undockingPage_ = page;
    client->SetAlign(alNone);
  }
}

// The empty sheet is freed only when neither the page control nor the sheet is already being
// destroyed.
void TPageControl::DoRemoveDockClient(TControl*) {
  TTabSheet* page = undockingPage_;
  undockingPage_ = nullptr;
  if (page && !IsDestroying() && !page->IsDestroying()) Free(page);
}

void TPageControl::CMDockNotification(TMessage& m) {
  auto* client = reinterpret_cast<TControl*>(m.WParam);
  const auto& notify = *reinterpret_cast<const TDockNotifyRec*>(m.LParam);
  if (TTabSheet* page = PageOfDockClient(client)) {
    if (notify.ClientMsg == WM_SETTEXT) {
      // The first line of the new text.
      AnsiString text = notify.MsgLParam ? reinterpret_cast<const char*>(notify.MsgLParam) : "";
      // For example, "Report\r\nDraft" gives the caption "Report"; text without a line break is
      // used whole.
      page->SetCaption(text.substr(0, text.find_first_of("\r\n")));
    } else if (notify.ClientMsg == CM_VISIBLECHANGED) {
      page->SetTabVisible(notify.MsgWParam != 0);
    }
  }
  // The notification also reaches the tab control.
  TCustomTabControl::Dispatch(m);
}

// ---- TTabSheet ----

BEGIN_PUBLISHED(TTabSheet)
  PUBLISH(Caption, &TTabSheet::Caption, &TTabSheet::SetCaption)
  PUBLISH(Hint, &TTabSheet::Hint, &TTabSheet::SetHint)
  PUBLISH_STORED(PageIndex, &TTabSheet::PageIndex, &TTabSheet::SetPageIndex, NotStored)
  PUBLISH(TabVisible, &TTabSheet::tabVisible_, &TTabSheet::SetTabVisible)
END_PUBLISHED

void TTabSheet::Create(TComponent* owner) {
  // A sheet starts hidden and is shown only when it becomes the active page; alClient makes it
  // fill the display area.
  TWinControl::Create(owner);
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                csParentBackground, csNoDesignVisible};
  SetAlign(alClient);
  SetVisible(false);
}

// Taking itself off its page control first removes its tab and hands the active page on.
void TTabSheet::Destroy() {
  if (pageControl_) pageControl_->RemovePage(this);
  TWinControl::Destroy();
}

void TTabSheet::Dispatch(TMessage& m) {
  // A caption change reaches the tab only while the tab is showing.
  if (m.Msg == CM_TEXTCHANGED && tabShowing_) pageControl_->UpdateTab(this);
  TWinControl::Dispatch(m);
}

// When a form is read with a page control as parent, SetPageControl registers the sheet as a page
// instead of only parenting it.
void TTabSheet::SetParentComponent(TComponent* c) {
  if (auto* pageControl = Cast<TPageControl>(c)) SetPageControl(pageControl);
  else TWinControl::SetParentComponent(c);
}

// Order matters: the old control drops the page and its tab first, then the sheet is reparented
// and appended to the new control's pages.
void TTabSheet::SetPageControl(TPageControl* v) {
  if (v == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  SetParent(v);
  if (v) v->InsertPage(this);
}

// The position in pages_, counting pages whose tab is hidden too; -1 without a page control.
int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int v) {
  if (!pageControl_) return;
  auto& pages = pageControl_->pages_;
  const int last = static_cast<int>(pages.size()) - 1;
  // Values outside 0 to the last index throw EListError.
  if (v < 0 || v > last)
    throw EListError(Format("%d is an invalid PageIndex value.  PageIndex must be between 0 and %d", {v, last}));
  // The old tab index is taken before the reordering because TabIndex depends on the order: moving
  // C of pages A, B, C (all shown) to 0 gives MoveTab(2, 0).
  const int oldTab = TabIndex();
  pages.erase(pages.begin() + PageIndex());
  pages.insert(pages.begin() + v, this);
  if (oldTab >= 0) pageControl_->MoveTab(oldTab, TabIndex());
}

// Counts the shown tabs of the pages before this one; -1 when this tab is not showing.
int TTabSheet::TabIndex() const {
  if (!tabShowing_) return -1;
  int index = 0;
  for (const TTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabShowing_) ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool v) {
  if (v == tabVisible_) return;
  tabVisible_ = v;
  UpdateTabShowing();
}

// A tab shows only while the sheet belongs to a page control and its tab is visible.
void TTabSheet::UpdateTabShowing() { SetTabShowing(pageControl_ && tabVisible_); }

// tabShowing_ is set before InsertTab so TabIndex yields a slot, and the index is taken before it
// is cleared because TabIndex is -1 once the tab no longer shows.
void TTabSheet::SetTabShowing(bool v) {
  if (v == tabShowing_) return;
  if (v) {
    tabShowing_ = true;
    pageControl_->InsertTab(this);
  } else {
    const int index = TabIndex();
    tabShowing_ = false;
    pageControl_->DeleteTab(this, index);
  }
}

// ---- conversions ----

IMPLEMENT_CLASS(TConversion)

int TConversion::ConvertReadStream(TStream& stream, char* buffer, int bufferSize) {
  // The default conversion passes raw bytes; a result of 0 at the end of the stream ends the
  // control's reading.
  return stream.Read(buffer, bufferSize);
}

int TConversion::ConvertWriteStream(TStream& stream, const char* buffer, int bufferSize) {
  // A short write is a failure, not a shorter file.
  stream.WriteBuffer(buffer, bufferSize);
  return bufferSize;
}

// New formats go in front, so a later registration for an extension overrides an earlier one,
// including the built-in "txt".
void RegisterConversionFormat(const AnsiString& extension, TClass conversionClass) {
  Assert(conversionClass && conversionClass->InheritsFrom(TConversion::StaticClass()),
         "RegisterConversionFormat needs a TConversion class");
  conversionFormats.insert(conversionFormats.begin(), TConversionFormat{LowerCase(extension), conversionClass});
}

namespace {

// The extension is lowercased and its dot removed, so "Notes.RTF" looks up "rtf"; an unknown
// extension gets the base TConversion. The instance is made through its class's NewInstance and
// AfterConstruction, and the returned TOwn frees it.
TOwn<TConversion> ConversionFor(const AnsiString& fileName) {
  AnsiString extension = LowerCase(ExtractFileExt(fileName));
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  TClass cls = TConversion::StaticClass();
  for (const TConversionFormat& format : conversionFormats)
    if (format.extension == extension) {
      cls = format.conversionClass;
      break;
    }
  TObject* conversion = cls->NewInstance();
  conversion->AfterConstruction();
  return TOwn<TConversion>(static_cast<TConversion*>(conversion));
}

// Passed to the control as the stream cookie, so the callbacks know which stream and conversion to
// use.
struct TStreamCookie {
  TStream* stream;
  TConversion* conversion;
};

// The control's callbacks: any failure becomes the control's error code,
// which the caller turns into its exception.
DWORD CALLBACK StreamLoad(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  // A nonzero return stops the transfer and becomes the structure's dwError, which StreamIn or
  // StreamOut then checks; *done is zeroed so no bytes count.
  auto* c = reinterpret_cast<TStreamCookie*>(cookie);
  try {
    *done = c->conversion->ConvertReadStream(*c->stream, reinterpret_cast<char*>(buffer), count);
    return 0;
  } catch (...) {
    *done = 0;
    return 1;
  }
}

DWORD CALLBACK StreamSave(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  auto* c = reinterpret_cast<TStreamCookie*>(cookie);
  try {
    *done = c->conversion->ConvertWriteStream(*c->stream, reinterpret_cast<const char*>(buffer), count);
    return 0;
  } catch (...) {
    *done = 0;
    return 1;
  }
}

}  // namespace

// ---- TTextAttributes ----

IMPLEMENT_CLASS(TTextAttributes)

void TTextAttributes::Create(TCustomRichEdit* richEdit) { richEdit_ = richEdit; }

// Reads the format of the selection; CFE_AUTOCOLOR means the system text colour, which is reported
// as clWindowText so that it round-trips through SetColor.
TColor TTextAttributes::Color() {
  CHARFORMATA format{};
  format.cbSize = sizeof format;
  Send(richEdit_->Handle(), EM_GETCHARFORMAT, SCF_SELECTION, Ptr(&format));
  return (format.dwEffects & CFE_AUTOCOLOR) ? clWindowText : static_cast<TColor>(format.crTextColor);
}

// Only the colour is masked in; clWindowText switches automatic colour on, and any other colour
// leaves the effects at zero, switching it off, with the colour as RGB.
void TTextAttributes::SetColor(TColor v) {
  CHARFORMATA format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  if (v == clWindowText) format.dwEffects = CFE_AUTOCOLOR;
  else format.crTextColor = ColorToRGB(v);
  Send(richEdit_->Handle(), EM_SETCHARFORMAT, SCF_SELECTION, Ptr(&format));
}

// ---- TRichEditStrings ----

IMPLEMENT_CLASS(TRichEditStrings)

void TRichEditStrings::Create(TCustomRichEdit* richEdit) {
  TMemoStrings::Create(richEdit);
  richEdit_ = richEdit;
}

// Lines of the rich edit can end with their break characters, which are stripped.
AnsiString TRichEditStrings::Get(int index) const {
  AnsiString line = TMemoStrings::Get(index);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

void TRichEditStrings::StreamIn(TStream& stream, TConversion& conversion) {
  TStreamCookie cookie{&stream, &conversion};
  EDITSTREAM edit{reinterpret_cast<DWORD_PTR>(&cookie), 0, &StreamLoad};
  // The starting position is kept so that the plain-text retry reads the same bytes again.
  const std::int64_t start = stream.Position();
  const WPARAM format = richEdit_->PlainText() ? SF_TEXT : SF_RTF;
  Send(richEdit_->Handle(), EM_STREAMIN, format, Ptr(&edit));
  if (edit.dwError != 0 && format == SF_RTF) {
    // Not rich text after all: read as plain text.
    stream.SetPosition(start);
    edit.dwError = 0;
    Send(richEdit_->Handle(), EM_STREAMIN, SF_TEXT, Ptr(&edit));
  }
  // A failure of the plain read, or of the retry, throws EOutOfResources.
  if (edit.dwError != 0) throw EOutOfResources("Failed to Load Stream");
}

// Plain text or rich text follows the PlainText setting; any callback failure throws
// EOutOfResources.
void TRichEditStrings::StreamOut(TStream& stream, TConversion& conversion) const {
  TStreamCookie cookie{&stream, &conversion};
  EDITSTREAM edit{reinterpret_cast<DWORD_PTR>(&cookie), 0, &StreamSave};
  Send(richEdit_->Handle(), EM_STREAMOUT, richEdit_->PlainText() ? SF_TEXT : SF_RTF, Ptr(&edit));
  if (edit.dwError != 0) throw EOutOfResources("Failed to Save Stream");
}

// The conversion is chosen by the file's extension; the modified flag is cleared only when loading
// succeeded, because an exception skips the last line. The same holds for SaveToFile.
void TRichEditStrings::LoadFromFile(const AnsiString& fileName) {
  const TOwn<TConversion> conversion = ConversionFor(fileName);
  const TOwn<TFileStream> file = Make<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
  StreamIn(*file, *conversion);
  richEdit_->SetModified(false);
}

void TRichEditStrings::SaveToFile(const AnsiString& fileName) const {
  const TOwn<TConversion> conversion = ConversionFor(fileName);
  // fmCreate creates the file or empties an existing one before writing.
  const TOwn<TFileStream> file = Make<TFileStream>(fileName, fmCreate);
  StreamOut(*file, *conversion);
  richEdit_->SetModified(false);
}

// Streams use the plain TConversion, with no lookup by extension.
void TRichEditStrings::LoadFromStream(TStream& stream) { StreamIn(stream, *Make<TConversion>()); }

void TRichEditStrings::SaveToStream(TStream& stream) const { StreamOut(stream, *Make<TConversion>()); }

// ---- TCustomRichEdit ----

BEGIN_PUBLISHED(TCustomRichEdit)
  PUBLISH(PlainText, &TCustomRichEdit::plainText_, &TCustomRichEdit::SetPlainText)
  PUBLISH(OnSelectionChange, &TCustomRichEdit::OnSelectionChange, &TCustomRichEdit::OnSelectionChange)
END_PUBLISHED

BEGIN_PUBLISHED(TRichEdit)
  PUBLISH(Lines, &TRichEdit::Lines, &TRichEdit::SetLines)
  PUBLISH(Hint, &TRichEdit::Hint, &TRichEdit::SetHint)
END_PUBLISHED

void TCustomRichEdit::Create(TComponent* owner) {
  TCustomMemo::Create(owner);
  lines_ = New<TRichEditStrings>(this);
  selAttributes_ = New<TTextAttributes>(this);
}

// savedContent_ can still hold the content saved by a DestroyWnd whose window was never made
// again.
void TCustomRichEdit::Destroy() {
  TCustomMemo::Destroy();
  FreeAndNil(selAttributes_);
  FreeAndNil(lines_);
  FreeAndNil(savedContent_);
}

void TCustomRichEdit::CreateParams(TCreateParams& params) {
  // The library is loaded before the class is chosen, so richEditClass is known when
  // CreateSubClass runs.
  LoadRichEditLibrary();
  TCustomMemo::CreateParams(params);
  // Without either rich-edit library the memo's edit stays.
  if (richEditClass) CreateSubClass(params, richEditClass);
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomRichEdit::CreateWnd() {
  TCustomMemo::CreateWnd();
  HWND wnd = WindowHandle();
  // A MaxLength of 0 or less means no limit of its own, so a large fixed limit is used instead.
  Send(wnd, EM_EXLIMITTEXT, 0, MaxLength() > 0 ? MaxLength() : 0x7FFFFFF0);
  Send(wnd, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
  // Content saved by DestroyWnd is read back into the new window and freed when content goes out
  // of scope.
  if (savedContent_) {
    const TOwn<TMemoryStream> content(savedContent_);
    savedContent_ = nullptr;
    content->SetPosition(0);
    lines_->LoadFromStream(*content);
  }
  // The event mask is set last, so the reload above raises no change or selection notifications.
  Send(wnd, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
}

void TCustomRichEdit::DestroyWnd() {
  // The formatted content outlives a window that is made again.
  if (!IsDestroying()) {
    // The content is saved into a new stream before the old one is replaced, so a failing save
    // leaves the earlier copy in place.
    TOwn<TMemoryStream> content = Make<TMemoryStream>();
    lines_->SaveToStream(*content);
    FreeAndNil(savedContent_);
    savedContent_ = content.release();
  }
  TCustomMemo::DestroyWnd();
}

// Every CN_NOTIFY is answered with 0 and kept from the memo; only EN_SELCHANGE is acted on. A
// colour change is also passed on.
void TCustomRichEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(m.LParam)->code == EN_SELCHANGE) SelectionChange();
      m.Result = 0;
      return;
    case CM_COLORCHANGED:
      if (HandleAllocated()) Send(handle_, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
      break;
  }
  TCustomMemo::Dispatch(m);
}

void TCustomRichEdit::SelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

AnsiString TCustomRichEdit::GetSelText() {
  HWND wnd = Handle();
  CHARRANGE range{};
  Send(wnd, EM_EXGETSEL, 0, Ptr(&range));
  // The range is clamped at 0, and the buffer gets two bytes per character plus a terminator: a
  // 5-character selection gives 11 bytes.
  const LONG length = std::max<LONG>(range.cpMax - range.cpMin, 0);
  // Room for a double-byte code page.
  std::vector<char> text(2 * static_cast<std::size_t>(length) + 1);
  // A negative result counts as 0, and the length is clipped to the buffer without its terminator.
  const auto got = static_cast<std::size_t>(std::max<LRESULT>(Send(wnd, EM_GETSELTEXT, 0, Ptr(text.data())), 0));
  return AnsiString(text.data(), std::min(got, text.size() - 1));
}

namespace {
// Deletes the printer's device context when it goes out of scope, also when an exception leaves
// Print.
struct TPrinterDC {
  HDC dc = nullptr;
  ~TPrinterDC() {
    if (dc) DeleteDC(dc);
  }
};
}  // namespace

void TCustomRichEdit::Print(const AnsiString& caption) {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  // PD_RETURNDEFAULT with PD_RETURNDC gets the default printer's device context without showing
  // the dialog; the returned device mode and names are freed at once.
  dialog.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  const BOOL found = PrintDlgA(&dialog);
  if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
  TPrinterDC printer{found ? dialog.hDC : nullptr};
  if (!printer.dc) throw EPrinter("There is no default printer currently selected");

  DOCINFOA document{sizeof document, caption.c_str(), nullptr, nullptr, 0};
  // StartDoc failing raises the system error; the device context is still deleted by TPrinterDC.
  if (StartDocA(printer.dc, &document) <= 0) RaiseLastOSError();
  HWND wnd = Handle();
  try {
    FORMATRANGE range{};
    range.hdc = range.hdcTarget = printer.dc;
    // Page and printable area are given in twips, 1440 per inch: 4960 pixels at 600 dots per inch
    // give 11904 twips. rcPage is the physical sheet and rc the printable area.
    const int dpiX = GetDeviceCaps(printer.dc, LOGPIXELSX), dpiY = GetDeviceCaps(printer.dc, LOGPIXELSY);
    range.rcPage = RECT{0, 0, MulDiv(GetDeviceCaps(printer.dc, PHYSICALWIDTH), 1440, dpiX),
                        MulDiv(GetDeviceCaps(printer.dc, PHYSICALHEIGHT), 1440, dpiY)};
    range.rc = RECT{0, 0, MulDiv(GetDeviceCaps(printer.dc, HORZRES), 1440, dpiX),
                    MulDiv(GetDeviceCaps(printer.dc, VERTRES), 1440, dpiY)};
    // cpMax -1 means up to the end of the text.
    range.chrg.cpMax = -1;
    const auto length = static_cast<LONG>(Perform(WM_GETTEXTLENGTH));
    LONG printed = 0;
    do {
      range.chrg.cpMin = printed;
      StartPage(printer.dc);
      // Each call with TRUE renders one page from cpMin and returns the first character that did
      // not fit, which is where the next page starts.
      const auto next = static_cast<LONG>(Send(wnd, EM_FORMATRANGE, TRUE, Ptr(&range)));
      EndPage(printer.dc);
      // A control that counts the text shorter than its length stops
      // advancing: nothing more is left to print.
      if (next <= printed) break;
      printed = next;
    } while (printed < length);
    // The call with FALSE frees the information the control cached for formatting.
    Send(wnd, EM_FORMATRANGE, FALSE, 0);
  } catch (...) {
    AbortDoc(printer.dc);
    throw;
  }
  EndDoc(printer.dc);
}

// ---- TCommonCalendar, TDateTimePicker ----

namespace {

// Only the date and time fields are filled; wDayOfWeek stays 0.
SYSTEMTIME ToSystemTime(TDateTime value) {
  Word year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  st.wMilliseconds = msec;
  return st;
}

TDateTime FromSystemTime(const SYSTEMTIME& st) {
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

// DayOf keeps the whole part and TimeOf the fraction: 45000.75 gives 45000 and 0.75.
TDateTime DayOf(TDateTime v) { return std::trunc(v); }
TDateTime TimeOf(TDateTime v) { return v - std::trunc(v); }

}  // namespace

IMPLEMENT_CLASS(TCommonCalendar)

void TCommonCalendar::Create(TComponent* owner) {
  TWinControl::Create(owner);
  // A new calendar starts at the current date and time.
  dateTime_ = ::Now();
}

void TCommonCalendar::SetDateTime(TDateTime v) { dateTime_ = v; }

TDateTime TCommonCalendar::Date() const { return DayOf(dateTime_); }

// The date part is replaced and the time of day kept, through SetDateTime.
void TCommonCalendar::SetDate(TDateTime v) { SetDateTime(DayOf(v) + TimeOf(dateTime_)); }

BEGIN_PUBLISHED(TDateTimePicker)
  PUBLISH(Hint, &TDateTimePicker::Hint, &TDateTimePicker::SetHint)
  PUBLISH(Date, &TDateTimePicker::Date, &TDateTimePicker::SetDate)
  PUBLISH(Time, &TDateTimePicker::Time, &TDateTimePicker::SetTime)
  PUBLISH(ShowCheckbox, &TDateTimePicker::showCheckbox_, &TDateTimePicker::SetShowCheckbox)
  PUBLISH(Checked, &TDateTimePicker::checked_, &TDateTimePicker::SetChecked)
  PUBLISH(DateFormat, &TDateTimePicker::dateFormat_, &TDateTimePicker::SetDateFormat)
  PUBLISH(Format, &TDateTimePicker::format_, &TDateTimePicker::SetFormat)
  PUBLISH(Kind, &TDateTimePicker::kind_, &TDateTimePicker::SetKind)
  PUBLISH(OnChange, &TDateTimePicker::OnChange, &TDateTimePicker::OnChange)
END_PUBLISHED

void TDateTimePicker::Create(TComponent* owner) {
  TCommonCalendar::Create(owner);
  SetBounds(0, 0, 186, 21);
  SetTabStop(true);
}

void TDateTimePicker::CreateParams(TCreateParams& params) {
  InitCommonControl(ICC_DATE_CLASSES);
  TCommonCalendar::CreateParams(params);
  CreateSubClass(params, "SysDateTimePick32");
  // A time picker ignores DateFormat; DTS_SHOWNONE adds the check box.
  if (kind_ == dtkTime) params.Style |= DTS_TIMEFORMAT;
  else if (dateFormat_ == dfLong) params.Style |= DTS_LONGDATEFORMAT;
  else params.Style |= DTS_SHORTDATEFORMAT;
  if (showCheckbox_) params.Style |= DTS_SHOWNONE;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TDateTimePicker::CreateWnd() {
  TCommonCalendar::CreateWnd();
  // The custom format is set before the value is shown, so the value appears in it.
  if (!format_.empty()) Send(handle_, DTM_SETFORMATA, 0, Ptr(format_.c_str()));
  ShowValue();
}

void TDateTimePicker::ShowValue() {
  // The control wants a record with GDT_NONE too.
  SYSTEMTIME st = ToSystemTime(dateTime_);
  // With the check box shown and unchecked, GDT_NONE clears the check box and the value is not
  // checked for validity.
  if (showCheckbox_ && !checked_) {
    Send(handle_, DTM_SETSYSTEMTIME, GDT_NONE, Ptr(&st));
    return;
  }
  if (!Send(handle_, DTM_SETSYSTEMTIME, GDT_VALID, Ptr(&st)))
    throw EDateTimeError("Failed to set calendar date or time");
}

// The new value is stored first and restored when the control rejects it. Without a window, or
// with the check box unchecked, it is only stored and shown later by CreateWnd or SetChecked.
void TDateTimePicker::SetDateTime(TDateTime v) {
  const TDateTime old = dateTime_;
  dateTime_ = v;
  if (!HandleAllocated() || (showCheckbox_ && !checked_)) return;
  try {
    ShowValue();
  } catch (...) {
    dateTime_ = old;
    throw;
  }
}

TDateTime TDateTimePicker::Time() const { return TimeOf(dateTime_); }

void TDateTimePicker::SetTime(TDateTime v) { SetDateTime(DayOf(dateTime_) + TimeOf(v)); }

// There is no test for an unchanged value: ShowValue sends both the check state and the value each
// time.
void TDateTimePicker::SetChecked(bool v) {
  checked_ = v;
  if (showCheckbox_ && HandleAllocated()) ShowValue();
}

// Check box, kind and date format are creation-time styles, so these setters make a new window.
void TDateTimePicker::SetShowCheckbox(bool v) {
  if (v == showCheckbox_) return;
  showCheckbox_ = v;
  RecreateWnd();
}

void TDateTimePicker::SetKind(TDateTimeKind v) {
  if (v == kind_) return;
  kind_ = v;
  RecreateWnd();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat v) {
  if (v == dateFormat_) return;
  dateFormat_ = v;
  RecreateWnd();
}

void TDateTimePicker::SetFormat(const AnsiString& v) {
  format_ = v;
  // An empty format sends null, which gives the control back the format of its style.
  if (HandleAllocated()) Send(handle_, DTM_SETFORMATA, 0, v.empty() ? 0 : Ptr(v.c_str()));
}

void TDateTimePicker::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) return CNNotify(m);
  TCommonCalendar::Dispatch(m);
}

void TDateTimePicker::CNNotify(TMessage& m) {
  m.Result = 0;
  if (reinterpret_cast<const NMHDR*>(m.LParam)->code != DTN_DATETIMECHANGE) return;
  // Only the record counts: the control, or the picker itself, made it.
  const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(m.LParam);
  // GDT_NONE counts only when the check box is shown.
  if (showCheckbox_ && change->dwFlags == GDT_NONE) {
    checked_ = false;
  } else if (change->dwFlags == GDT_VALID) {
    // A date picker takes only the day from the control and keeps the stored time, a time picker
    // the reverse: stored 45000.5 and a reported 45010.25 give 45010.5 for a date picker. Change
    // runs for every DTN_DATETIMECHANGE.
    const TDateTime value = FromSystemTime(change->st);
    dateTime_ = kind_ == dtkDate ? DayOf(value) + TimeOf(dateTime_) : DayOf(dateTime_) + TimeOf(value);
    if (showCheckbox_) checked_ = true;
  }
  Change();
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

// ---- list view ----

namespace {

// Texts go to the window as 8-bit strings, which it copies.
char* TextArg(const AnsiString& s) { return const_cast<char*>(s.c_str()); }

// Four bytes in the machine's byte order; ReadBuffer throws when the stream ends early.
std::int32_t ReadInt32(TStream& stream) {
  std::int32_t value = 0;
  stream.ReadBuffer(&value, sizeof value);
  return value;
}

// A negative count throws EReadError.
std::int32_t ReadCount(TStream& stream) {
  const std::int32_t count = ReadInt32(stream);
  if (count < 0) throw EReadError("Invalid property value");
  return count;
}

// A counted 8-bit string: its length in one byte, then its characters.
AnsiString ReadShortString(TStream& stream) {
  // A zero length gives an empty string without a read.
  Byte length = 0;
  stream.ReadBuffer(&length, 1);
  AnsiString text(length, '\0');
  if (length) stream.ReadBuffer(text.data(), length);
  return text;
}

}  // namespace

BEGIN_PUBLISHED(TListColumn)
  PUBLISH(Caption, &TListColumn::caption_, &TListColumn::SetCaption)
  PUBLISH(Width, &TListColumn::width_, &TListColumn::SetWidth)
END_PUBLISHED

void TListColumn::SetCaption(const AnsiString& v) {
  // Changed(false) reports only this item, so the collection's Update rewrites this single column.
  if (v == caption_) return;
  caption_ = v;
  Changed(false);
}

void TListColumn::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  Changed(false);
}

IMPLEMENT_CLASS(TListColumns)

void TListColumns::Create(TCustomListView* owner) { TOwnedCollection::Create(owner, TListColumn::StaticClass()); }

void TListColumns::Update(TCollectionItem* item) {
  auto* view = static_cast<TCustomListView*>(GetOwner());
  if (!view->HandleAllocated()) return;
  // One column rewritten; added or removed columns make the window anew.
  if (item) view->WriteColumn(item->Index());
  else view->RecreateWnd();
}

// The sub-items of a list item: every change reaches the item's window.
class TSubItems : public TStringList {
  DECLARE_CLASS(TSubItems, TStringList)
 public:
  void Create(TListItem* item) { item_ = item; }

 protected:
  // While an update is open (UpdateCount above 0) the item is not rewritten, so ReadData's many
  // Adds do not each reach the window.
  void Changed() override {
    TStringList::Changed();
    if (UpdateCount() == 0) item_->SubItemsChanged();
  }

 private:
  TListItem* item_ = nullptr;
};
IMPLEMENT_CLASS(TSubItems)

IMPLEMENT_CLASS(TListItem)

void TListItem::Create(TListItems* owner) {
  // subItems_ reports its changes to this item, which writes them into the window.
  owner_ = owner;
  subItems_ = New<TSubItems>(this);
}

void TListItem::Destroy() {
  // The index is taken before erasing, so the window's row at the same position is the one
  // deleted. When Clear has already swapped the list out, the item is not found and nothing is
  // sent.
  if (owner_) {
    std::vector<TListItem*>& items = owner_->items_;
    if (const auto it = std::find(items.begin(), items.end(), this); it != items.end()) {
      const auto index = static_cast<WPARAM>(it - items.begin());
      items.erase(it);
      if (ListView()->HandleAllocated()) ListView()->Perform(LVM_DELETEITEM, index);
    }
  }
  FreeAndNil(subItems_);
  TPersistent::Destroy();
}

TCustomListView* TListItem::ListView() const { return owner_ ? owner_->Owner() : nullptr; }

// A linear search; -1 when the item has no owner or is not in its owner's list.
int TListItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

// The caption is always stored; WriteItem writes it only with a window and when the item is in the
// list.
void TListItem::SetCaption(const AnsiString& v) {
  caption_ = v;
  if (TCustomListView* view = ListView()) view->WriteItem(this);
}

void TListItem::SubItemsChanged() {
  if (TCustomListView* view = ListView()) view->WriteItem(this);
}

IMPLEMENT_CLASS(TListItems)

void TListItems::Create(TCustomListView* owner) { owner_ = owner; }

void TListItems::Destroy() {
  Clear();
  TPersistent::Destroy();
}

// Only a reader is given, and the property counts as stored only while items exist.
void TListItems::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineBinaryProperty("Data", MakeEvent<&TListItems::ReadData>(this), TStreamProc(), Count() > 0);
}

TListItem* TListItems::Item(int index) const {
  // Indexes outside 0 to Count-1 throw EListError.
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return items_[index];
}

int TListItems::IndexOf(const TListItem* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TListItem* TListItems::Add() {
  TListItem* item = New<TListItem>(this);
  // The item is appended before it is inserted, so its Index is the last row of the window.
  items_.push_back(item);
  owner_->InsertItemIntoWindow(item);
  return item;
}

void TListItems::Delete(int index) { Free(Item(index)); }

void TListItems::Clear() {
  // The list is swapped out first so that no item's Destroy finds itself and sends its own delete;
  // one LVM_DELETEALLITEMS clears the window instead.
  std::vector<TListItem*> items;
  items.swap(items_);
  if (owner_->HandleAllocated()) owner_->Perform(LVM_DELETEALLITEMS);
  for (TListItem* item : items) Free(item);
}

void TListItems::ReadData(TStream& stream) {
  // The size of the whole block and the number of items; per item its
  // image, state and overlay indexes, its number of sub-items and its
  // data (32 bits each), then its caption and its sub-items as counted
  // strings. Sub-item images may follow the last item; they are not used.
  Clear();
  // The block size is read and not used.
  ReadInt32(stream);
  const std::int32_t count = ReadCount(stream);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t fields[5] = {};
    stream.ReadBuffer(fields, sizeof fields);
    // fields[3] is the number of sub-items; a negative one throws EReadError.
    if (fields[3] < 0) throw EReadError("Invalid property value");
    TListItem* item = Add();
    item->SetCaption(ReadShortString(stream));
    TStrings* subItems = item->SubItems();
    // The sub-items are added inside one update so the window gets them once per item; the catch
    // keeps BeginUpdate and EndUpdate balanced when a read fails.
    subItems->BeginUpdate();
    try {
      for (std::int32_t j = 0; j < fields[3]; ++j) subItems->Add(ReadShortString(stream));
    } catch (...) {
      subItems->EndUpdate();
      throw;
    }
    subItems->EndUpdate();
  }
}

IMPLEMENT_CLASS(TCustomListView)

BEGIN_PUBLISHED(TListView)
  PUBLISH(Columns, &TListView::Columns, nullptr)
  PUBLISH(Items, &TListView::Items, nullptr)
  PUBLISH(ViewStyle, &TListView::ViewStyle, &TListView::SetViewStyle)
  PUBLISH(Hint, &TListView::Hint, &TListView::SetHint)
END_PUBLISHED

void TCustomListView::Create(TComponent* owner) {
  TWinControl::Create(owner);
  controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetParentColor(false);
  columns_ = New<TListColumns>(this);
  items_ = New<TListItems>(this);
}

void TCustomListView::Destroy() {
  TWinControl::Destroy();
  FreeAndNil(items_);
  FreeAndNil(columns_);
}

void TCustomListView::CreateParams(TCreateParams& params) {
  InitCommonControl(ICC_LISTVIEW_CLASSES);
  TWinControl::CreateParams(params);
  CreateSubClass(params, WC_LISTVIEWA);
  // Indexed by TViewStyle, so the order must match the enumeration. LVS_SHAREIMAGELISTS keeps the
  // window from destroying image lists it is given.
  static constexpr DWORD kViewStyles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  params.Style |= kViewStyles[viewStyle_] | LVS_SHAREIMAGELISTS;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  // Columns go in before items, so sub-item texts have columns to land in; each item is then
  // inserted again from items_.
  for (int i = 0; i < columns_->Count(); ++i) WriteColumn(i, LVM_INSERTCOLUMNA);
  for (const TListItem* item : items_->items_) InsertItemIntoWindow(item);
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (v == viewStyle_) return;
  viewStyle_ = v;
  RecreateWnd();
}

// Column i shows sub-item i, with 0 for the caption; message chooses between inserting the column
// and rewriting it.
void TCustomListView::WriteColumn(int index, UINT message) {
  const TListColumn* source = columns_->Items(index);
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.cx = source->Width();
  column.pszText = TextArg(source->Caption());
  column.iSubItem = index;
  Perform(message, index, Ptr(&column));
}

void TCustomListView::InsertItemIntoWindow(const TListItem* item) {
  if (!HandleAllocated()) return;
  LVITEMA record{};
  record.mask = LVIF_TEXT;
  // The row is inserted at the item's index with its caption, and WriteItem then writes every
  // column.
  record.iItem = item->Index();
  record.pszText = TextArg(item->Caption());
  Perform(LVM_INSERTITEMA, 0, Ptr(&record));
  WriteItem(item);
}

void TCustomListView::WriteItem(const TListItem* item) {
  const int index = item->Index();
  if (!HandleAllocated() || index < 0) return;
  // Columns past the sub-items are emptied.
  const TStrings* subItems = item->SubItems();
  // For example, with 2 sub-items and 5 columns, 5 texts are written and columns 3 and 4 become
  // empty; sub-items beyond the columns are sent as well.
  const int count = std::max(subItems->Count() + 1, columns_->Count());
  for (int column = 0; column < count; ++column) {
    const AnsiString text = column == 0                    ? item->Caption()
                            : column <= subItems->Count() ? subItems->Get(column - 1)
                                                          : AnsiString();
    LVITEMA record{};
    record.iSubItem = column;
    record.pszText = TextArg(text);
    Perform(LVM_SETITEMTEXTA, index, Ptr(&record));
  }
}

void TCustomListView::Dispatch(TMessage& m) {
  // The window keeps its own texts: nothing to answer.
  if (m.Msg == CN_NOTIFY) {
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}

// ---- tree view ----

IMPLEMENT_CLASS(TTreeNode)

void TTreeNode::Create(TTreeNodes* owner) { owner_ = owner; }

void TTreeNode::Destroy() {
  // Deleting the window's item removes its whole subtree there, so ForgetItemIds clears the ids of
  // this node and all its descendants before the children are freed, and the children send no
  // delete for items already gone.
  TCustomTreeView* view = owner_ ? owner_->Owner() : nullptr;
  if (itemId_ && view && view->HandleAllocated()) view->Perform(TVM_DELETEITEM, 0, Ptr(itemId_));
  ForgetItemIds();
  while (!children_.empty()) Free(children_.back());
  if (owner_) {
    std::vector<TTreeNode*>& siblings = owner_->SiblingsOf(this);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  TPersistent::Destroy();
}

void TTreeNode::ForgetItemIds() {
  itemId_ = nullptr;
  for (TTreeNode* child : children_) child->ForgetItemIds();
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return children_[index];
}

// The position among the node's siblings, either its parent's children or the roots.
int TTreeNode::Index() const {
  const std::vector<TTreeNode*>& siblings = owner_->SiblingsOf(this);
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// The position in a depth-first walk from the roots, each node before its children: with roots A
// (children A1, A2) and B, B is 3. The walk stops at this node.
int TTreeNode::AbsoluteIndex() const {
  int index = 0;
  owner_->ForEachNode([&](const TTreeNode* node) {
    if (node == this) return false;
    ++index;
    return true;
  });
  return index;
}

// The text is always stored; it reaches the window only when the node has a window item.
void TTreeNode::SetText(const AnsiString& v) {
  text_ = v;
  TCustomTreeView* view = owner_->Owner();
  if (!itemId_ || !view->HandleAllocated()) return;
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT;
  item.hItem = itemId_;
  item.pszText = TextArg(text_);
  view->Perform(TVM_SETITEMA, 0, Ptr(&item));
}

IMPLEMENT_CLASS(TTreeNodes)

void TTreeNodes::Create(TCustomTreeView* owner) { owner_ = owner; }

void TTreeNodes::Destroy() {
  Clear();
  TPersistent::Destroy();
}

void TTreeNodes::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineBinaryProperty("Data", MakeEvent<&TTreeNodes::ReadData>(this), TStreamProc(), !roots_.empty());
}

std::vector<TTreeNode*>& TTreeNodes::SiblingsOf(const TTreeNode* node) {
  return node->parent_ ? node->parent_->children_ : roots_;
}

// Visits every node depth-first, each before its children; a visit returning false stops the whole
// walk, and the result is false exactly then, because all_of stops at the first false.
bool TTreeNodes::ForEachNode(const std::function<bool(const TTreeNode*)>& visit) const {
  const std::function<bool(const TTreeNode*)> walk = [&](const TTreeNode* node) {
    return visit(node) && std::all_of(node->children_.begin(), node->children_.end(), walk);
  };
  return std::all_of(roots_.begin(), roots_.end(), walk);
}

// Walks the whole tree, so the cost grows with the number of nodes.
int TTreeNodes::Count() const {
  int count = 0;
  ForEachNode([&](const TTreeNode*) {
    ++count;
    return true;
  });
  return count;
}

// Uses the same order as AbsoluteIndex; a negative index or one past the end throws EListError.
TTreeNode* TTreeNodes::Item(int index) const {
  const TTreeNode* found = nullptr;
  int position = 0;
  ForEachNode([&](const TTreeNode* node) {
    if (position++ == index) found = node;
    return !found;
  });
  if (!found) throw EListError(Format("List index out of bounds (%d)", {index}));
  return const_cast<TTreeNode*>(found);
}

// The new node gets the sibling's parent and goes last; a null sibling makes it a last root.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text) {
  return AddChild(sibling ? sibling->parent_ : nullptr, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) {
  TTreeNode* node = New<TTreeNode>(this);
  node->parent_ = parent;
  node->text_ = text;
  // The node is appended before it is inserted, so the window item also goes last under the
  // parent.
  SiblingsOf(node).push_back(node);
  owner_->InsertNodeIntoWindow(node);
  return node;
}

void TTreeNodes::Clear() {
  // Deleting TVI_ROOT removes every window item; the ids are then forgotten so the nodes' Destroy
  // sends no deletes.
  if (owner_->HandleAllocated()) owner_->Perform(TVM_DELETEITEM, 0, Ptr(TVI_ROOT));
  for (TTreeNode* root : roots_) root->ForgetItemIds();
  while (!roots_.empty()) Free(roots_.back());
}

void TTreeNodes::ReadData(TStream& stream) {
  // The number of roots; then each node as the size of its record, the
  // record (image, selected, state and overlay indexes, data and number
  // of children, 32 bits each, then its text as a counted string) and
  // its children.
  constexpr std::int32_t kFixed = 6 * 4 + 1;
  const std::function<void(TTreeNode*)> readNode = [&](TTreeNode* parent) {
    const std::int32_t size = ReadInt32(stream);
    if (size < kFixed || size > kFixed + 255) throw EReadError("Invalid property value");
    std::string record(static_cast<std::size_t>(size), '\0');
    stream.ReadBuffer(record.data(), size);
    std::int32_t children = 0;
    std::memcpy(&children, record.data() + 20, sizeof children);
    const auto length = static_cast<Byte>(record[24]);
    // The text length must fit inside the record: a size of 30 allows at most 5 characters. A
    // negative child count throws as well.
    if (children < 0 || length > size - kFixed) throw EReadError("Invalid property value");
    TTreeNode* node = AddChild(parent, record.substr(kFixed, length));
    // Children are read depth-first, each with its own size and record, straight after their
    // parent.
    for (std::int32_t i = 0; i < children; ++i) readNode(node);
  };
  Clear();
  const std::int32_t roots = ReadCount(stream);
  for (std::int32_t i = 0; i < roots; ++i) readNode(nullptr);
}

IMPLEMENT_CLASS(TCustomTreeView)

BEGIN_PUBLISHED(TTreeView)
  PUBLISH(Items, &TTreeView::Items, nullptr)
  PUBLISH(Hint, &TTreeView::Hint, &TTreeView::SetHint)
END_PUBLISHED

void TCustomTreeView::Create(TComponent* owner) {
  TWinControl::Create(owner);
  controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  items_ = New<TTreeNodes>(this);
}

void TCustomTreeView::Destroy() {
  TWinControl::Destroy();
  FreeAndNil(items_);
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
  InitCommonControl(ICC_TREEVIEW_CLASSES);
  TWinControl::CreateParams(params);
  CreateSubClass(params, WC_TREEVIEWA);
  params.Style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
  params.ExStyle |= WS_EX_CLIENTEDGE;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  // Roots are inserted recursively, each node before its children.
  for (TTreeNode* root : items_->roots_) InsertNodeIntoWindow(root);
}

void TCustomTreeView::DestroyWnd() {
  // The nodes stay after the window is gone; only their window ids are forgotten, and CreateWnd
  // inserts them again.
  TWinControl::DestroyWnd();
  for (TTreeNode* root : items_->roots_) root->ForgetItemIds();
}

void TCustomTreeView::InsertNodeIntoWindow(TTreeNode* node) {
  if (!HandleAllocated()) return;
  TVINSERTSTRUCTA insert{};
  // The parent's window item must exist first, which holds because each node inserts its children
  // only after itself.
  insert.hParent = node->parent_ ? node->parent_->itemId_ : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = TextArg(node->text_);
  // The window returns the new item's handle, which later delete and text messages use.
  node->itemId_ = reinterpret_cast<HTREEITEM>(Perform(TVM_INSERTITEMA, 0, Ptr(&insert)));
  for (TTreeNode* child : node->children_) InsertNodeIntoWindow(child);
}

void TCustomTreeView::Dispatch(TMessage& m) {
  // The window keeps its own texts: nothing to answer.
  if (m.Msg == CN_NOTIFY) {
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}

// ---- unit start-up ----

void InitializeComCtrls() {
  // The format list is reset to "txt" with the plain conversion; later RegisterConversionFormat
  // calls go in front of it. The classes are registered so they can be found by name when forms
  // are read.
  conversionFormats = {TConversionFormat{"txt", TConversion::StaticClass()}};
  RegisterClasses({TToolBar::StaticClass(), TToolButton::StaticClass(), TPageControl::StaticClass(),
                   TTabSheet::StaticClass(), TRichEdit::StaticClass(), TDateTimePicker::StaticClass()});
  RegisterClasses({TListView::StaticClass(), TTreeView::StaticClass()});
}

void FinalizeComCtrls() {
  conversionFormats.clear();
  // The library is freed and both globals reset, so a later LoadRichEditLibrary loads it anew.
  if (richEditModule) FreeLibrary(richEditModule);
  richEditModule = nullptr;
  richEditClass = nullptr;
}
