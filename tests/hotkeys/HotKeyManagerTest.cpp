// Registering system-wide hotkeys, real presses reaching the event, and
// the hotkeys and atoms given back.
#include <gtest/gtest.h>

#include <vector>

#include "HotKeyManager.h"
#include "TestEnvironment.h"

namespace {

// One reported press: the hotkey value and the index passed with it.
struct TPress {
  Cardinal hotKey;
  Word index;
};

// Records the presses its manager reports.
class TPressLog : public TComponent {
  // Published so that a form description can bind OnHotKeyPressed to HotKeyPressed by name, as
  // ComesFromAFormDescription does.
  DECLARE_CLASS(TPressLog, TComponent)
 public:
  void HotKeyPressed(Cardinal hotKey, Word index) { presses.push_back({hotKey, index}); }
  std::vector<TPress> presses;
};
BEGIN_PUBLISHED(TPressLog)
  PUBLISH_METHOD(TPressLog, HotKeyPressed)
END_PUBLISHED

ATOM FindHotKeyAtom(Cardinal hotKey) { return GlobalFindAtomA(("HotKeyManagerHotKey" + IntToStr(hotKey)).c_str()); }

BOOL CALLBACK CountHiddenWindow(HWND wnd, LPARAM counter) {
  char name[32];
  // Only windows of the hidden-window class are counted; GetClassNameA returns 0 on failure, and
  // such a window is skipped.
  if (GetClassNameA(wnd, name, sizeof name) && lstrcmpA(name, "TPUtilWindow") == 0) ++*reinterpret_cast<int*>(counter);
  // Returning TRUE keeps the enumeration going over every window of the thread.
  return TRUE;
}

// The hidden windows of the class library on this thread, the managers' among them.
int HiddenWindowCount() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountHiddenWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

INPUT KeyInput(Word key, bool up) {
  // Zeroed first, so the scan code, time and extra info are all 0 and only the virtual key and the
  // up flag are set.
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

// Presses and releases the combination as the keyboard would.
void Press(Cardinal hotKey) {
  const THotKeyParts parts = SplitHotKey(hotKey);
  std::vector<Word> modifiers;
  if (parts.Modifiers & MOD_CONTROL) modifiers.push_back(VK_CONTROL);
  if (parts.Modifiers & MOD_SHIFT) modifiers.push_back(VK_SHIFT);
  if (parts.Modifiers & MOD_ALT) modifiers.push_back(VK_MENU);
  // The left Win key stands for MOD_WIN.
  if (parts.Modifiers & MOD_WIN) modifiers.push_back(VK_LWIN);
  std::vector<INPUT> inputs;
  for (Word m : modifiers) inputs.push_back(KeyInput(m, false));
  inputs.push_back(KeyInput(parts.Key, false));
  inputs.push_back(KeyInput(parts.Key, true));
  // Modifiers are released in the reverse order of their presses, so the key itself goes down and
  // up while every modifier is held.
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) inputs.push_back(KeyInput(*m, true));
  // SendInput returns how many events it inserted; a shortfall fails the test, and ASSERT in this
  // void function returns only from Press.
  ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

class HotKeyManagerTest : public testing::Test {
 protected:
  TOwn<THotKeyManager> NewManager() {
    // No owner, so the TOwn alone frees the manager.
    TOwn<THotKeyManager> manager = Make<THotKeyManager>(nullptr);
    manager->SetOnHotKeyPressed(MakeEvent<&TPressLog::HotKeyPressed>(log.get()));
    return manager;
  }
  bool PressReported(Cardinal hotKey) {
    log->presses.clear();
    Press(hotKey);
    // Waits up to 1000 ms of message pumping and returns false if nothing arrived by then.
    return PumpUntil([&] { return !log->presses.empty(); }, 1000);
  }
  bool NothingReported(Cardinal hotKey) {
    log->presses.clear();
    Press(hotKey);
    // A fixed 200 ms wait; a press reported later than that would go unseen.
    PumpMessages(200);
    return log->presses.empty();
  }

  TOwn<TPressLog> log = Make<TPressLog>(nullptr);
};

TEST_F(HotKeyManagerTest, PressOfARegisteredHotKeyReachesTheEvent) {
  const Cardinal hotKeys[] = {
      MakeHotKey(MOD_CONTROL | MOD_SHIFT, 'K'),
      MakeHotKey(MOD_ALT, VK_F9),
      MakeHotKey(MOD_WIN | MOD_CONTROL, VK_HOME),
      MakeHotKey(MOD_CONTROL | MOD_SHIFT | MOD_ALT | MOD_WIN, 'Q'),
  };
  TOwn<THotKeyManager> manager = NewManager();
  for (const Cardinal hotKey : hotKeys) {
    SCOPED_TRACE(HotKeyDisplayText(hotKey, false));
    // The returned atom is also the index the event reports, as the checks below compare.
    const Word atom = manager->RegisterHotKeyValue(hotKey);
    ASSERT_NE(atom, 0);
    // The atom's name is built from the hotkey value, so a global look-up finds it without the
    // manager.
    EXPECT_EQ(FindHotKeyAtom(hotKey), atom);
    ASSERT_TRUE(PressReported(hotKey));
    ASSERT_EQ(log->presses.size(), 1u);
    EXPECT_EQ(log->presses[0].hotKey, hotKey);
    EXPECT_EQ(log->presses[0].index, atom);
  }
}

TEST_F(HotKeyManagerTest, TakenHotKeyIsRefusedAndTheHolderKeepsIt) {
  const Cardinal hotKey = MakeHotKey(MOD_CONTROL | MOD_ALT, 'J');
  TOwn<THotKeyManager> first = NewManager();
  TOwn<THotKeyManager> second = NewManager();
  const Word atom = first->RegisterHotKeyValue(hotKey);
  ASSERT_NE(atom, 0);

  // The same manager registering a value twice is refused too, not only another manager.
  EXPECT_EQ(first->RegisterHotKeyValue(hotKey), 0);
  EXPECT_EQ(second->RegisterHotKeyValue(hotKey), 0);
  // Taken by another program.
  ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, 'M'));
  EXPECT_EQ(second->RegisterHotKeyValue(MakeHotKey(MOD_CONTROL | MOD_ALT, 'M')), 0);
  UnregisterHotKey(nullptr, 1);
  // A refused attempt leaves no atom behind.
  EXPECT_EQ(FindHotKeyAtom(MakeHotKey(MOD_CONTROL | MOD_ALT, 'M')), 0);

  EXPECT_EQ(FindHotKeyAtom(hotKey), atom);
  ASSERT_TRUE(PressReported(hotKey));
  // Two managers exist, yet the press reaches the log once.
  EXPECT_EQ(log->presses.size(), 1u);  // once, from the holder

  // The refused attempts gave their references to the atom back.
  EXPECT_TRUE(first->UnregisterEntry(atom));
  // Global atoms live while any reference remains, so the atom being gone shows that the refused
  // attempts released theirs.
  EXPECT_EQ(FindHotKeyAtom(hotKey), 0);
  EXPECT_NE(second->RegisterHotKeyValue(hotKey), 0);
}

TEST_F(HotKeyManagerTest, UnregisteredHotKeyIsGivenBack) {
  const Cardinal kept = MakeHotKey(MOD_CONTROL | MOD_SHIFT, VK_F7);
  const Cardinal dropped = MakeHotKey(MOD_CONTROL | MOD_SHIFT, VK_F8);
  TOwn<THotKeyManager> manager = NewManager();
  const Word keptAtom = manager->RegisterHotKeyValue(kept);
  const Word droppedAtom = manager->RegisterHotKeyValue(dropped);
  ASSERT_NE(keptAtom, 0);
  ASSERT_NE(droppedAtom, 0);

  EXPECT_TRUE(manager->UnregisterEntry(droppedAtom));
  EXPECT_EQ(FindHotKeyAtom(dropped), 0);
  EXPECT_TRUE(NothingReported(dropped));
  // A second unregister of the same atom is refused because the entry is already gone.
  EXPECT_FALSE(manager->UnregisterEntry(droppedAtom));  // no longer ours
  EXPECT_TRUE(PressReported(kept));

  // Free to be taken again, here and elsewhere.
  ASSERT_TRUE(RegisterHotKey(nullptr, 2, MOD_CONTROL | MOD_SHIFT, VK_F8));
  UnregisterHotKey(nullptr, 2);
  EXPECT_NE(manager->RegisterHotKeyValue(dropped), 0);
}

TEST_F(HotKeyManagerTest, FreeingTheManagerUnregistersEverything) {
  const Cardinal hotKeys[] = {MakeHotKey(MOD_ALT | MOD_SHIFT, 'P'), MakeHotKey(MOD_ALT | MOD_SHIFT, VK_F2),
                              MakeHotKey(MOD_WIN | MOD_SHIFT, 'P')};
  // Each manager adds one hidden window to the thread, and freeing it removes that window.
  const int windows = HiddenWindowCount();
  TOwn<THotKeyManager> manager = NewManager();
  EXPECT_EQ(HiddenWindowCount(), windows + 1);
  for (const Cardinal hotKey : hotKeys) ASSERT_NE(manager->RegisterHotKeyValue(hotKey), 0);
  // Freeing the manager, without any unregister calls, must give back every atom and registration.
  manager.reset();
  EXPECT_EQ(HiddenWindowCount(), windows);

  TOwn<THotKeyManager> next = NewManager();
  for (const Cardinal hotKey : hotKeys) {
    EXPECT_EQ(FindHotKeyAtom(hotKey), 0);
    EXPECT_NE(next->RegisterHotKeyValue(hotKey), 0);
  }
  // UnregisterAll empties the manager while it stays alive.
  next->UnregisterAll();
  for (const Cardinal hotKey : hotKeys) EXPECT_EQ(FindHotKeyAtom(hotKey), 0);
  EXPECT_TRUE(NothingReported(hotKeys[0]));
}

// Gives the tests the window procedure, to send what the system never does.
class TOpenHotKeyManager : public THotKeyManager {
  DECLARE_CLASS(TOpenHotKeyManager, THotKeyManager)
 public:
  using THotKeyManager::HotKeyWindowProc;
};
IMPLEMENT_CLASS(TOpenHotKeyManager)

TEST_F(HotKeyManagerTest, HotKeyMessageForAnUnknownValueFiresNothing) {
  TOwn<TOpenHotKeyManager> manager = Make<TOpenHotKeyManager>(nullptr);
  manager->SetOnHotKeyPressed(MakeEvent<&TPressLog::HotKeyPressed>(log.get()));
  const Word atom = manager->RegisterHotKeyValue(MakeHotKey(MOD_CONTROL | MOD_ALT, VK_F6));
  ASSERT_NE(atom, 0);

  // wParam carries the atom and lParam the modifiers in its low word and the key in its high word;
  // Ctrl alone does not match the registered Ctrl+Alt, so nothing fires.
  TMessage unknown{WM_HOTKEY, atom, static_cast<std::intptr_t>(MAKELPARAM(MOD_CONTROL, VK_F6))};
  manager->HotKeyWindowProc(unknown);
  EXPECT_TRUE(log->presses.empty());

  TMessage known{WM_HOTKEY, atom, static_cast<std::intptr_t>(MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_F6))};
  manager->HotKeyWindowProc(known);
  ASSERT_EQ(log->presses.size(), 1u);
  EXPECT_EQ(log->presses[0].hotKey, MakeHotKey(MOD_CONTROL | MOD_ALT, VK_F6));

  // Other messages get the default answers.
  TMessage query{WM_QUERYENDSESSION, 0, 0};
  manager->HotKeyWindowProc(query);
  // A result of 1 lets the session end.
  EXPECT_EQ(query.Result, 1);
}

TEST_F(HotKeyManagerTest, ComesFromAFormDescription) {
  TOwn<TPressLog> form = Make<TPressLog>(nullptr);
  TOwn<TReader> reader = Make<TReader>();
  // The reader creates the manager as a component owned by the form and binds its event through
  // the published method name.
  reader->ReadRootComponent(form.get(), ParseFormText("object Log: TPressLog\n"
                                                     "  object HotKeyManager1: THotKeyManager\n"
                                                     "    OnHotKeyPressed = HotKeyPressed\n"
                                                     "  end\n"
                                                     "end\n"));
  auto* manager = Cast<THotKeyManager>(form->FindComponent("HotKeyManager1"));
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->OnHotKeyPressed(), MakeEvent<&TPressLog::HotKeyPressed>(form.get()));

  const Cardinal hotKey = MakeHotKey(MOD_ALT | MOD_SHIFT, VK_F12);
  ASSERT_NE(manager->RegisterHotKeyValue(hotKey), 0);
  // Freeing the owner must also free the manager and give its hotkey back.
  form.reset();  // the owner frees the manager
  EXPECT_EQ(FindHotKeyAtom(hotKey), 0);
}

}  // namespace
