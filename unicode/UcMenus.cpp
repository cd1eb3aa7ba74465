/*
 * Keeps a UTF-16 caption and hint beside the library's 8-bit twin for each TUcMenuItem. After
 * every menu change it writes the wide caption into the Windows menu through SetMenuItemInfoW,
 * with a shortcut named after the current keyboard layout. The hotkey routines keep the "&" marks
 * of the wide caption where the library has put them in the 8-bit one. When an item draws itself,
 * the library paints it with caption and shortcut blanked quietly, and the wide text is then drawn
 * on top. TUcPopupMenus move into UcPopupList and pop up through it, so the item under the mouse
 * shows its wide hint; InitializeUcMenus creates that list and FinalizeUcMenus frees it.
 */
#include "UcMenus.h"

#include <cstddef>

#include "UcPropertyFilers.h"

// Both stay false until InitializeUcMenus sets them; the "(&F)" hotkey form is recognised only
// while IsFarEastSystem is true.
bool IsFarEastSystem = false;
bool IsMiddleEastSystem = false;
// Null before InitializeUcMenus and after FinalizeUcMenus; the popup menu code then behaves as the
// library's own.
TUcPopupList* UcPopupList = nullptr;

namespace {

AnsiString ToAnsi(const WideString& s) { return WideStringToAnsi(s); }
WideString ToWide(const AnsiString& s) { return AnsiStringToWide(s); }
// A text as it comes back from the system code page.
WideString ThroughAnsi(const WideString& s) { return ToWide(ToAnsi(s)); }

constexpr WideChar kHotkeyPrefix = L'&';

// "(&F)" at the "&" at index i (0-based).
bool IsFarEastHotkeyGroup(const WideString& s, std::size_t i) {
  // Needs a character before the "&" and two after it: in "File(&F)" the "&" at 5 has "(" at 4 and
  // ")" at 7, and 7 < 8.
  return IsFarEastSystem && i > 0 && i + 2 < s.size() && s[i - 1] == L'(' && s[i + 2] == L')';
}

struct TVersion {
  DWORD platform = 0, major = 0, minor = 0;
};
const TVersion& Version() {
  // Read once, on the first call; if GetVersionExA fails, the zero-filled structure gives version
  // 0.0 on platform 0.
  static const TVersion version = [] {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    return TVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
  }();
  return version;
}
// Windows 98 and 2000: top-level items sit one pixel off.
bool IsWin98Or2000() {
  const TVersion& v = Version();
  return (v.major == 4 && v.minor >= 10) || (v.major == 5 && v.minor == 0);
}
// Only the NT platform from major version 5 on.
bool IsWin2000OrLaterNT() { return Version().platform == VER_PLATFORM_WIN32_NT && Version().major >= 5; }

// Plain menu items have only the 8-bit caption, which is widened through the system code page; the
// two setters below narrow the same way.
WideString WideCaptionOf(TMenuItem* item) {
  if (auto* uc = Cast<TUcMenuItem>(item)) return uc->Caption();
  return ToWide(item->Caption());
}

void SetWideCaptionOf(TMenuItem* item, const WideString& value) {
  if (auto* uc = Cast<TUcMenuItem>(item)) uc->SetCaption(value);
  else item->SetCaption(ToAnsi(value));
}

void SetWideHintOf(TMenuItem* item, const WideString& value) {
  if (auto* uc = Cast<TUcMenuItem>(item)) uc->SetHint(value);
  else item->SetHint(ToAnsi(value));
}

// Only a popup menu has an alignment; main menus and left-aligned popups draw left-aligned.
UINT AlignmentFlags(TMenu* menu) {
  if (auto* popup = Cast<TPopupMenu>(menu)) {
    if (popup->Alignment() == paRight) return DT_RIGHT;
    if (popup->Alignment() == paCenter) return DT_CENTER;
  }
  return DT_LEFT;
}

WideString MenuStringW(HMENU menu, UINT command) {
  Assert(IsUnicodePlatform, "Assertion failed (UcMenus): GetMenuStringW needs the Unicode platform");
  // A null buffer of size 0 returns the text's length; the second call fills a buffer one longer
  // for the terminating null, and the string is cut to the count it reports.
  int n = GetMenuStringW(menu, command, nullptr, 0, MF_BYCOMMAND);
  // No item or no text gives an empty string.
  if (n <= 0) return {};
  WideString s(n + 1, L'\0');
  n = GetMenuStringW(menu, command, s.data(), n + 1, MF_BYCOMMAND);
  s.resize(std::max(n, 0));
  return s;
}

}  // namespace

// ---- hotkeys ----

int WideHotKeyPosition(const WideString& text) {
  int result = 0;
  // Each "&" consumes the character after it. In "A&&B&C" the pair at 1-2 is a literal and the "&"
  // at 4 gives result 6, the 1-based place of "C". The last single "&" wins, and a trailing "&"
  // with nothing after it is ignored.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == kHotkeyPrefix) {
      ++i;
      if (text[i] != kHotkeyPrefix) result = static_cast<int>(i) + 1;
    }
  return result;
}

WideString WideHotKey(const WideString& text) {
  int pos = WideHotKeyPosition(text);
  // Back to 0-based: position 6 takes the character at index 5.
  return pos ? text.substr(pos - 1, 1) : WideString();
}

WideString WideStripHotKey(const WideString& text) {
  WideString r = text;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] != kHotkeyPrefix) continue;
    // A whole "(&F)" group goes: "File(&F)" becomes "File".
    if (IsFarEastHotkeyGroup(r, i)) {
      r.erase(i - 1, 4);
      // With the loop's increment the scan resumes at i - 1, the character that moved into the
      // group's place; at i == 1 the unsigned subtraction wraps and the increment brings it back
      // to 0.
      i -= 2;
    } else r.erase(i, 1);  // of "&&" the second stays: the loop steps over it
  }
  return r;
}

bool WideSameCaption(const WideString& a, const WideString& b) {
  return WideCompareText(WideStripHotKey(a), WideStripHotKey(b)) == 0;
}

bool WideSameCaptionCaseSensitive(const WideString& a, const WideString& b) {
  return WideCompareStr(WideStripHotKey(a), WideStripHotKey(b)) == 0;
}

void SyncHotKeyPosition(const WideString& source, WideString& dest) {
  // There is nothing to do when the 8-bit forms already match, and nothing can be done when the
  // texts differ in more than hotkeys once both have passed through the code page.
  if (ToAnsi(source) == ToAnsi(dest) || !WideSameCaptionCaseSensitive(ThroughAnsi(source), ThroughAnsi(dest))) return;
  // The marks are taken out, then put back at the indexes they have in source. Because they go in
  // from left to right, each index already counts the marks inserted before it. For example,
  // source "&File" and dest "Fi&le" give stripped "File", and "&" inserted at 0 gives "&File".
  dest = WideStripHotKey(dest);
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] != kHotkeyPrefix) continue;
    if (IsFarEastHotkeyGroup(source, i)) {
      // The four-character group goes in at the "(" and the index skips its "F)"; the insertion
      // point is clipped to dest's end.
      dest.insert(std::min(i - 1, dest.size()), source.substr(i - 1, 4));
      i += 2;
    } else {
      dest.insert(std::min(i, dest.size()), 1, kHotkeyPrefix);
      // Skips the character after the mark, so a source "&&" inserts one "&" and restores the
      // literal pair that stripping had halved.
      ++i;
    }
  }
  // Checked again in 8-bit form; a mismatch here throws.
  if (ToAnsi(source) != ToAnsi(dest))
    throw EUcInternalError(Format("Internal Error: SyncHotKeyPosition Failed (\"%s\" <> \"%s\").",
                                  {ToAnsi(source), ToAnsi(dest)}));
}

// ---- shortcut texts ----

WideString SpecialKeyName(UINT scanCode) {
  wchar_t buffer[32] = {};
  // Nine bits are kept, the scan code and the extended-key bit 8, and moved to bits 16 to 24 of
  // the lParam that GetKeyNameTextW reads, where bit 24 marks an extended key.
  int n = GetKeyNameTextW(static_cast<LONG>((scanCode & 0x1FF) << 16), buffer, 32);
  WideString name(buffer, std::max(n, 0));
  // The first letter keeps its case and the rest is lowered, so "ESC" becomes "Esc"; a letter
  // right after "(" is raised again.
  if (name.size() > 1) name = name.substr(0, 1) + WideLowerCase(name.substr(1));
  std::size_t paren = name.find(L'(');
  if (paren != WideString::npos && paren + 1 < name.size()) {
    WideString upper = WideUpperCase(name.substr(paren + 1, 1));
    name.replace(paren + 1, 1, upper);
  }
  return name;
}

WideString PlainKeyName(Word key) {
  Assert(IsUnicodePlatform, "Assertion failed (UcMenus): PlainKeyName needs the Unicode platform");
  UINT scan = MapVirtualKeyW(key, 0);
  // MapVirtualKeyW with map type 0 returns 0 for a key without a scan code.
  if (!scan) return {};
  wchar_t buffer[256] = {};
  int n = GetKeyNameTextW(static_cast<LONG>(scan << 16), buffer, 256);
  return WideString(buffer, std::max(n, 0));
}

WideString ShortCutToWideText(TShortCut shortCut) {
  // The low byte is the virtual key; the modifier flags sit above it.
  const Byte key = static_cast<Byte>(shortCut & 0xFF);
  WideString name;
  // These keys are named by their plain scan code; the navigation keys, Insert and Delete in the
  // next branch take the extended name.
  if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || (key >= VK_F1 && key <= VK_F24))
    name = SpecialKeyName(MapVirtualKeyW(key, 0));
  else if ((key >= VK_SPACE && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE)
    name = SpecialKeyName(MapVirtualKeyW(key, 0) + 0x100);  // the extended key's name
  else name = PlainKeyName(key);
  auto prefix = [&name](BYTE modifier) { name = SpecialKeyName(MapVirtualKeyW(modifier, 0)) + L"+" + name; };
  // Each modifier is put in front of the text built so far, Shift first and Ctrl last, so Ctrl
  // ends up leftmost.
  if (shortCut & scShift) prefix(VK_SHIFT);
  if (shortCut & scAlt) prefix(VK_MENU);
  if (shortCut & scCtrl) prefix(VK_CONTROL);
  return name;
}

// Any major version above 5.
bool IsWindowsVistaOrLater() { return Version().major > 5; }

// ---- writing the wide captions ----

WideString GetMenuItemWideHint(TMenuItem* item) {
  if (auto* uc = Cast<TUcMenuItem>(item)) return uc->Hint();
  return ToWide(item->Hint());
}

void UpdateMenuItemWideCaption(TUcMenuItem* item, TMenu* menu) {
  // Recorded before any early return, so UpdateBeforeShow can tell when the layout has changed
  // since the last call.
  item->keyboardLayout_ = GetKeyboardLayout(0);
  TMenuItem* parent = item->Parent();
  // Nothing is written without the wide interface, while the item is being read or destroyed, or
  // for hidden items.
  if (!IsUnicodePlatform || !parent || !menu || item->IsReading() || item->IsDestroying() || !item->Visible()) return;
  // A merged menu's items stand in its partner's Windows menu.
  TMenuItem* partner = parent->MergedWith();
  HMENU parentMenu = (partner ? partner : parent)->Handle();
  wchar_t buffer[80] = {};
  MENUITEMINFOW info{};
  info.cbSize = offsetof(MENUITEMINFOW, hbmpItem);  // the form every Windows version takes
  info.fMask = MIIM_TYPE;
  info.dwTypeData = buffer;
  info.cch = 80;
  // An item that cannot be found in the Windows menu by its command is left alone.
  if (!GetMenuItemInfoW(parentMenu, item->Command(), FALSE, &info)) return;
  // Bitmap, owner-drawn and separator entries carry no text to replace.
  if (info.fType & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR)) return;
  WideString text = item->Caption();
  // A shortcut is added only to items without sub-items, and not to the top-level items of a main
  // menu, whose parent has no parent; it follows a tab, as Windows expects shortcut text.
  if (item->Count() == 0 && item->ShortCut() != scNone && (parent->Parent() || !Is<TMainMenu>(menu)))
    text += L"\t" + ShortCutToWideText(item->ShortCut());
  // An unchanged text leaves the menu and the menu bar untouched.
  if (MenuStringW(parentMenu, item->Command()) == text) return;
  info.fMask = MIIM_TYPE;
  info.dwTypeData = text.data();
  info.cch = static_cast<UINT>(text.size());
  // A failed write raises the last OS error.
  if (!SetMenuItemInfoW(parentMenu, item->Command(), FALSE, &info)) RaiseLastOSError();
  TMenu* bar = partner ? partner->GetParentMenu() : menu;
  // The bar is redrawn only when a top-level item, or an item of a merged menu, changed in a main
  // menu that has a window.
  if ((parent == menu->Items() || partner) && Is<TMainMenu>(bar) && bar->WindowHandle()) DrawMenuBar(bar->WindowHandle());
}

void UpdateWideMenuCaptions(TMenuItem* item, TMenu* menu) {
  if (item->IsReading() || item->IsDestroying()) return;
  // Children go first, last to first, and the item itself last; plain TMenuItems are walked but
  // not written.
  for (int i = item->Count() - 1; i >= 0; --i) UpdateWideMenuCaptions(item->Items(i), menu);
  if (auto* uc = Cast<TUcMenuItem>(item)) UpdateMenuItemWideCaption(uc, menu);
}

void UpdateMiddleEastMainMenu(TMenu* menu) {
  if (!IsMiddleEastSystem || !menu) return;
  TMenuItem* items = menu->Items();
  // Only the first visible top-level item is rewritten, and only when it is a TUcMenuItem; the
  // loop ends there either way.
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Visible()) {
      if (auto* uc = Cast<TUcMenuItem>(items->Items(i))) UpdateMenuItemWideCaption(uc, menu);
      return;
    }
}

// ---- TUcMenuItem ----

BEGIN_PUBLISHED(TUcMenuItem)
  PUBLISH_STORED(Caption, &TUcMenuItem::Caption, &TUcMenuItem::SetCaption, &TUcMenuItem::IsCaptionStored)
  PUBLISH_STORED(Hint, &TUcMenuItem::Hint, &TUcMenuItem::SetHint, &TUcMenuItem::IsHintStored)
END_PUBLISHED

WideString TUcMenuItem::Caption() {
  const AnsiString ansi = TMenuItem::Caption();
  // The library may have moved or added hotkeys (automatic hotkeys).
  if (ToAnsi(caption_) != ansi && WideSameCaptionCaseSensitive(ToWide(ansi), ThroughAnsi(caption_)))
    SyncHotKeyPosition(ToWide(ansi), caption_);
  // The result is formed from caption_, after any hotkey move, together with the library's 8-bit
  // caption.
  return GetWideTextWithAnsiTwin(caption_, ansi);
}

void TUcMenuItem::SetCaption(const WideString& value) {
  // Brings caption_ up to date with the library's hotkeys before the new value is set against it.
  Caption();
  SetWideTextWithAnsiTwin(value, caption_, TMenuItem::Caption(),
                          [this](const AnsiString& s) { TMenuItem::SetCaption(s); });
}

WideString TUcMenuItem::Hint() { return GetWideTextWithAnsiTwin(hint_, TMenuItem::Hint()); }

void TUcMenuItem::SetHint(const WideString& value) {
  SetWideTextWithAnsiTwin(value, hint_, TMenuItem::Hint(), [this](const AnsiString& s) { TMenuItem::SetHint(s); });
}

void TUcMenuItem::DefineProperties(TFiler& filer) {
  TMenuItem::DefineProperties(filer);
  // The companion stream entries of the wide properties are defined after the library's own.
  DefineWideProperties(filer, this);
}

void TUcMenuItem::Loaded() {
  TMenuItem::Loaded();
  // While the item was being read, UpdateMenuItemWideCaption returned early, so the wide caption
  // is written once loading ends.
  UpdateMenuItemWideCaption(this, GetParentMenu());
}

void TUcMenuItem::MenuChanged(bool rebuild) {
  // Set by SetQuietly; it skips the library's reaction as well, not just the wide rewrite.
  if (ignoreChange_) return;
  TMenuItem::MenuChanged(rebuild);
  // Then the wide texts of this item and everything below it are rewritten, and on Middle East
  // systems the first visible top-level item too.
  UpdateWideMenuCaptions(this, GetParentMenu());
  UpdateMiddleEastMainMenu(GetParentMenu());
}

void TUcMenuItem::UpdateBeforeShow() {
  // Shortcut key names follow the keyboard layout.
  if (GetKeyboardLayout(0) != keyboardLayout_) MenuChanged(false);
  TMenuItem::UpdateBeforeShow();
}

void TUcMenuItem::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = Cast<TCustomAction>(sender);
  // Only actions that also implement IWideAction supply wide texts; with checkDefaults, an item
  // keeps a caption or hint it already has.
  if (action && dynamic_cast<IWideAction*>(action)) {
    if (!checkDefaults || Caption().empty()) SetCaption(GetActionWideCaption(action));
    if (!checkDefaults || Hint().empty()) SetHint(GetActionWideHint(action));
  }
  TMenuItem::ActionChange(sender, checkDefaults);
}

TClass TUcMenuItem::GetActionLinkClass() const { return TUcMenuActionLink::StaticClass(); }

void TUcMenuItem::SetQuietly(const WideString& caption, TShortCut shortCut) {
  ignoreChange_ = true;
  // The flag is cleared on both paths, so a throwing setter does not leave later changes ignored.
  try {
    SetCaption(caption);
    SetShortCut(shortCut);
  } catch (...) {
    ignoreChange_ = false;
    throw;
  }
  ignoreChange_ = false;
}

void TUcMenuItem::AdvancedDrawItem(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) {
  TMenu* menu = GetParentMenu();
  // The library draws on its own when there is no wide interface, for separators, and when the
  // user's draw handlers take over an owner-drawn or image-listed menu.
  if (!IsUnicodePlatform || IsLine() ||
      (menu && (menu->OwnerDraw() || GetImageList()) && (OnAdvancedDrawItem || OnDrawItem)))
    return TMenuItem::AdvancedDrawItem(canvas, rect, state, topLevel);
  // The library draws everything but the text, which it could only draw 8-bit.
  const WideString caption = Caption();
  const TShortCut shortCut = ShortCut();
  // Blank caption and no shortcut are set quietly, so the Windows menu is not rewritten in the
  // middle of drawing; both are put back afterwards, also when drawing throws.
  SetQuietly(WideString(), scNone);
  try {
    TMenuItem::AdvancedDrawItem(canvas, rect, state, topLevel);
  } catch (...) {
    SetQuietly(caption, shortCut);
    throw;
  }
  SetQuietly(caption, shortCut);
  DrawWideMenuItemText(canvas, rect, state, topLevel);
}

void TUcMenuItem::DrawWideMenuItemText(TCanvas* canvas, TRect rect, TOwnerDrawState state, bool topLevel) {
  TMenu* menu = GetParentMenu();
  const bool rightToLeft = menu && menu->IsRightToLeft();
  const bool selected = state.Contains(odSelected);
  TCustomImageList* images = GetImageList();
  int glyph = 0;
  // Room is left beside the text for a glyph: the image list's width when the item has a valid
  // image or is checked without a bitmap, 16 for a bitmap, and otherwise the image width for
  // sub-items of a menu with images.
  if (images && ((ImageIndex() >= 0 && ImageIndex() < images->Count()) || (Checked() && !HasBitmap())))
    glyph = images->Width();
  else if (HasBitmap()) glyph = 16;
  else if (images && !topLevel) glyph = images->Width();

  TRect text = rect;
  if (rightToLeft) {
    // From Vista on, the text edge is fixed: x 32 left to right, or 32 px inside the right edge
    // right to left. Before Vista it lies 6 px past the glyph, so an image width of 16 puts it 22
    // px in.
    text.right = IsWindowsVistaOrLater() ? rect.right - 32 : rect.right - 6 - glyph;
    text.left = rect.left + 1;
  } else {
    text.left = IsWindowsVistaOrLater() ? 32 : rect.left + 6 + glyph;
    text.right = rect.right - 1;
  }
  UINT flags = AlignmentFlags(menu) | DT_EXPANDTABS | DT_SINGLELINE;
  // Underlines are hidden only on NT 5 or later, and only when the state asks for no accelerators.
  if (IsWin2000OrLaterNT() && state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
  if (state.Contains(odDefault)) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});

  // A checked item that is not selected gets a pattern brush.
  if (Checked() && !selected) canvas->Brush()->SetBitmap(AllocPatternBitmap(clBtnFace, clBtnHighlight));

  const WideString caption = Caption();
  TRect calc = text;
  // The text is measured first, then centred: a 20 px high rectangle and a 14 px high text move it
  // down 3.
  DoDrawWideText(canvas, caption, calc, selected, flags | DT_CALCRECT | DT_NOCLIP);
  OffsetRect(&calc, 0, ((text.bottom - text.top) - (calc.bottom - calc.top)) / 2);
  // On Windows 98 and 2000, top-level text moves right 1 when selected and up 1 otherwise.
  if (topLevel && IsWin98Or2000()) {
    if (selected) OffsetRect(&calc, 1, 0);
    else OffsetRect(&calc, 0, -1);
  }
  DoDrawWideText(canvas, caption, calc, selected, flags);

  // Top-level items draw no shortcut.
  if (ShortCut() != scNone && !topLevel) {
    const WideString shortCut = ShortCutToWideText(ShortCut());
    // Right to left, the shortcut sits at x 10 at its own width. Left to right, it spans from the
    // caption's end to 11 px before the right edge and is right-aligned there.
    TRect r = rightToLeft ? Bounds(10, calc.top, WideTextWidth(canvas, shortCut), calc.bottom - calc.top)
                          : TRect{calc.right, calc.top, rect.right - 11, calc.bottom};
    DoDrawWideText(canvas, shortCut, r, selected, DT_RIGHT | DT_EXPANDTABS | DT_SINGLELINE);
  }
}

void TUcMenuItem::DoDrawWideText(TCanvas* canvas, const WideString& text, TRect& rect, bool selected, UINT flags) {
  // Without the wide interface, and for separators, the library's 8-bit DoDrawText does the work.
  if (!IsUnicodePlatform || IsLine()) return DoDrawText(canvas, ToAnsi(text), rect, selected, flags);
  TMenu* menu = GetParentMenu();
  if (menu && menu->IsRightToLeft()) flags |= DT_RTLREADING | DT_RIGHT;
  WideString s = text;
  // Measuring an empty text or a lone "&" adds one space to it; drawn text is left as it is.
  if ((flags & DT_CALCRECT) && (s.empty() || s == L"&")) s += L' ';
  canvas->Brush()->SetStyle(bsClear);
  if (Default()) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  // Disabled and not selected, a highlight-coloured copy is drawn 1 px down and right, then the
  // text in shadow colour. A selection that is itself shadow-coloured gets highlight text instead.
  if (!Enabled()) {
    if (!selected) {
      OffsetRect(&rect, 1, 1);
      canvas->Font()->SetColor(clBtnHighlight);
      DrawTextW(canvas->Handle(), s.c_str(), static_cast<int>(s.size()), &rect, flags);
      OffsetRect(&rect, -1, -1);
    }
    canvas->Font()->SetColor(selected && ColorToRGB(clHighlight) == ColorToRGB(clBtnShadow) ? clBtnHighlight
                                                                                               : clBtnShadow);
  }
  DrawTextW(canvas->Handle(), s.c_str(), static_cast<int>(s.size()), &rect, flags);
}

int TUcMenuItem::WideTextWidth(TCanvas* canvas, const WideString& text) {
  TRect r{};
  // The width comes from DT_CALCRECT on an empty rectangle, with the same right-to-left and bold
  // settings as drawing.
  DoDrawWideText(canvas, text, r, false, DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE);
  return r.right - r.left;
}

void TUcMenuItem::MeasureItem(TCanvas* canvas, int& width, int& height) {
  if (!IsUnicodePlatform || IsLine()) return TMenuItem::MeasureItem(canvas, width, height);
  // Measured from the 8-bit texts first, the handler's turn comes after
  // the correction.
  const TMenuMeasureItemEvent handler = OnMeasureItem;
  // The handler is taken off so the library's measuring does not call it with the 8-bit width; it
  // is put back on both paths.
  OnMeasureItem.Clear();
  try {
    TMenuItem::MeasureItem(canvas, width, height);
    // The width is corrected by the difference between the wide and 8-bit text widths: a wide
    // caption 60 px wide whose 8-bit form is 40 px wide adds 20.
    width += WideTextWidth(canvas, Caption()) - WideTextWidth(canvas, ToWide(TMenuItem::Caption()));
    if (ShortCut() != scNone)
      width += WideTextWidth(canvas, ShortCutToWideText(ShortCut())) -
               WideTextWidth(canvas, ToWide(ShortCutToText(ShortCut())));
  } catch (...) {
    OnMeasureItem = handler;
    throw;
  }
  OnMeasureItem = handler;
  // The handler then sees the corrected size.
  if (OnMeasureItem) OnMeasureItem(this, canvas, width, height);
}

// ---- TUcPopupMenu ----

IMPLEMENT_CLASS(TUcPopupMenu)

void TUcPopupMenu::Create(TComponent* owner) {
  TPopupMenu::Create(owner);
  // Without UcPopupList the menu stays in the library's list.
  if (!UcPopupList) return;
  // Moved from the library's list to UcPopupList.
  if (PopupList) PopupList->Remove(this);
  UcPopupList->Add(this);
}

void TUcPopupMenu::Destroy() {
  // Back where the library's destruction looks for it.
  if (UcPopupList) {
    UcPopupList->Remove(this);
    if (PopupList) PopupList->Add(this);
  }
  TPopupMenu::Destroy();
}

// Items made for this menu are TUcMenuItems.
TMenuItem* TUcPopupMenu::CreateMenuItem() { return New<TUcMenuItem>(this); }

void TUcPopupMenu::DoChange(TMenuItem* source, bool rebuild) {
  TPopupMenu::DoChange(source, rebuild);
  // After every change, the whole tree's wide captions are rewritten.
  UpdateWideMenuCaptions(Items(), this);
}

void TUcPopupMenu::Popup(int x, int y) {
  if (!UcPopupList) return TPopupMenu::Popup(x, y);
  TPopupList* previous = PopupList;
  // The global list is swapped in for the library's popup and put back afterwards, also when the
  // popup throws.
  PopupList = UcPopupList;
  try {
    TPopupMenu::Popup(x, y);
  } catch (...) {
    PopupList = previous;
    throw;
  }
  PopupList = previous;
}

// ---- TUcPopupList ----

IMPLEMENT_CLASS(TUcPopupList)

void TUcPopupList::Create(TPopupList* libraryList) {
  TPopupList::Create();
  libraryList_ = libraryList;
}

void TUcPopupList::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MENUSELECT:
      // The first menu owning the selected item sets the application's wide hint, and the message
      // ends there without the library's 8-bit hint. With no owner, the hint is emptied and the
      // library still handles the message.
      for (int i = 0; i < Count(); ++i)
        if (TMenuItem* item = Items(i)->ItemOfMenuSelect(m)) {
          if (UnicodeApplication) UnicodeApplication->SetHint(GetWideLongHint(GetMenuItemWideHint(item)));
          return;
        }
      if (UnicodeApplication) UnicodeApplication->SetHint(WideString());
      break;
    case WM_ENTERMENULOOP:
      // Other menus made while this one is tracked join the library's list.
      PopupList = libraryList_;
      // Then, on Middle East systems, the first visible top-level item of each menu in the list is
      // rewritten.
      for (int i = 0; i < Count(); ++i) UpdateMiddleEastMainMenu(Items(i));
      break;
  }
  TPopupList::WndProc(m);
}

// ---- TUcMenuActionLink ----

IMPLEMENT_CLASS(TUcMenuActionLink)

bool TUcMenuActionLink::IsCaptionLinked() {
  auto* action = Cast<TCustomAction>(action_);
  // Also requires the wide captions of action and item to match, apart from hotkeys and case.
  return TMenuActionLink::IsCaptionLinked() && action &&
         WideSameCaption(GetActionWideCaption(action), WideCaptionOf(client_));
}

bool TUcMenuActionLink::IsHintLinked() {
  auto* action = Cast<TCustomAction>(action_);
  // Hints must match exactly.
  return TMenuActionLink::IsHintLinked() && action && GetActionWideHint(action) == GetMenuItemWideHint(client_);
}

void TUcMenuActionLink::SetCaption(const AnsiString& value) {
  // The caption follows the action only while it is linked; TUcMenuItems take the wide text, other
  // items a narrowed one.
  if (IsCaptionLinked()) SetWideCaptionOf(client_, ActionLinkCaption(CustomAction(), value));
}

void TUcMenuActionLink::SetHint(const AnsiString& value) {
  if (IsHintLinked()) SetWideHintOf(client_, ActionLinkHint(CustomAction(), value));
}

// ---- unit start-up ----

void InitializeUcMenus() {
  IsFarEastSystem = GetSystemMetrics(SM_DBCSENABLED) != 0;
  // On NT 5 and later it is true whatever SM_MIDEASTENABLED says.
  IsMiddleEastSystem = IsWin2000OrLaterNT() || GetSystemMetrics(SM_MIDEASTENABLED) != 0;
  RegisterClasses({TUcMenuItem::StaticClass(), TUcPopupMenu::StaticClass()});
  // The library's PopupList, as it stands now, becomes the list that WM_ENTERMENULOOP switches
  // back to.
  UcPopupList = New<TUcPopupList>(PopupList);
}

// Null afterwards, so surviving popup menus fall back to the library's list.
void FinalizeUcMenus() { FreeAndNil(UcPopupList); }
