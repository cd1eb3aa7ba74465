// Hotkey values and their text, in English and in the keyboard's names.
#include <gtest/gtest.h>

#include "HotKeyManager.h"

namespace {

struct ValueCase {
  Cardinal modifiers;
  Word key;
  Cardinal value;
};

TEST(HotKeyValues, MakeAndSplitAreInverse) {
  // Each modifier adds its own bit: Shift 0x2000, Ctrl 0x4000, Alt 0x8000 and Win 0x10000, so all
  // four together add 0x1E000. These bits do not follow the order of the MOD_ flags, so a plain
  // shift cannot map one to the other. For example, Ctrl+Shift+K is 0x4B + 0x6000 = 0x604B.
  const ValueCase cases[] = {
      {MOD_CONTROL | MOD_SHIFT, 0x4B, 0x4B + 0x4000 + 0x2000},
      {MOD_ALT, VK_F9, VK_F9 + 0x8000},
      {MOD_WIN, 'E', 'E' + 0x10000},
      {MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN, VK_DELETE, VK_DELETE + 0x1E000},
      {0, VK_F1, VK_F1},
  };
  for (const ValueCase& c : cases) {
    // Each failure is labelled with the packed value of its case.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(MakeHotKey(c.modifiers, c.key), c.value);
    // Splitting must give back exactly the modifiers and key that went in, including a key with no
    // modifiers.
    const THotKeyParts parts = SplitHotKey(c.value);
    EXPECT_EQ(parts.Modifiers, c.modifiers);
    EXPECT_EQ(parts.Key, c.key);
  }
}

struct TextCase {
  Cardinal value;
  const char* text;
};

TEST(HotKeyText, EnglishTextWritesModifiersInFixedOrder) {
  // Whatever order the flags are combined in, the text always reads Ctrl, Shift, Alt, Win, then
  // the key.
  const TextCase cases[] = {
      {MakeHotKey(MOD_CONTROL | MOD_SHIFT, 0x4B), "Ctrl+Shift+K"},
      {MakeHotKey(MOD_WIN | MOD_ALT | MOD_SHIFT | MOD_CONTROL, VK_F5), "Ctrl+Shift+Alt+Win+F5"},
      {MakeHotKey(MOD_ALT, '7'), "Alt+7"},
      {VK_F12, "F12"},
      // Extended keys get the dedicated key's name, not the keypad's.
      {VK_DELETE, "Delete"},
      {MakeHotKey(MOD_SHIFT, VK_HOME), "Shift+Home"},
      {VK_LEFT, "Left"},
      // Media keys the system leaves unnamed.
      {MakeHotKey(MOD_CONTROL, VK_VOLUME_UP), "Ctrl+Volume Up"},
      {VK_BROWSER_BACK, "Browser Back"},
      {VK_MEDIA_PLAY_PAUSE, "Play/Pause Media"},
      {VK_LAUNCH_APP2, "Start Application 2"},
  };
  // Passing false asks for the English names.
  for (const TextCase& c : cases) EXPECT_EQ(HotKeyDisplayText(c.value, false), c.text) << c.value;
}

TEST(HotKeyText, LocalizedTextUsesTheKeyboardsModifierNames) {
  // The test stops here if the keyboard gives no name for Ctrl, because an empty name would make
  // the checks below meaningless.
  const AnsiString ctrl = KeyNameText(VK_CONTROL, true);
  ASSERT_FALSE(ctrl.empty());
  const Cardinal ctrlK = MakeHotKey(MOD_CONTROL, 'K');
  EXPECT_EQ(HotKeyDisplayText(ctrlK, true), ctrl + "+K");
  // Either name is understood, whatever language is asked for.
  EXPECT_EQ(ParseHotKeyText(ctrl + "+K", false), ctrlK);
  EXPECT_EQ(ParseHotKeyText("Ctrl+K", true), ctrlK);
}

TEST(HotKeyText, TextAndValueRoundTrip) {
  const Cardinal values[] = {
      MakeHotKey(MOD_CONTROL | MOD_SHIFT, 'K'),
      MakeHotKey(MOD_ALT, VK_F4),
      MakeHotKey(MOD_WIN, 'E'),
      MakeHotKey(MOD_CONTROL | MOD_ALT, VK_DELETE),
      MakeHotKey(MOD_SHIFT, VK_INSERT),
      MakeHotKey(MOD_CONTROL, VK_UP),
      MakeHotKey(MOD_SHIFT, VK_NEXT),
      MakeHotKey(MOD_CONTROL, '0'),
      MakeHotKey(MOD_SHIFT, VK_ADD),
      MakeHotKey(MOD_CONTROL, VK_SPACE),
      MakeHotKey(MOD_CONTROL, VK_OEM_7),  // a quote as key name
      MakeHotKey(MOD_ALT | MOD_WIN, VK_BROWSER_BACK),
      MakeHotKey(MOD_CONTROL | MOD_SHIFT | MOD_ALT | MOD_WIN, VK_F11),
      VK_F1,
      VK_ESCAPE,
      VK_MEDIA_STOP,
  };
  // Every value, in both languages, must come back unchanged after it is turned into text and
  // parsed again.
  for (const bool localized : {false, true}) {
    for (const Cardinal value : values) {
      const AnsiString text = HotKeyDisplayText(value, localized);
      EXPECT_EQ(ParseHotKeyText(text, localized), value) << "\"" << text << "\" localized " << localized;
    }
  }
}

TEST(HotKeyText, ParsesLooseTexts) {
  const TextCase cases[] = {
      {0x4B, "k"},
      {MakeHotKey(MOD_CONTROL | MOD_SHIFT, 'K'), "ctrl + SHIFT +k"},
      {MakeHotKey(MOD_CONTROL, 'K'), "\r\nCtrl+\r\nK"},
      {MakeHotKey(MOD_ALT, VK_F4), "Alt+f4"},
      {MakeHotKey(MOD_WIN, VK_VOLUME_UP), "Win+volume up"},
      {MakeHotKey(MOD_CONTROL, VK_DELETE), "Ctrl+Delete"},
      {MakeHotKey(MOD_CONTROL, 'A'), "Ctrl++A"},
  };
  // These cases show that parsing ignores case and the spaces and line breaks around each piece.
  // An empty piece, as in "Ctrl++A", is passed over.
  for (const TextCase& c : cases) EXPECT_EQ(ParseHotKeyText(c.text, false), c.value) << c.text;
}

TEST(HotKeyText, TextsThatNameNoHotKeyGiveZero) {
  const char* const texts[] = {
      "",         " ",          "+",
      "Ctrl",     "Shift",      "Win",          // a lone modifier
      "Ctrl+",    "Ctrl+Alt",                   // no key after the modifiers
      "Foo+K",    "K+Ctrl",     "Ctrl+Foo+K",   // a piece that is no modifier
      "Ctrl+NoSuchKey",         "NoSuchKey",
      "Ctrl+\t",                                // a blank key name names no key
  };
  // A text that names no hotkey parses to 0, compared as an unsigned Cardinal.
  for (const char* text : texts) EXPECT_EQ(ParseHotKeyText(text, false), 0u) << "\"" << text << "\"";
}

TEST(HotKeyText, AllCapitals) {
  EXPECT_TRUE(IsAllCapitals("ALT"));
  // An empty string counts as all capitals, while a digit, as in "ALT1", makes the result false.
  EXPECT_TRUE(IsAllCapitals(""));
  EXPECT_FALSE(IsAllCapitals("Alt"));
  EXPECT_FALSE(IsAllCapitals("ALT1"));
}

}  // namespace
