/*
 * Tests the TSkype control against a simulator of the chat client, with OLE initialized and the
 * automation server registered once per suite. Each test wires the control's two events to a
 * Recorder and seeds the simulator with two chats and two friends. Calls on the control land in
 * the simulator, which logs them in Calls and Sent. It can also be set, per operation, to fail
 * with a given text, which comes back as the message of an EOleSysError. Events fired by the
 * simulator arrive only while the test pumps messages, so tests fire first and then wait with
 * PumpUntil. The last test runs the client as a separate program, with no simulator.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ChatClientSimulator.h"
#include "ClassesWin.h"
#include "ServerRegistration.h"
#include "SkypeControl.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

namespace {

// Receives the control's events as text, with the thread they came on.
class Recorder : public TObject {
 public:
  // Each event is kept as text with the calling thread's id and its sender; OnEvent lets a test
  // run code, such as a throw, inside the handler after recording.
  void AttachmentStatus(TObject* sender, Integer status) {
    Record(sender, L"attach " + std::to_wstring(status));
  }
  void MessageStatus(TObject* sender, const TSkypeChatMessage& message, Integer status) {
    // The text is the status, the chat's friendly name and the body, e.g. "message 1 Alice |
    // holiday: sent"; if Chat() raises, Record is never reached.
    Record(sender, L"message " + std::to_wstring(status) + L" " + message.Chat().FriendlyName() + L": " + message.Body());
  }
  std::vector<std::wstring> Events;
  std::vector<DWORD> Threads;
  TObject* Sender = nullptr;
  std::function<void()> OnEvent;

 private:
  void Record(TObject* sender, const std::wstring& text) {
    Sender = sender;
    Events.push_back(text);
    Threads.push_back(GetCurrentThreadId());
    if (OnEvent) OnEvent();
  }
};

// Handle, full name and display name; kMe is the first member of both chats below and stands for
// the own user.
const ChatUser kMe{L"me.here", L"Me Here", L""};
const ChatUser kAlice{L"alice", L"Alice Liddell", L""};
const ChatUser kBob{L"bob.smith", L"Bob Smith", L"Bob"};

// The message of the EOleSysError that Action raises.
template <class F> std::wstring RaisedText(F action) {
  try {
    action();
  } catch (const EOleSysError& e) {
    EXPECT_TRUE(FAILED(e.ErrorCode));
    return e.Message();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

// OLE on the test thread and the automation server registered for it.
class ComTest : public testing::Test {
 protected:
  // Runs once per suite, so OLE and the server registration serve every test of the suites derived
  // from ComTest.
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_EQ(RegisterChatClientServer(AnsiStringToWide(ProgramDirectory()) + kAutomationDllName), ERROR_SUCCESS);
  }
  static void TearDownTestSuite() { OleUninitialize(); }
};

class SkypeControl : public ComTest {
 protected:
  void SetUp() override {
    skype->OnAttachmentStatus = MakeEvent<&Recorder::AttachmentStatus>(&recorder);
    skype->OnMessageStatus = MakeEvent<&Recorder::MessageStatus>(&recorder);
    // One dialog with partner alice and one group with no partner; the member order matters, since
    // a group message's author is taken from it.
    client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}},
                     {L"#group", L"Group 讨论", L"", {kMe, kAlice, kBob}}});
    client.SetFriends({kAlice, kBob});
  }

  // The simulator comes before the client reference into it and before the control; members are
  // built in this order and destroyed in reverse, so the control goes first.
  ChatClientSimulator simulator;
  ChatClientControl& client = simulator.Control();
  Recorder recorder;
  TOwn<TSkype> skype = Make<TSkype>(nullptr);
};

TEST_F(SkypeControl, PublishesItsTwoEventsAndNoObjects) {
  std::vector<AnsiString> names;
  for (const TPropInfo* p : GetPropList(skype.get())) {
    EXPECT_NE(p->Kind(), TTypeKind::tkClass) << p->Name;
    // Only properties beyond TComponent's own are collected, and none may be of class type.
    if (!GetPropInfo(TComponent::StaticClass(), p->Name)) names.push_back(p->Name);
  }
  EXPECT_EQ(names, (std::vector<AnsiString>{"OnAttachmentStatus", "OnMessageStatus"}));
}

TEST_F(SkypeControl, AttachesWithAndWithoutWaiting) {
  skype->Attach(8, true);
  skype->Attach(8, false);
  // Calls logs each attach as the protocol number and the wait flag as 1 or 0.
  EXPECT_EQ(client.Calls(), (std::vector<std::wstring>{L"attach 8 1", L"attach 8 0"}));

  // A refusal is raised only to a caller that waits.
  client.SetFailure(ChatFailure::Attach, L"Attach refused");
  EXPECT_EQ(RaisedText([&] { skype->Attach(8, true); }), L"Attach refused");
  EXPECT_NO_THROW(skype->Attach(8, false));
}

TEST_F(SkypeControl, VersionTextPassesUnchanged) {
  for (const wchar_t* v : {L"3.8.0.188", L"10.1.0.22", L"x"}) {
    client.SetVersion(v);
    EXPECT_EQ(skype->Version(), v);
  }
}

TEST_F(SkypeControl, ClientStartsWhenNotRunningAndIsBroughtForwardWhenRunning) {
  EXPECT_TRUE(skype->Client().IsRunning());
  skype->Client().Focus();

  client.SetRunning(false);
  // Taken while the client was stopped, this object still serves after Start.
  const TSkypeClient c = skype->Client();
  EXPECT_FALSE(c.IsRunning());
  EXPECT_EQ(RaisedText([&] { skype->Attach(8, true); }), L"The chat client is not running");
  c.Start(false, false);
  EXPECT_TRUE(c.IsRunning());
  skype->Attach(8, true);
  // The refused attach is still logged, between the focus and the start.
  EXPECT_EQ(client.Calls(), (std::vector<std::wstring>{L"focus", L"attach 8 1", L"start 0 0", L"attach 8 1"}));
}

TEST_F(SkypeControl, FailuresRaiseTheClientsText) {
  const WideString text = L"Not installed 未安装";
  struct Case {
    ChatFailure Failure;
    std::function<void()> Call;
  };
  const Case cases[] = {
      {ChatFailure::Client, [&] { skype->Client(); }},
      {ChatFailure::Send, [&] { skype->SendMessage(L"alice", L"hi"); }},
      {ChatFailure::Send, [&] { skype->Chats().Item(1).SendMessage(L"hi"); }},
  };
  for (const Case& c : cases) {
    client.SetFailure(c.Failure, text);
    EXPECT_EQ(RaisedText(c.Call), text);
    // An empty failure text clears the failure, so the same call then succeeds.
    client.SetFailure(c.Failure, L"");
    EXPECT_NO_THROW(c.Call());
  }

  // A client object taken earlier raises as well.
  const TSkypeClient c = skype->Client();
  client.SetFailure(ChatFailure::Client, text);
  EXPECT_EQ(RaisedText([&] { c.IsRunning(); }), text);
}

TEST_F(SkypeControl, ChatsMembersAndFriendsCountFromOne) {
  // Indexes run from 1 to Count; 0 and Count + 1 raise, as checked below.
  const TSkypeChats chats = skype->Chats();
  ASSERT_EQ(chats.Count(), 2);
  EXPECT_EQ(chats.Item(1).FriendlyName(), L"Alice | holiday");
  EXPECT_EQ(chats.Item(1).DialogPartner(), L"alice");
  EXPECT_EQ(chats.Item(2).FriendlyName(), L"Group 讨论");
  EXPECT_EQ(chats.Item(2).DialogPartner(), L"");

  const TSkypeUsers members = chats.Item(2).Members();
  ASSERT_EQ(members.Count(), 3);  // the own user included
  EXPECT_EQ(members.Item(1).Handle(), L"me.here");
  EXPECT_EQ(members.Item(3).Handle(), L"bob.smith");
  EXPECT_EQ(members.Item(3).FullName(), L"Bob Smith");

  const TSkypeUsers friends = skype->Friends();
  ASSERT_EQ(friends.Count(), 2);
  // Alice's empty display name comes back empty, not replaced by her full name.
  EXPECT_EQ(friends.Item(1).DisplayName(), L"");
  EXPECT_EQ(friends.Item(1).FullName(), L"Alice Liddell");
  EXPECT_EQ(friends.Item(2).DisplayName(), L"Bob");

  for (Integer outside : {0, 3}) {
    EXPECT_FALSE(RaisedText([&] { chats.Item(outside); }).empty()) << outside;
    EXPECT_FALSE(RaisedText([&] { friends.Item(outside); }).empty()) << outside;
  }
}

TEST_F(SkypeControl, SentMessagesReachTheClient) {
  const WideString text = L"source\t\r{ 译文 }";
  const TSkypeChatMessage toUser = skype->SendMessage(L"alice", text);
  const TSkypeChatMessage intoChat = skype->Chats().Item(2).SendMessage(L"to the group");
  // Each sent entry is whether the target is a chat, the target, and the text; the tab and CR in
  // the text pass unchanged.
  EXPECT_EQ(client.Sent(), (std::vector<SentMessage>{{false, L"alice", text}, {true, L"#group", L"to the group"}}));
  EXPECT_EQ(toUser.Body(), text);
  EXPECT_EQ(toUser.Chat().FriendlyName(), L"Alice | holiday");  // the dialog with that user
  EXPECT_EQ(intoChat.Chat().FriendlyName(), L"Group 讨论");

  EXPECT_EQ(RaisedText([&] { skype->SendMessage(L"", L"lost"); }), L"Invalid user handle");
  // The refused send with an empty handle reaches no one.
  EXPECT_EQ(client.Sent().size(), 2u);
}

TEST_F(SkypeControl, AMessageNamesItsAuthorsHandle) {
  struct Authors : TObject {
    std::vector<WideString> Handles;
    void MessageStatus(TObject*, const TSkypeChatMessage& message, Integer) {
      try {
        Handles.push_back(message.FromHandle());
      } catch (const EOleSysError& e) {
        Handles.push_back(L"raised " + e.Message());
      }
    }
  } authors;
  skype->OnMessageStatus = MakeEvent<&Authors::MessageStatus>(&authors);
  skype->Connect();
  // Received: from the one named, else from a dialog's partner, else from
  // a group's first member after the own user; from no one while the
  // client is set to name none.
  const struct {
    const wchar_t* chat;
    const wchar_t* named;
    const wchar_t* failure;
    const wchar_t* author;
  } cases[] = {
      {L"#alice", L"", L"", L"alice"},
      {L"#group", L"", L"", L"alice"},
      {L"#group", L"bob.smith", L"", L"bob.smith"},
      {L"#alice", L"bob.smith", L"Author unknown", L"raised Author unknown"},
  };
  for (const auto& c : cases) {
    client.SetFailure(ChatFailure::Author, c.failure);
    client.FireMessageStatus(c.chat, L"hi", 2, c.named);
    // &c - cases + 1 is the number of cases fired so far, so each event is awaited before the next
    // is fired and Handles keeps the order of cases.
    ASSERT_TRUE(PumpUntil([&] { return authors.Handles.size() == static_cast<std::size_t>(&c - cases + 1); }, 5000));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(authors.Handles[i], cases[i].author) << i;
  client.SetFailure(ChatFailure::Author, L"");

  // Sent: from the own user; to a user without a dialog, from no one known.
  EXPECT_EQ(skype->SendMessage(L"alice", L"hi").FromHandle(), L"me.here");
  EXPECT_EQ(skype->Chats().Item(2).SendMessage(L"hi").FromHandle(), L"me.here");
  // No dialog exists with this handle, so the message's FromHandle raises.
  const TSkypeChatMessage toStranger = skype->SendMessage(L"stranger", L"hi");
  EXPECT_EQ(RaisedText([&] { toStranger.FromHandle(); }), L"The message names no author");
}

TEST_F(SkypeControl, EventsArriveOnTheMainThreadWhileItPumps) {
  skype->Loaded();  // connects, as when the form is read
  client.FireAttachmentStatus(0);
  client.FireMessageStatus(L"#alice", L"hello 你好", 2);
  client.FireAttachmentStatus(1);
  client.FireMessageStatus(L"#group", L"typing", 0);
  client.FireAttachmentStatus(3);
  client.FireMessageStatus(L"#alice", L"sent", 1);
  client.FireAttachmentStatus(4);
  client.FireMessageStatus(L"#alice", L"read", 3);
  // Fired events wait until the test pumps messages.
  EXPECT_TRUE(recorder.Events.empty());  // never inside another call

  ASSERT_TRUE(PumpUntil([&] { return recorder.Events.size() == 8; }, 5000));
  EXPECT_EQ(recorder.Events, (std::vector<std::wstring>{L"attach 0", L"message 2 Alice | holiday: hello 你好", L"attach 1",
                                                        L"message 0 Group 讨论: typing", L"attach 3",
                                                        L"message 1 Alice | holiday: sent", L"attach 4",
                                                        L"message 3 Alice | holiday: read"}));
  // All eight came on the main thread, in the order fired, with the control as sender.
  EXPECT_EQ(recorder.Threads, std::vector<DWORD>(8, MainThreadID));
  EXPECT_EQ(recorder.Sender, skype.get());
}

TEST_F(SkypeControl, AHandlersErrorGoesToTheApplicationsErrorDisplay) {
  // Static because the replacement handler captures nothing and must still reach the list.
  static std::vector<WideString> shown;
  shown.clear();
  const auto saved = ApplicationHandleException;
  ApplicationHandleException = [](const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      shown.push_back(x.Message());
    }
  };
  skype->Connect();
  recorder.OnEvent = [] { throw Exception("handler failed"); };
  client.FireAttachmentStatus(4);
  client.FireMessageStatus(L"#nowhere", L"the chat is gone", 2);  // the handler's own call fails
  const bool handled = PumpUntil([&] { return shown.size() == 2; }, 5000);
  // Restored before any ASSERT, which would leave the test early with the handler still replaced.
  ApplicationHandleException = saved;

  ASSERT_TRUE(handled);
  EXPECT_EQ(shown[0], L"handler failed");
  EXPECT_EQ(shown[1], L"No such chat: #nowhere");
  // The message handler raised inside Chat(), before recording, so only the attachment event was
  // recorded.
  EXPECT_EQ(recorder.Events, (std::vector<std::wstring>{L"attach 4"}));
}

// Velquin and the client as two processes, as when running it by hand.
class SkypeControlWithoutClient : public ComTest {};

TEST_F(SkypeControlWithoutClient, StartsTheClientProgramAndTalksToIt) {
  // The test needs no client running at the start.
  ASSERT_EQ(ChatChannel::FindClient(), nullptr);
  Recorder recorder;
  const TOwn<TSkype> skype = Make<TSkype>(nullptr);
  skype->OnAttachmentStatus = MakeEvent<&Recorder::AttachmentStatus>(&recorder);

  const TSkypeClient c = skype->Client();
  EXPECT_FALSE(c.IsRunning());
  EXPECT_EQ(RaisedText([&] { skype->Attach(8, true); }), L"The chat client is not running");
  c.Start(false, false);
  EXPECT_TRUE(c.IsRunning());
  skype->Attach(8, true);
  // These answers come from the client program, not from a simulator.
  EXPECT_EQ(skype->Version().substr(0, 2), L"4.");
  EXPECT_EQ(skype->Chats().Count(), 3);  // two dialogs and a group

  ChatClientControl other;
  // A separate control object makes the running client fire the event, which still reaches the
  // recorder through the control.
  other.FireAttachmentStatus(4);
  EXPECT_TRUE(PumpUntil([&] { return !recorder.Events.empty(); }, 5000));
  EXPECT_EQ(recorder.Events, (std::vector<std::wstring>{L"attach 4"}));

  other.Quit();
  EXPECT_TRUE(PumpUntil([] { return !ChatChannel::FindClient(); }, 5000));
}

}  // namespace
