#include "HotKeyManager.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "ClassesWin.h"

namespace {

constexpr Cardinal hkShift = 0x2000;
constexpr Cardinal hkCtrl = 0x4000;
constexpr Cardinal hkAlt = 0x8000;
constexpr Cardinal hkWin = 0x10000;

const char AtomPrefix[] = "HotKeyManagerHotKey";

enum TModifierName { mnShift, mnCtrl, mnAlt, mnWin };
constexpr std::array<const char*, 4> EnglishModifierNames = {"Shift", "Ctrl", "Alt", "Win"};

// Replaced at start-up by the names of the user's keyboard.
std::array<AnsiString, 4> ModifierNames = {"Shift", "Ctrl", "Alt", "Win"};
// The US English layout, for names that do not depend on the user's keyboard.
HKL USLayout = nullptr;
bool USLayoutLoadedHere = false;

// The modifiers in the order their names are written.
struct TModifier {
  TModifierName name;
  Cardinal valueBit;
  Cardinal flag;
};
constexpr std::array<TModifier, 4> WrittenModifiers = {{
    {mnCtrl, hkCtrl, MOD_CONTROL},
    {mnShift, hkShift, MOD_SHIFT},
    {mnAlt, hkAlt, MOD_ALT},
    {mnWin, hkWin, MOD_WIN},
}};
// The order a text's modifier names are recognised in.
constexpr std::array<TModifier, 4> ParsedModifiers = {{
    {mnShift, hkShift, MOD_SHIFT},
    {mnCtrl, hkCtrl, MOD_CONTROL},
    {mnAlt, hkAlt, MOD_ALT},
    {mnWin, hkWin, MOD_WIN},
}};

constexpr Word FirstMediaKey = VK_BROWSER_BACK;  // 166
constexpr std::array<const char*, 18> MediaKeyNames = {
    "Browser Back", "Browser Forward", "Browser Refresh", "Browser Stop", "Browser Search", "Browser Favorites",
    "Browser Start/Home", "Volume Mute", "Volume Down", "Volume Up", "Next Track", "Previous Track", "Stop Media",
    "Play/Pause Media", "Start Mail", "Select Media", "Start Application 1", "Start Application 2"};

bool SameKeyText(const AnsiString& a, const AnsiString& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Makes Layout the thread's keyboard layout for its lifetime, when it is
// a layout and not already the current one.
class TLayoutActivation {
 public:
  explicit TLayoutActivation(HKL layout) {
    if (layout && GetKeyboardLayout(0) != layout) previous_ = ActivateKeyboardLayout(layout, 0);
  }
  ~TLayoutActivation() {
    if (previous_) ActivateKeyboardLayout(previous_, 0);
  }
  TLayoutActivation(const TLayoutActivation&) = delete;
  TLayoutActivation& operator=(const TLayoutActivation&) = delete;

 private:
  HKL previous_ = nullptr;
};

AnsiString KeyNameOf(LONG keyData) {
  char buffer[256];
  const int n = GetKeyNameTextA(keyData, buffer, sizeof buffer);
  return AnsiString(buffer, n > 0 ? n : 0);
}

// The pieces of a hotkey text between "+" signs outside quotes, without
// leading blanks and line breaks; empty pieces are dropped.
std::vector<AnsiString> SplitHotKeyText(const AnsiString& text) {
  std::vector<AnsiString> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    const std::size_t head = i;
    char quote = 0;
    for (; i < text.size() && (quote || text[i] != '+'); ++i) {
      if (text[i] != '\'' && text[i] != '"') continue;
      if (!quote) quote = text[i];
      else if (quote == text[i]) quote = 0;
    }
    if (i > head) pieces.push_back(text.substr(head, i - head));
    ++i;
  }
  return pieces;
}

}  // namespace

// ---- THotKeyManager ----

BEGIN_PUBLISHED(THotKeyManager)
  PUBLISH(OnHotKeyPressed, &THotKeyManager::onHotKeyPressed_, &THotKeyManager::SetOnHotKeyPressed)
END_PUBLISHED

void THotKeyManager::Create(TComponent* owner) {
  TComponent::Create(owner);
  if (!ComponentState().Contains(csDesigning))
    hotKeyWindow_ = AllocateHWnd(MakeEvent<&THotKeyManager::HotKeyWindowProc>(this));
}

void THotKeyManager::Destroy() {
  UnregisterAll();
  if (hotKeyWindow_) {
    DeallocateHWnd(hotKeyWindow_);
    hotKeyWindow_ = nullptr;
  }
  TComponent::Destroy();
}

Word THotKeyManager::RegisterHotKeyValue(Cardinal hotKey) {
  const THotKeyParts parts = SplitHotKey(hotKey);
  // Room first: a registered hotkey must never be left without its entry.
  hotKeyList_.reserve(hotKeyList_.size() + 1);
  const ATOM atom = GlobalAddAtomA((AtomPrefix + IntToStr(hotKey)).c_str());
  if (atom == 0) return 0;
  if (!RegisterHotKey(hotKeyWindow_, atom, parts.Modifiers, parts.Key)) {
    GlobalDeleteAtom(atom);
    return 0;
  }
  hotKeyList_.push_back(THotKeyEntry{hotKey, atom});
  return atom;
}

bool THotKeyManager::UnregisterEntry(Word index) {
  const auto entry = std::find_if(hotKeyList_.begin(), hotKeyList_.end(),
                                  [index](const THotKeyEntry& e) { return e.Index == index; });
  if (entry == hotKeyList_.end()) return false;
  const bool ok = UnregisterHotKey(hotKeyWindow_, index);
  // The atom is gone either way, so the entry can no longer be used.
  GlobalDeleteAtom(index);
  hotKeyList_.erase(entry);
  return ok;
}

void THotKeyManager::UnregisterAll() {
  while (!hotKeyList_.empty()) UnregisterEntry(hotKeyList_.back().Index);
}

bool THotKeyManager::IsHotKeyRegistered(Cardinal hotKey) const {
  return std::any_of(hotKeyList_.begin(), hotKeyList_.end(),
                     [hotKey](const THotKeyEntry& e) { return e.HotKey == hotKey; });
}

void THotKeyManager::HotKeyWindowProc(TMessage& message) {
  if (message.Msg == WM_HOTKEY && onHotKeyPressed_) {
    // lParam: the MOD_* flags in the low word, the virtual key in the high word.
    const Cardinal hotKey = MakeHotKey(LOWORD(message.LParam), HIWORD(message.LParam));
    if (IsHotKeyRegistered(hotKey)) onHotKeyPressed_(hotKey, LOWORD(message.WParam));
  }
  message.Result = DefWindowProcA(hotKeyWindow_, message.Msg, message.WParam, message.LParam);
}

// ---- hotkey values ----

Cardinal MakeHotKey(Cardinal modifiers, Word key) {
  Cardinal hotKey = key;
  for (const TModifier& m : WrittenModifiers)
    if (modifiers & m.flag) hotKey += m.valueBit;
  return hotKey;
}

THotKeyParts SplitHotKey(Cardinal hotKey) {
  THotKeyParts parts;
  parts.Key = hotKey & 0xFF;
  for (const TModifier& m : WrittenModifiers)
    if (hotKey & m.valueBit) parts.Modifiers |= m.flag;
  return parts;
}

// ---- text of hotkey values ----

AnsiString ModifierText(Cardinal hotKey, bool localized) {
  AnsiString text;
  for (const TModifier& m : WrittenModifiers) {
    if (!(hotKey & m.valueBit)) continue;
    text += localized ? ModifierNames[m.name] : AnsiString(EnglishModifierNames[m.name]);
    text += "+";
  }
  return text;
}

bool IsMediaKey(Word key) { return key >= FirstMediaKey && key < FirstMediaKey + MediaKeyNames.size(); }

AnsiString MediaKeyName(Word key) { return IsMediaKey(key) ? MediaKeyNames[key - FirstMediaKey] : ""; }

AnsiString KeyNameText(Word key, bool localized) {
  // Page up to down arrow, insert and delete share their scan codes with
  // the numeric keypad: the extended bit picks the dedicated keys.
  const bool extended = (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
  const UINT scan = localized ? MapVirtualKeyA(key, MAPVK_VK_TO_VSC) : MapVirtualKeyExA(key, MAPVK_VK_TO_VSC, USLayout);
  const LONG keyData = static_cast<LONG>(scan << 16) | (extended ? 0x01000000 : 0);
  AnsiString name;
  if (keyData != 0) {
    if (localized) {
      name = KeyNameOf(keyData);
    } else {
      // The name comes from the thread's layout, whatever layout the scan code came from.
      const TLayoutActivation us(USLayout);
      name = KeyNameOf(keyData);
    }
  }
  if (name.size() <= 1 && IsMediaKey(key)) name = MediaKeyName(key);
  return name;
}

AnsiString HotKeyDisplayText(Cardinal hotKey, bool localized) {
  return ModifierText(hotKey, localized) + KeyNameText(hotKey & 0xFF, localized);
}

Cardinal ParseModifiers(const std::vector<AnsiString>& pieces) {
  if (pieces.size() < 2) return 0;
  Cardinal flags = 0;
  for (auto piece = pieces.begin(); piece != std::prev(pieces.end()); ++piece) {
    const AnsiString name = Trim(*piece);
    const auto match = std::find_if(ParsedModifiers.begin(), ParsedModifiers.end(), [&name](const TModifier& m) {
      return SameKeyText(name, EnglishModifierNames[m.name]) || SameKeyText(name, ModifierNames[m.name]);
    });
    if (match == ParsedModifiers.end()) return 0;
    flags |= match->flag;
  }
  return flags;
}

Word FindKeyByName(const AnsiString& name, bool localized) {
  // Keys without a name must not match an empty text.
  if (name.empty()) return 0;
  for (Word key = 8; key <= 255; ++key)
    if (SameKeyText(HotKeyDisplayText(key, localized), name)) return key;
  return 0;
}

Word ParseKeyToken(const std::vector<AnsiString>& pieces, bool localized) {
  if (pieces.empty()) return 0;
  AnsiString token = Trim(pieces.back());
  if (token.size() == 1) {
    const char c = UpperCase(token)[0];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return static_cast<Word>(c);
    return FindKeyByName(token, localized);
  }
  // The numeric keypad's add key is named "Num +", which the split cut at its "+".
  if (token == "Num") token += " +";
  for (std::size_t i = 0; i < EnglishModifierNames.size(); ++i)
    if (token == EnglishModifierNames[i] || token == ModifierNames[i]) return 0;
  return FindKeyByName(token, localized);
}

Cardinal ParseHotKeyText(const AnsiString& text, bool localized) {
  const std::vector<AnsiString> pieces = SplitHotKeyText(text);
  const Cardinal flags = ParseModifiers(pieces);
  if (flags == 0 && pieces.size() > 1) return 0;
  const Word key = ParseKeyToken(pieces, localized);
  return key == 0 ? 0 : MakeHotKey(flags, key);
}

bool IsAllCapitals(const AnsiString& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// ---- unit start-up and shut-down ----

void InitializeHotKeyManager() {
  RegisterClasses({THotKeyManager::StaticClass()});

  const AnsiString shift = HotKeyDisplayText(VK_SHIFT, true);
  const AnsiString ctrl = HotKeyDisplayText(VK_CONTROL, true);
  const AnsiString alt = HotKeyDisplayText(VK_MENU, true);
  // A keyboard without a name for a key keeps the English one.
  for (const auto& [name, local] : {std::pair{mnShift, &shift}, std::pair{mnCtrl, &ctrl}, std::pair{mnAlt, &alt}})
    if (!local->empty()) ModifierNames[name] = *local;
  // Keyboards that write Alt in capitals get "WIN" to match.
  if (IsAllCapitals(alt)) ModifierNames[mnWin] = UpperCase(ModifierNames[mnWin]);

  std::array<HKL, 100> installed{};
  const int count = GetKeyboardLayoutList(static_cast<int>(installed.size()), installed.data());
  const auto end = installed.begin() + std::max(count, 0);
  USLayout = LoadKeyboardLayoutA("00000409", KLF_NOTELLSHELL);
  USLayoutLoadedHere = USLayout && std::find(installed.begin(), end, USLayout) == end;
}

void FinalizeHotKeyManager() {
  if (USLayoutLoadedHere) UnloadKeyboardLayout(USLayout);
  USLayout = nullptr;
  USLayoutLoadedHere = false;
  std::copy(EnglishModifierNames.begin(), EnglishModifierNames.end(), ModifierNames.begin());
}
