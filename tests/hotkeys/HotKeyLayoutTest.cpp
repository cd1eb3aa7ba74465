// The unit's start-up and shut-down and the English names on a keyboard
// that is not the US one. Wine has one layout and cannot switch or
// unload layouts, so the keyboard here is simulated: the program's
// layout calls and key-name lookups go to a German layout that names
// some keys its own way, and to the real names while the US layout is
// the thread's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "HotKeyManager.h"
#include "ImportSwap.h"

namespace {

const HKL kUsLayout = reinterpret_cast<HKL>(0x04090409);
const HKL kGermanLayout = reinterpret_cast<HKL>(0x04070407);

LONG KeyData(UINT key, bool extended = false) {
  return static_cast<LONG>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC) << 16) | (extended ? 0x01000000 : 0);
}

struct TSimulatedKeyboard {
  HKL current = kGermanLayout;
  std::vector<HKL> installed{kGermanLayout};
  bool loadFails = false;
  // The German layout's names where they differ from the US ones.
  std::map<LONG, std::string> localNames;
  std::vector<std::string> loadedNames;
  std::vector<UINT> loadFlags;
  std::vector<HKL> unloaded;
  int usNameLookups = 0;
};
TSimulatedKeyboard* keyboard = nullptr;
TImportSwap* realKeyNames = nullptr;

HKL WINAPI SimulatedGetKeyboardLayout(DWORD) { return keyboard->current; }

HKL WINAPI SimulatedActivateKeyboardLayout(HKL layout, UINT) {
  const HKL previous = keyboard->current;
  keyboard->current = layout;
  return previous;
}

int WINAPI SimulatedGetKeyboardLayoutList(int size, HKL* list) {
  const int count = std::min(size, static_cast<int>(keyboard->installed.size()));
  std::copy_n(keyboard->installed.begin(), count, list);
  return count;
}

HKL WINAPI SimulatedLoadKeyboardLayoutA(LPCSTR name, UINT flags) {
  keyboard->loadedNames.emplace_back(name);
  keyboard->loadFlags.push_back(flags);
  return keyboard->loadFails ? nullptr : kUsLayout;
}

BOOL WINAPI SimulatedUnloadKeyboardLayout(HKL layout) {
  keyboard->unloaded.push_back(layout);
  return TRUE;
}

int WINAPI SimulatedGetKeyNameTextA(LONG keyData, LPSTR buffer, int size) {
  const auto local = keyboard->localNames.find(keyData);
  if (keyboard->current == kUsLayout || local == keyboard->localNames.end()) {
    if (keyboard->current == kUsLayout) ++keyboard->usNameLookups;
    return realKeyNames->Original<decltype(&GetKeyNameTextA)>()(keyData, buffer, size);
  }
  const int n = std::min(size - 1, static_cast<int>(local->second.size()));
  std::copy_n(local->second.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

class HotKeyLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    FinalizeHotKeyManager();  // started by the environment on the real keyboard
    keyboard = &simulated;
    simulated.localNames = {{KeyData(VK_CONTROL), "Strg"},
                            {KeyData(VK_SHIFT), "Umschalt"},
                            {KeyData(VK_MENU), "Alt"},
                            {KeyData(VK_DELETE, true), "Entf"}};
    const auto swap = [this](const char* function, const void* replacement) {
      swaps.push_back(std::make_unique<TImportSwap>("user32.dll", function, replacement));
      ASSERT_TRUE(swaps.back()->Installed()) << function;
    };
    swap("GetKeyboardLayout", reinterpret_cast<const void*>(&SimulatedGetKeyboardLayout));
    swap("ActivateKeyboardLayout", reinterpret_cast<const void*>(&SimulatedActivateKeyboardLayout));
    swap("GetKeyboardLayoutList", reinterpret_cast<const void*>(&SimulatedGetKeyboardLayoutList));
    swap("LoadKeyboardLayoutA", reinterpret_cast<const void*>(&SimulatedLoadKeyboardLayoutA));
    swap("UnloadKeyboardLayout", reinterpret_cast<const void*>(&SimulatedUnloadKeyboardLayout));
    swap("GetKeyNameTextA", reinterpret_cast<const void*>(&SimulatedGetKeyNameTextA));
    realKeyNames = swaps.back().get();
  }
  void TearDown() override {
    FinalizeHotKeyManager();
    swaps.clear();
    realKeyNames = nullptr;
    keyboard = nullptr;
    InitializeHotKeyManager();
  }

  TSimulatedKeyboard simulated;
  std::vector<std::unique_ptr<TImportSwap>> swaps;
};

const Cardinal kCtrlShiftAltWinK = MakeHotKey(MOD_CONTROL | MOD_SHIFT | MOD_ALT | MOD_WIN, 'K');
const Cardinal kCtrlDelete = MakeHotKey(MOD_CONTROL, VK_DELETE);

TEST_F(HotKeyLayoutTest, EnglishNamesComeFromTheUsLayoutLoadedAtStartUpAndUnloadedAtShutDown) {
  InitializeHotKeyManager();
  EXPECT_EQ(simulated.loadedNames, std::vector<std::string>{"00000409"});
  EXPECT_EQ(simulated.loadFlags, std::vector<UINT>{KLF_NOTELLSHELL});

  EXPECT_EQ(HotKeyDisplayText(kCtrlShiftAltWinK, true), "Strg+Umschalt+Alt+Win+K");
  EXPECT_EQ(HotKeyDisplayText(kCtrlDelete, true), "Strg+Entf");
  EXPECT_EQ(simulated.usNameLookups, 0);
  EXPECT_EQ(HotKeyDisplayText(kCtrlShiftAltWinK, false), "Ctrl+Shift+Alt+Win+K");
  EXPECT_EQ(HotKeyDisplayText(kCtrlDelete, false), "Ctrl+Delete");
  EXPECT_GT(simulated.usNameLookups, 0);
  // The user's layout is the thread's again.
  EXPECT_EQ(simulated.current, kGermanLayout);

  // Texts in either language, each in its own key names.
  EXPECT_EQ(ParseHotKeyText("Strg+Umschalt+Alt+Win+K", true), kCtrlShiftAltWinK);
  EXPECT_EQ(ParseHotKeyText("Strg+Entf", true), kCtrlDelete);
  EXPECT_EQ(ParseHotKeyText("Ctrl+Delete", false), kCtrlDelete);
  EXPECT_EQ(ParseHotKeyText("Strg+Delete", false), kCtrlDelete);
  EXPECT_EQ(ParseHotKeyText("Ctrl+Entf", false), 0u);
  EXPECT_EQ(simulated.current, kGermanLayout);

  EXPECT_TRUE(simulated.unloaded.empty());
  FinalizeHotKeyManager();
  EXPECT_EQ(simulated.unloaded, std::vector<HKL>{kUsLayout});
  // The names of the user's keyboard went with it.
  EXPECT_EQ(HotKeyDisplayText(kCtrlShiftAltWinK, true), "Ctrl+Shift+Alt+Win+K");
}

TEST_F(HotKeyLayoutTest, AnInstalledUsLayoutIsNeverUnloaded) {
  simulated.installed = {kGermanLayout, kUsLayout};
  InitializeHotKeyManager();
  EXPECT_EQ(HotKeyDisplayText(kCtrlDelete, false), "Ctrl+Delete");
  FinalizeHotKeyManager();
  EXPECT_TRUE(simulated.unloaded.empty());
}

TEST_F(HotKeyLayoutTest, WithoutTheUsLayoutEnglishNamesComeFromTheUsersLayout) {
  simulated.loadFails = true;
  InitializeHotKeyManager();
  EXPECT_EQ(HotKeyDisplayText(kCtrlDelete, false), "Ctrl+Entf");
  EXPECT_EQ(ParseHotKeyText("Ctrl+Entf", false), kCtrlDelete);
  EXPECT_EQ(simulated.current, kGermanLayout);
  FinalizeHotKeyManager();
  EXPECT_TRUE(simulated.unloaded.empty());
}

// A keyboard that gives Alt no name keeps the English word for it, and
// counts as one that writes it in capitals.
TEST_F(HotKeyLayoutTest, AKeyboardThatWritesAltInCapitalsWritesWinInCapitals) {
  struct Case {
    const char* alt;
    const char* text;
  };
  for (const Case& c : {Case{"ALT", "Strg+ALT+WIN+K"}, Case{"Alt", "Strg+Alt+Win+K"}, Case{"", "Strg+Alt+WIN+K"}}) {
    SCOPED_TRACE(c.alt);
    simulated.localNames[KeyData(VK_MENU)] = c.alt;
    InitializeHotKeyManager();
    const Cardinal value = MakeHotKey(MOD_CONTROL | MOD_ALT | MOD_WIN, 'K');
    EXPECT_EQ(HotKeyDisplayText(value, true), c.text);
    EXPECT_EQ(ParseHotKeyText(c.text, true), value);
    EXPECT_EQ(HotKeyDisplayText(value, false), "Ctrl+Alt+Win+K");
    FinalizeHotKeyManager();
  }
}

}  // namespace
