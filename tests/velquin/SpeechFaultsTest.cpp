// A running Velquin reading aloud against a speech service that refuses,
// stalls or answers garbage, and with "Speak.mpg" held by another
// program: each failing utterance ends without a word, the conversation
// goes on, and the next utterance is spoken.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "MonitorDriver.h"
#include "SpeechServer.h"

namespace {

class SpeechFaults : public MonitorTest {
 protected:
  // Sends the text; its translation "[en] " + text is read aloud.
  static void Say(TfrmSkype_Monitor* monitor, const std::wstring& text) {
    Type(monitor, text);
    PressEnter(monitor);
  }
  static std::string Query(const std::string& text) { return "q=%5Ben%5D+" + text + "&"; }
  static int RequestsFor(const SpeechServer& server, const std::string& part) {
    int count = 0;
    for (const LoggedRequest& r : server.Requests()) count += r.Line.find(part) != std::string::npos;
    return count;
  }
  static std::wstring SpeakFile() { return ProgramFolder() + L"Speak.mpg"; }
};

TEST_F(SpeechFaults, AFailedUtteranceEndsWithoutAWordAndTheNextOneIsSpoken) {
  std::optional<SpeechServer> server(std::in_place);
  TfrmSkype_Monitor* const monitor = OpenSpeakingMonitor(L"Alice", *server);
  ASSERT_NE(monitor, nullptr);
  const unsigned short port = server->Port();
  HANDLE held = INVALID_HANDLE_VALUE;
  SpeechReply failing;
  failing.Status = 500;
  SpeechReply noHttp;
  noHttp.Raw = std::string("\x00\x7F garbage\r\n\r\n", 14);
  // Answers that are HTTP in form only.
  const auto raw = [](const char* bytes) {
    SpeechReply r;
    r.Raw = bytes;
    return r;
  };
  SpeechReply page = StartPageReply();
  page.Headers = {"Content-Type: text/html"};
  const struct {
    const char* fault;
    std::function<void()> make, clear;
    std::string seen;  // in the requests of both failing utterances; empty: none is seen
  } cases[] = {
      // First, while no connection of the past can keep its port from
      // being taken again.
      {"a refused connection", [&] { server->Refuse(); },
       [&] {
         server.reset();
         server.emplace(port);
         server->Answer("/translate_tts", AudioReply(50));
       },
       ""},
      {"an error status", [&] { server->Answer("/translate_tts", failing); },
       [&] { server->Answer("/translate_tts", AudioReply(50)); }, "/translate_tts?"},
      {"bytes that are no HTTP", [&] { server->Answer("/", noHttp); }, [&] { server->Answer("/", StartPageReply()); },
       "/?hl="},
      {"a page instead of sound", [&] { server->Answer("/translate_tts", page); },
       [&] { server->Answer("/translate_tts", AudioReply(50)); }, "/translate_tts?"},
      {"a negative length",
       [&] { server->Answer("/translate_tts", raw("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc")); },
       [&] { server->Answer("/translate_tts", AudioReply(50)); }, "/translate_tts?"},
      {"a length beyond any number",
       [&] {
         server->Answer("/translate_tts", raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc"));
       },
       [&] { server->Answer("/translate_tts", AudioReply(50)); }, "/translate_tts?"},
      {"a chunk size that is no number",
       [&] {
         server->Answer("/translate_tts", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"));
       },
       [&] { server->Answer("/translate_tts", AudioReply(50)); }, "/translate_tts?"},
      {"a redirect to nowhere",
       [&] { server->Answer("/translate_tts", raw("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 0\r\n\r\n")); },
       [&] { server->Answer("/translate_tts", AudioReply(50)); }, "/translate_tts?"},
      {"Speak.mpg held by another program",
       [&] {
         held = CreateFileW(SpeakFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
       },
       [&] { CloseHandle(held); }, "/translate_tts?"},
  };
  BoxWatcher boxes;
  unsigned clip = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::size_t before = client.Sent().size();
    server->ClearLog();
    c.make();
    Say(monitor, L"One");
    Say(monitor, L"Two");
    // The second one's attempt shows that the first one is over. The
    // limits leave room for a loaded machine, where a clip's saving and
    // playing through the media stack takes seconds.
    if (!c.seen.empty()) EXPECT_TRUE(PumpUntil([&] { return RequestsFor(*server, c.seen) == 2; }, 30000));
    else PumpMessages(300);
    c.clear();
    clip += 10;  // a clip of its own, to tell it from the others
    server->Answer("/translate_tts?ie=UTF-8&" + Query("Three"), AudioReply(clip));
    Say(monitor, L"Three");
    EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(SpeakFile()) == MakeToneWav(clip); }, 30000));
    EXPECT_EQ(SentSince(before).size(), 3u);
  }
  EXPECT_TRUE(boxes.Wait(0).empty());
}

TEST_F(SpeechFaults, AStalledServiceHoldsUpNothingButItsOwnUtterance) {
  SpeechServer server;
  TfrmSkype_Monitor* const alice = OpenSpeakingMonitor(L"Alice", server);
  ASSERT_NE(alice, nullptr);
  SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", server.Host().c_str());
  TfrmSkype_Monitor* const bob = OpenMonitor(L"Bob");
  SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", nullptr);
  ASSERT_NE(bob, nullptr);
  SpeechReply stalled = AudioReply(50);
  stalled.DelayMs = 60000;
  server.Answer("/translate_tts?ie=UTF-8&" + Query("Hello"), stalled);
  server.Answer("/translate_tts?ie=UTF-8&" + Query("Hi"), AudioReply(80));
  BoxWatcher boxes;

  Say(alice, L"Hello");
  ASSERT_TRUE(PumpUntil([&] { return RequestsFor(server, Query("Hello")) == 1; }, 10000));
  // The conversation goes on meanwhile, and another window speaks.
  const std::size_t before = client.Sent().size();
  Say(alice, L"Still here");
  client.FireMessageStatus(L"#alice", L"Good", 2);
  WaitForAnswers();
  EXPECT_EQ(SentSince(before).size(), 1u);
  EXPECT_NE(Display(alice).find(L"Still here\t\r{ [en] Still here }"), std::wstring::npos);
  EXPECT_NE(Display(alice).find(L"Good\r{ [zh-CN] Good }"), std::wstring::npos);
  Say(bob, L"Hi");
  EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(SpeakFile()) == MakeToneWav(80); }, 10000));

  // Stopping lets go of the stalled utterance.
  Click(frmSkype_Main->btnStop);
  EXPECT_EQ(frmSkype_Main->Monitor(0), nullptr);
  EXPECT_TRUE(boxes.Wait(0).empty());
}

}  // namespace
