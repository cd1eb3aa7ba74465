/*
 * Replaces a window's native menu bar with one the skin draws. TSkinMenu reads the bar's items
 * into buttons, either from the menu handle or from the form's menu items depending on the system
 * version. It then removes the native bar, lays the buttons out in the band below the caption and
 * paints them. TSkinForm opens a button's submenu with TrackPopupMenu while a message-filter hook,
 * sharing the file-level tracking state with MenuSelected, moves between bar buttons on arrow keys
 * and mouse moves. It does this by ending the popup and posting a press on the next button.
 */
#include "SkinMenu.h"

#include <algorithm>
#include <cwctype>

#include "ActnList.h"
#include "AnsiToWide.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "TypInfo.h"

IMPLEMENT_CLASS(TSkinMenu)

namespace {

// Uses the wide caption from the published Caption property when there is one, otherwise converts
// the Ansi caption.
WideString CaptionOf(TMenuItem* item) {
  const TPropInfo* prop = GetPropInfo(item, "Caption");
  return prop ? GetWideStrProp(item, prop) : AnsiToWide(item->Caption());
}

// One popup of a bar is tracked at a time.
struct TMenuTracking {
  TSkinForm* window = nullptr;
  HHOOK hook = nullptr;
  int current = -1;
  TMenuItem* item = nullptr;  // under the selection
  bool downKeySent = false;
  bool switching = false;  // moving to another button of the bar
  POINT lastCursor{};
};
TMenuTracking tracking;

LRESULT __stdcall MenuFilterHook(int code, WPARAM w, LPARAM l);

void InstallMenuHook() {
  tracking.switching = false;
  tracking.downKeySent = false;
  // The cursor's position at opening is taken as already seen, so a still mouse does not jump the
  // popup to the button under it.
  GetCursorPos(&tracking.lastCursor);
  if (!tracking.hook) tracking.hook = SetWindowsHookExA(WH_MSGFILTER, &MenuFilterHook, nullptr, GetCurrentThreadId());
}

void RemoveMenuHook() {
  if (tracking.hook) UnhookWindowsHookEx(tracking.hook);
  tracking.hook = nullptr;
  tracking.item = nullptr;
  tracking.current = -1;
  tracking.downKeySent = false;
}

void MakeOwnerDrawn(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_SUBMENU | MIIM_TYPE;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    // Submenus are converted first, at any depth. Items already owner-drawn, and items that cannot
    // be read, are left as they are.
    if (info.hSubMenu) MakeOwnerDrawn(info.hSubMenu);
    if (info.fType & MFT_OWNERDRAW) continue;
    MENUITEMINFOA type{};
    type.cbSize = sizeof type;
    type.fMask = MIIM_FTYPE;
    type.fType = info.fType | MFT_OWNERDRAW;
    SetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &type);
  }
}

void FilterMessage(MSG& msg) {
  TSkinForm* window = tracking.window;
  TSkinMenu* bar = window->MenuBar();
  const int count = bar ? bar->ButtonCount() : 0;
  if (!tracking.downKeySent) {
    // The popup opens with its first item selected.
    tracking.downKeySent = true;
    PostMessageA(msg.hwnd, WM_KEYDOWN, VK_DOWN, 0);
  }
  TMenuBtn* chosen = nullptr;
  switch (msg.message) {
    case WM_KEYDOWN:
      switch (msg.wParam) {
        case VK_RETURN:
        // Closing with Return or Escape is not a move to another button, so MenuSelected ends the
        // tracking when the popup closes.
        case VK_ESCAPE: tracking.switching = false; break;
        case VK_RIGHT:
          // On an item with a submenu the popup opens it.
          if (tracking.item && tracking.item->Count() > 0) break;
          // Moves to the next button, wrapping around. With 4 buttons and button 3's popup open,
          // (3 + 1 + 4) % 4 opens button 0.
          if (count > 0) chosen = bar->Button((tracking.current + 1 + count) % count);
          break;
        case VK_LEFT: {
          // In a nested submenu the popup closes it.
          TMenuItem* item = tracking.item;
          const HMENU tracked = window->TrackedPopup();
          // The selection counts as top level when its parent menu is the tracked popup or it is
          // that popup itself. With no selected item the move also happens; from button 0 of 4 it
          // wraps to 3.
          if (item && !(item->Parent() && item->Parent()->Handle() == tracked) &&
              !(item->HandleAllocated() && item->Handle() == tracked))
            break;
          if (count > 0) chosen = bar->Button((tracking.current - 1 + count) % count);
          break;
        }
      }
      break;
    case WM_SYSKEYDOWN:
      if (msg.wParam == VK_MENU) window->SetTracking(false);
      return;
    case WM_MENUSELECT: TSkinMenu::MenuSelected(msg.wParam, msg.lParam); return;
    case WM_MOUSEMOVE:
      if (bar && (msg.pt.x != tracking.lastCursor.x || msg.pt.y != tracking.lastCursor.y)) {
        // Finds the bar button under the moved cursor in window coordinates. The result is null
        // off the bar or over a button with no caption.
        chosen = bar->ButtonAt(window->ScreenToWindowPoint(msg.pt.x, msg.pt.y));
        tracking.lastCursor = msg.pt;
      }
      break;
  }
  // switching marks the close that EndMenu causes, so MenuSelected keeps tracking on. The posted
  // press then opens the chosen button's popup.
  if (chosen && chosen->Index != tracking.current) {
    tracking.switching = true;
    window->ClickMenuButton(chosen);
  }
}

LRESULT __stdcall MenuFilterHook(int code, WPARAM w, LPARAM l) {
  auto& msg = *reinterpret_cast<MSG*>(l);
  // The arrows are swapped in the message itself before it is passed on, so both the popup's own
  // handling and FilterMessage see the swapped key.
  if (code >= 0 && msg.message == WM_KEYDOWN && tracking.item) {
    // A right-to-left menu moves the other way.
    TMenu* menu = tracking.item->GetParentMenu();
    if (menu && menu->IsRightToLeft()) {
      if (msg.wParam == VK_LEFT) msg.wParam = VK_RIGHT;
      else if (msg.wParam == VK_RIGHT) msg.wParam = VK_LEFT;
    }
  }
  const LRESULT result = CallNextHookEx(tracking.hook, code, w, l);
  // A message handled further down the chain, one from outside a menu, or one with no tracked
  // window is not filtered. The filter never consumes a message.
  if (result || code != MSGF_MENU || !tracking.window) return result;
  GuardCallback(
      [&] {
        FilterMessage(msg);
        return 0;
      },
      0);
  return result;
}

}  // namespace

// ---- the bar ----

void TSkinMenu::Create(TComponent* owner) {
  TComponent::Create(owner);
  barBitmap_ = Make<TBitmap>();
}

void TSkinMenu::Destroy() {
  FreeButtons();
  TComponent::Destroy();
}

void TSkinMenu::FreeButtons() { buttons_.clear(); }

bool TSkinMenu::RightToLeft() const { return menu_ && menu_->IsRightToLeft(); }

void TSkinMenu::Build() {
  const DWORD version = SkinManager ? SkinManager->SystemVersion : GetVersion();
  const int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
  const bool nt = (version & 0x80000000u) == 0;
  // NT before 5 and any 4.0 system build the bar from the form's menu items; others read the menu
  // handle. Windows 98, reported as 4.10 with the top bit set, takes the handle path.
  if ((nt && major < 5) || (major == 4 && minor == 0)) BuildFromItems();
  else BuildFromMenu();
}

bool TSkinMenu::TakeMenu() {
  // The window's current menu replaces the remembered handle. After SetMenu has removed the native
  // bar, the remembered handle stays in use.
  if (HMENU menu = GetMenu(owner_->Window())) menuHandle_ = menu;
  if (!menuHandle_) return false;
  // A window with a form object needs that form's menu. A plain window goes on with whatever menu_
  // already held.
  if (TWinControl* form = owner_->FormObject()) {
    auto* customForm = Cast<TCustomForm>(form);
    menu_ = customForm ? customForm->Menu() : nullptr;
    if (!menu_) return false;
  }
  FreeButtons();
  return true;
}

std::unique_ptr<TMenuBtn> TSkinMenu::ReadButton(int index, AnsiString& text) {
  char buffer[80] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
  info.dwTypeData = buffer;
  // One byte is held back, so a longer caption is cut to 79 characters and stays terminated. An
  // unreadable item keeps the zeroed defaults: enabled, no submenu, command 0 and empty text.
  info.cch = sizeof buffer - 1;
  GetMenuItemInfoA(menuHandle_, static_cast<UINT>(index), TRUE, &info);
  auto button = std::make_unique<TMenuBtn>(*owner_, *this);
  button->Index = index;
  button->SubMenu = info.hSubMenu;
  button->Enabled = !(info.fState & (MFS_GRAYED | MFS_DISABLED));
  button->Visible = true;
  button->Command = info.wID;
  text = buffer;
  button->Caption = AnsiToWide(text);
  return button;
}

void TSkinMenu::BuildFromMenu() {
  if (!TakeMenu()) return;
  const int count = GetMenuItemCount(menuHandle_);
  if (count <= 0) return;  // the real menu bar stays
  for (int i = 0; i < count; ++i) {
    AnsiString text;
    std::unique_ptr<TMenuBtn> button = ReadButton(i, text);
    if (TMenuItem* item = menu_ ? menu_->FindItem(button->Command, TFindItemKind::fkCommand) : nullptr) {
      if (TBasicAction* action = item->Action()) action->Update();
      button->Caption = CaptionOf(item);
      button->Enabled = item->Enabled();
      button->MenuItem = item;
      // A button whose item has children uses the item's own menu handle as its popup; one without
      // children gets no popup.
      button->SubMenu = item->Count() > 0 ? item->Handle() : nullptr;
    }
    buttons_.push_back(std::move(button));
  }
  ::SetMenu(owner_->Window(), nullptr);
}

void TSkinMenu::BuildFromItems() {
  auto* form = Cast<TCustomForm>(owner_->FormObject());
  if (!form || !TakeMenu()) return;
  TMenuItem* items = menu_->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TMenuItem* item = items->Items(i);
    auto button = std::make_unique<TMenuBtn>(*owner_, *this);
    button->Index = i;
    button->Visible = item->Visible();
    button->Enabled = item->Enabled();
    button->Command = item->Command();
    button->Caption = CaptionOf(item);
    button->MenuItem = item;
    button->SubMenu = item->Count() > 0 ? item->Handle() : nullptr;
    buttons_.push_back(std::move(button));
  }
  ::SetMenu(owner_->Window(), nullptr);
}

void TSkinMenu::Rebuild() {
  if (!TakeMenu()) return;
  const int count = GetMenuItemCount(menuHandle_);
  if (count <= 0) return;
  for (int i = 0; i < count; ++i) {
    AnsiString text;
    std::unique_ptr<TMenuBtn> button = ReadButton(i, text);
    // Only items with text are matched to menu items, and the popup handle read from the menu is
    // kept.
    if (!text.empty() && menu_)
      if (TMenuItem* item = menu_->FindItem(button->Command, TFindItemKind::fkCommand)) {
        button->Caption = AnsiToWide(item->Caption());
        button->Enabled = item->Enabled();
        button->Command = item->Command();
      }
    buttons_.push_back(std::move(button));
  }
  ::SetMenu(owner_->Window(), nullptr);
  Layout();
}

int TSkinMenu::StartMargin(int barWidth) const {
  if (!skinData_->SkinMenuBar) return 6;
  const int margin = RightToLeft() ? skinData_->SkinMenuBar->RightWidth + 8 : skinData_->SkinMenuBar->LeftWidth + 4;
  // Without a menu-bar skin element the margin is 6. With a left width of 10, a left-to-right bar
  // starts 14 pixels in, unless the bar is narrower than 14, in which case 12 is used.
  return barWidth < margin ? 12 : margin;
}

int TSkinMenu::ButtonWidth(HDC dc, const TMenuBtn& button) const {
  if (!button.Visible) return 0;
  TRect r{};
  DrawTextWide(dc, button.Caption, r, DT_CALCRECT | DT_NOCLIP);
  return RectWidth(r) > 0 ? RectWidth(r) + 10 : 0;
}

void TSkinMenu::PlaceButtons(HDC dc, int rightLimit) {
  const bool rtl = RightToLeft();
  const int margin = StartMargin(RectWidth(bar_));
  // rightLimit only moves the starting edge of a right-to-left bar, which then grows leftwards
  // from there.
  int x = rtl ? std::min(static_cast<int>(bar_.right) - margin, rightLimit) : bar_.left + margin;
  for (const auto& b : buttons_) {
    const int w = ButtonWidth(dc, *b);
    if (!b->Visible) {
      b->Bounds = TRect{};
      continue;
    }
    // With a 14-pixel margin from bar.left 4 and widths 40 and 52, left-to-right buttons cover
    // 18..58 and 58..110. Each one stops a pixel above the band's bottom.
    b->Bounds = rtl ? Rect(x - w, bar_.top, x, bar_.bottom - 1) : Rect(x, bar_.top, x + w, bar_.bottom - 1);
    x += rtl ? -w : w;
  }
}

void TSkinMenu::Layout() {
  RECT wr{};
  GetWindowRect(owner_->Window(), &wr);
  const int top = owner_->CaptionHeight();
  // The band is in window coordinates: under the caption, between the side borders, and
  // MenuBandHeight tall. A band without area leaves the previous bounds in place.
  bar_ = Rect(owner_->LeftBorder(), top, wr.right - wr.left - owner_->RightBorder(), top + owner_->MenuBandHeight());
  if (RectWidth(bar_) <= 0 || RectHeight(bar_) <= 0) return;
  HDC dc = GetDC(owner_->Window());
  const HGDIOBJ font = SelectObject(dc, Screen->MenuFont()->Handle());
  PlaceButtons(dc, bar_.right);
  SelectObject(dc, font);
  ReleaseDC(owner_->Window(), dc);
}

void TSkinMenu::Paint(HDC dc, const TRect& bar) {
  bar_ = bar;
  const int w = RectWidth(bar), h = RectHeight(bar);
  if (w <= 0 || h <= 0 || !SkinDrawBitmap) return;
  TBitmap* face = SkinDrawBitmap;
  face->SetPixelFormat(pf24bit);
  face->SetSize(w, h);
  TCanvas* canvas = face->Canvas();
  const TRect whole = Rect(0, 0, w, h);
  if (const TDataSkinObject* e = skinData_->SkinMenuBar.get(); HasImage(e)) {
    // Uses frame 1 of the two-frame strip for an active window and frame 2 for an inactive one.
    const int frame = owner_->IsActive() ? 1 : 2;
    const TRect margins = Rect(e->LeftWidth, 0, e->RightWidth, 0);
    if (e->Tile == 1) DrawSkinPart(canvas->Handle(), whole, e->Bitmap.get(), margins, frame, 2, false, false, true);
    else DrawTiledStrip(canvas, whole, e->Bitmap.get(), margins, frame, 2, false, true);
  } else {
    canvas->Brush()->SetColor(skinData_->ColorMenubar);
    canvas->FillRect(whole);
  }
  // barBitmap_ keeps the background without text. TMenuBtn::Paint copies it back under a single
  // button before redrawing that button.
  barBitmap_->SetPixelFormat(pf24bit);
  barBitmap_->SetSize(w, h);
  BitBlt(barBitmap_->Canvas()->Handle(), 0, 0, w, h, canvas->Handle(), 0, 0, SRCCOPY);

  canvas->Font()->Assign(Screen->MenuFont());
  canvas->Font()->SetColor(skinData_->ColorMenuBarText);
  HDC fd = canvas->Handle();
  const int mode = SetBkMode(fd, TRANSPARENT);
  const bool mdiMaximized = owner_->ActiveMdiChildMaximized();
  int rightLimit = bar.right;
  // When the active MDI child is maximised, its caption buttons shown in the bar (Visibility 100)
  // cap the start of a right-to-left bar 5 pixels left of the leftmost one.
  if (mdiMaximized)
    for (const auto& b : owner_->CaptionButtons())
      if (b->Visible && b->Element.Visibility == 100 && !b->Element.Bitmap->Empty())
        rightLimit = std::min(rightLimit, static_cast<int>(b->Bounds.left) - 5);
  PlaceButtons(fd, rightLimit);
  for (const auto& b : buttons_) {
    if (!b->Visible) continue;
    TRect r = b->Bounds;
    OffsetRect(&r, -bar.left, -bar.top);
    SetTextColor(fd, ColorToRGB(b->Enabled ? skinData_->ColorMenuBarText : clBtnShadow));
    DrawTextWide(fd, b->Caption, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  SetBkMode(fd, mode);

  if (mdiMaximized) {
    for (const auto& b : owner_->CaptionButtons()) {
      const TDataSkinSysButton& e = b->Element;
      if (!b->Visible || e.Visibility != 100 || e.Bitmap->Empty()) continue;
      TRect r = b->Bounds;
      OffsetRect(&r, -bar.left, -bar.top);
      DrawFrameStretched(fd, r, e.Bitmap.get(), 1, e.FrameCount, true);
    }
    if (SkinManager && !SkinManager->MdiMaximized()) SkinManager->SetMdiMaximized(true);
  }
  BitBlt(dc, bar.left, bar.top, w, h, fd, 0, 0, SRCCOPY);
}

TMenuBtn* TSkinMenu::ButtonAt(TPoint p) const {
  for (const auto& b : buttons_)
    if (PtInRect(&b->Bounds, p) && !b->Caption.empty()) return b.get();
  return nullptr;
}

void TSkinMenu::MenuSelected(WPARAM w, LPARAM l) {
  TSkinForm* window = tracking.window;
  if (!window) return;
  const auto menu = reinterpret_cast<HMENU>(l);
  // A high word of 0xFFFF with no menu is the system's signal that the menu closed. During a
  // switch, tracking stays on for the popup about to open.
  if (HIWORD(w) == 0xFFFF && !menu) {
    // The popup closes.
    if (!tracking.switching) window->SetTracking(false);
    return;
  }
  tracking.switching = false;
  TMenu* barMenu = window->MenuBar() ? window->MenuBar()->Menu() : nullptr;
  if (!barMenu) {
    tracking.item = nullptr;
    return;
  }
  // A popup item is found through its submenu handle, any other item through its command.
  // tracking.item drives the arrow-key rules in FilterMessage and the right-to-left swap.
  if (HIWORD(w) & MF_POPUP) {
    const HMENU sub = menu ? GetSubMenu(menu, LOWORD(w)) : nullptr;
    tracking.item = barMenu->FindItem(reinterpret_cast<std::intptr_t>(sub), TFindItemKind::fkHandle);
  } else {
    tracking.item = barMenu->FindItem(LOWORD(w), TFindItemKind::fkCommand);
  }
}

void TMenuBtn::Paint() {
  const TWindowDC windowDC(Owner.Window());
  const HDC dc = windowDC.Get();
  const TRect& bar = Bar.BarRect();
  TBitmap* background = Bar.BarBitmap();
  // The button's rectangle is restored from the text-free background before the hot or pressed
  // frame and the text are drawn.
  if (!background->Empty())
    BitBlt(dc, Bounds.left, Bounds.top, RectWidth(Bounds), RectHeight(Bounds), background->Canvas()->Handle(),
           Bounds.left - bar.left, Bounds.top - bar.top, SRCCOPY);
  TSkinData* data = Owner.SkinData();
  if (State == kNCPressed || State == kNCHot) {
    const TGdiHandle<HBRUSH> frame(CreateSolidBrush(ColorToRGB(data->ColorButtonHilight)));
    FrameRect(dc, &Bounds, frame.get());
  }
  TOwn<TFont> font = Make<TFont>();
  font->Assign(Screen->MenuFont());
  font->SetStyle({});
  const HGDIOBJ old = SelectObject(dc, font->Handle());
  const int mode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled ? data->ColorMenuBarText : clBtnShadow));
  TRect r = Bounds;
  DrawTextWide(dc, Caption, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
}

// ---- tracking a popup of the bar ----

bool TSkinForm::TrackMenuButton(TMenuBtn* button) {
  if (!button) return false;
  // The form's menu runs the item's own click handling first.
  PostMessageA(window_, WM_COMMAND, button->Command, 0);
  if (!button->SubMenu) return false;
  tracking.current = button->Index;
  tracking.window = this;
  RECT wr{};
  GetWindowRect(window_, &wr);
  if (!SkinIsNT4()) MakeOwnerDrawn(button->SubMenu);
  tracking_ = true;
  const bool rtl = menuBar_ && menuBar_->RightToLeft();
  // The popup opens in screen coordinates under the button, aligned to its left edge, or to its
  // right edge in a right-to-left bar.
  const int x = wr.left + (rtl ? button->Bounds.right : button->Bounds.left);
  const int y = wr.top + button->Bounds.bottom;
  if (SkinManager) {
    SkinManager->PopupKind = kPopupFromMenuBar;
    SkinManager->MenuBarPopup = true;
  }
  trackedPopup_ = button->SubMenu;
  InstallMenuHook();
  {
    const TSkinMenuLoop loop(*this);
    if (button->Enabled)
      TrackPopupMenu(button->SubMenu, TPM_NONOTIFY | TPM_RIGHTBUTTON | (rtl ? TPM_RIGHTALIGN : 0), x, y, 0, window_,
                     nullptr);
    RemoveMenuHook();
    // TrackPopupMenu returns only after the popup closes. When the loop reports it is no longer
    // alive, this returns false before touching the form's tracking state.
    if (!loop.Alive()) return false;
  }
  tracking_ = false;
  tracking.window = nullptr;
  return true;
}

void TSkinForm::ForgetMenuTracking() {
  if (tracking.window != this) return;
  tracking.window = nullptr;
  tracking.item = nullptr;
}

TMenuBtn* TSkinForm::ButtonByAccelerator(WideChar key) const {
  if (!menuBar_) return nullptr;
  const auto upper = static_cast<wint_t>(std::towupper(static_cast<wint_t>(key)));
  for (int i = 0; i < menuBar_->ButtonCount(); ++i) {
    TMenuBtn* b = menuBar_->Button(i);
    if (!b->Enabled || !b->Visible) continue;
    const WideString& caption = b->Caption;
    // Only the first single ampersand marks the accelerator. In "Save && &Quit" the pair is
    // skipped and Q matches; a trailing ampersand matches nothing.
    for (std::size_t k = 0; k + 1 < caption.size(); ++k) {
      if (caption[k] != L'&') continue;
      if (caption[k + 1] == L'&') {
        ++k;  // "&&" is a plain ampersand
        continue;
      }
      if (std::towupper(static_cast<wint_t>(caption[k + 1])) == upper) return b;
      break;
    }
  }
  return nullptr;
}

void TSkinForm::ClickMenuButton(TMenuBtn* button) {
  RECT wr{};
  GetWindowRect(window_, &wr);
  // An open popup ends first; the click then opens the button's popup.
  if (tracking_) EndMenu();
  // Posted as if the user pressed the button's top-left inner pixel, in screen coordinates.
  PostMessageA(window_, WM_NCLBUTTONDOWN, HTCLIENT,
               MAKELPARAM(wr.left + button->Bounds.left + 1, wr.top + button->Bounds.top + 1));
}

bool TSkinForm::HandleMenuKeys(TMessage& m) {
  // Only the key-menu system command is handled, and not while a popup is tracked.
  if (tracking_ || (m.WParam & 0xFFF0) != SC_KEYMENU) return false;
  const auto key = static_cast<WideChar>(m.LParam);
  if (key == L' ') {
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    // Space opens the system menu at the client origin. A true result from ShowSystemMenu leaves
    // the message unhandled.
    if (ShowSystemMenu(origin)) return false;
    m.Result = 0;  // the skinner is gone: nothing is passed on
    return true;
  }
  if (key == L'-' || GetCapture()) return false;
  TMenuBtn* button = nullptr;
  if (key) button = ButtonByAccelerator(key);
  else if (menuBar_ && menuBar_->ButtonCount() > 0) button = menuBar_->Button(0);
  if (key && !button) return false;
  TrackMenuButton(button);
  m.Result = 1;
  return true;
}

void TSkinForm::HandleDialogChar(TMessage& m) {
  savedFormProc_(m);
  // The form's own procedure gets the character first; the bar answers only what that procedure
  // left.
  if (m.Result) return;
  const bool altOnly = GetKeyState(VK_MENU) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
  if (TMenuBtn* button = ButtonByAccelerator(static_cast<WideChar>(m.WParam)); button && altOnly) {
    ClickMenuButton(button);
    m.Result = 1;
    return;
  }
  m.Result = 0;
  // The key is offered to the main form.
  if (mdiKind_ == kMdiChild && SkinManager && SkinManager->MdiFrameForm &&
      SkinManager->MdiFrameForm->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0)
    return;
  auto* form = Cast<TCustomForm>(form_);
  TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
  // A non-modal secondary form passes what is left to the main form, and the result stays 0 either
  // way.
  if (form && mainForm && form != mainForm && !form->FormState().Contains(fsModal))
    mainForm->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
}
