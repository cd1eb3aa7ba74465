#include <gtest/gtest.h>

#include "EngineBinding.h"
#include "MonitorDriver.h"

namespace {

class MessageStatus : public VelquinTest {
 protected:
  void SetUp() override {
    VelquinTest::SetUp();
    client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}},
                     {L"#group", L"Group", L"", {kMe, kAlice, kBob, kCarol}}});
    client.SetFriends({kAlice, kBob, kCarol});
  }

  // Opens a conversation per title and waits for their monitors.
  std::vector<TfrmSkype_Monitor*> Open(std::initializer_list<const wchar_t*> titles) {
    std::vector<HWND> conversations;
    for (const wchar_t* title : titles) conversations.push_back(client.OpenConversation({ConversationKind::Conversation, title}));
    CreateMainWindow();
    EXPECT_TRUE(StartTranslation(0, 2));
    std::vector<TfrmSkype_Monitor*> monitors;
    Track([&] {
      monitors.clear();
      for (HWND c : conversations)
        if (TfrmSkype_Monitor* m = MonitorOf(c)) monitors.push_back(m);
      return monitors.size() == conversations.size();
    });
    return monitors;
  }

  // Fires a message and lets it be handled.
  void Receive(const std::wstring& chat, const std::wstring& body, long status = 2) {
    client.FireMessageStatus(chat, body, status);
    WaitForAnswers();
  }

  static std::wstring Display(TfrmSkype_Monitor* monitor) { return monitor->edtReceive->Text(); }
};

TEST_F(MessageStatus, TranslatesAReceivedDialogMessageInTheWindowNamingThePartner) {
  const auto monitors = Open({L"Bob", L"Alice"});
  ASSERT_EQ(monitors.size(), 2u);

  Receive(L"#alice", L"sent, not received", 1);
  EXPECT_EQ(EngineCalls(), 0);

  Receive(L"#alice", L"Good morning");
  ASSERT_EQ(EngineCalls(), 1);
  const OstrelleCall call = EngineCall(0);
  EXPECT_STREQ(call.EntryPoint, "ReceiveTranslate");
  EXPECT_EQ(std::wstring(call.Text), L"Good morning");
  EXPECT_STREQ(call.FromCode, "en");  // the window's receive language first
  EXPECT_STREQ(call.ToCode, "zh-CN");
  EXPECT_EQ(call.TimeOut, 15);
  EXPECT_EQ(Display(monitors[0]), L"");
  EXPECT_NE(Display(monitors[1]).find(L"{ [zh-CN] Good morning }"), std::wstring::npos) << Display(monitors[1]);
}

TEST_F(MessageStatus, ShowsAMessageThatCarriesItsTranslationUnchanged) {
  const auto monitors = Open({L"Alice"});
  ASSERT_EQ(monitors.size(), 1u);
  const std::wstring body = L"Hello\t\r{ 你好 }  ";
  Receive(L"#alice", body);
  EXPECT_EQ(EngineCalls(), 0);
  const std::wstring shown = Display(monitors[0]);
  EXPECT_NE(shown.find(L" Alice" + frmSkype_Main->GetHintText(L"SAY_WORD") + L"\r"), std::wstring::npos) << shown;
  EXPECT_NE(shown.find(L"{ 你好 }"), std::wstring::npos) << shown;

  // Braces that do not end the text do not count.
  Receive(L"#alice", L"{ x } and more");
  EXPECT_EQ(EngineCalls(), 1);
}

TEST_F(MessageStatus, AGroupMessageGoesToTheFirstWindowNamingEveryOtherMember) {
  // Members named by full name or handle; the caption needs exactly one
  // comma item per other member.
  const auto monitors = Open({L"Alice Liddell, bob.smith", L"Alice Liddell, bob.smith, Carol King",
                              L"alice, Bob Smith, carol"});
  ASSERT_EQ(monitors.size(), 3u);
  Receive(L"#group", L"Hi all");
  ASSERT_EQ(EngineCalls(), 1);
  EXPECT_EQ(Display(monitors[0]), L"");
  // Of the two matching windows only the one in the lower slot.
  const auto slotOf = [](TfrmSkype_Monitor* monitor) {
    int slot = 0;
    while (slot < TfrmSkype_Main::MonitorSlots - 1 && frmSkype_Main->Monitor(slot) != monitor) ++slot;
    return slot;
  };
  const bool secondFirst = slotOf(monitors[1]) < slotOf(monitors[2]);
  TfrmSkype_Monitor* const lower = secondFirst ? monitors[1] : monitors[2];
  TfrmSkype_Monitor* const higher = secondFirst ? monitors[2] : monitors[1];
  EXPECT_NE(Display(lower).find(L"{ [zh-CN] Hi all }"), std::wstring::npos) << Display(lower);
  EXPECT_EQ(Display(higher), L"");
}

TEST(IncomingTexts, HasTranslationBraces) {
  const struct {
    const wchar_t* text;
    bool braces;
  } cases[] = {{L"a\t\r{ b }", true}, {L"  {x}\r\n", true}, {L"}", false}, {L"{ b } c", false},
               {L"no braces", false}, {L"", false},
               // A full-width brace is no brace, though a Western code page
               // writes it as one.
               {L"{ x \xFF5D", false}};
  for (const auto& c : cases) EXPECT_EQ(HasTranslationBraces(c.text), c.braces) << testing::PrintToString(std::wstring(c.text));
}

}  // namespace
