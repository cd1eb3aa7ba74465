/*
 * Tests the speech queue against a local test server that logs every request and answers each path
 * with a scripted reply. Each queue first fetches a start page for its cookie, then one audio
 * request per queued "text:code" entry, writes the clip to Speak.mpg in its directory and plays
 * it. A Listener records the queue's OnSpeak and OnAllDone events, and the tests pump messages
 * until those events arrive. The tests cover request headers and encoding, queue order and pacing,
 * HTTP failures, redirects, time-outs, pausing, the thread limit, and freeing a queue while its
 * thread is busy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "SpeakThread.h"
#include "SpeechServer.h"
#include "TestEnvironment.h"

namespace {

// The full User-Agent header line the queue must send, compared as one string in
// ExpectRequestsOfHelloWorld.
const char kUserAgent[] =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";
// The cookie text, with its trailing "; ", that the queue is expected to send back when a test
// keeps the server's start page.
const char kDefaultPref[] = "PREF=ID=1a2b3c4d:TM=1300000000:LM=1300000000:S=AbCd; ";

// One OnSpeak report, with the time it arrived so tests can measure how long an utterance took.
struct Utterance {
  bool Success;
  WideString Text;
  AnsiString AudioFile;
  WideString Code;
  // A GetTickCount value; tests subtract two of these as DWORDs, so the difference stays right
  // across a counter wrap.
  DWORD Tick;  // when it was reported
};

// Receives the queue's events.
class Listener : public TObject {
 public:
  // Records every OnSpeak call whatever its success flag, so Failures is empty only if the queue
  // reported nothing. The tests expect a report only for utterances that failed.
  void Spoken(bool success, const WideString& text, const AnsiString& file, const WideString& code) {
    Failures.push_back({success, text, file, code, GetTickCount()});
  }
  // Counts AllDone reports; tests compare against the count before they queued, because one
  // listener may see several batches.
  void AllDone(TObject*) { ++Done; }
  std::vector<Utterance> Failures;
  int Done = 0;
};

// Cuts the request target out of the request line, between the 4 characters of "GET " and the last
// space. For "GET /x?a=1 HTTP/1.1" this gives "/x?a=1".
std::string Target(const LoggedRequest& r) { return r.Line.substr(4, r.Line.rfind(' ') - 4); }

// Keeps only the audio requests. rfind with position 0 tests whether the target starts with
// "/translate_tts", which drops the start page and redirect targets.
std::vector<LoggedRequest> TtsRequests(const SpeechServer& server) {
  std::vector<LoggedRequest> r;
  for (const LoggedRequest& q : server.Requests())
    if (Target(q).rfind("/translate_tts", 0) == 0) r.push_back(q);
  return r;
}

// The two requests of speaking "hello world" in "en", with every header in
// order, as the service at Host gets them. Only the PREF cookie goes back,
// not the NID cookie the start page set too.
void ExpectRequestsOfHelloWorld(const std::vector<LoggedRequest>& log, const std::string& host) {
  // ASSERT_EQ returns only from this helper, so on a wrong count the caller's later checks still
  // run.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Line, "GET /?hl=zh-CN&tab=wT HTTP/1.1");
  EXPECT_EQ(log[0].Headers,
            (std::vector<std::string>{"Host: " + host, "Connection: Keep-Alive", "Accept-Language: zh-CN", kUserAgent,
                                      "Cache-Control: no-cache"}));
  EXPECT_EQ(log[1].Line, "GET /translate_tts?ie=UTF-8&q=hello+world&tl=en&prev=input HTTP/1.1");
  EXPECT_EQ(log[1].Headers,
            (std::vector<std::string>{"Host: " + host, "Connection: Keep-Alive", "Accept-Language: zh-CN", kUserAgent,
                                      "Cache-Control: no-cache", std::string("Cookie: ") + kDefaultPref,
                                      "x-flash-version: 10,2,159,1",
                                      "Referer: http://www.gstatic.com/translate/sound_player2.swf"}));
}

// Points a queue at the given server and directory, wires both events to the listener, allows one
// thread and unpauses it. Queues start paused, so the events are set before anything can run.
TOwn<TSpeakThreadList> MakeQueue(const SpeechServer& server, const TempDir& dir, Listener& listener) {
  TOwn<TSpeakThreadList> q = Make<TSpeakThreadList>();
  q->SetHost(server.Host());
  q->SetDirectory(dir.AnsiPath());
  q->OnSpeak = MakeEvent<&Listener::Spoken>(&listener);
  q->OnAllDone = MakeEvent<&Listener::AllDone>(&listener);
  q->SetMaxThreads(1);
  q->Paused = false;
  return q;
}

class Speech : public testing::Test {
 protected:
  // Every audio request gets a 100 ms clip unless a test answers that path with something else.
  void SetUp() override { server.Answer("/translate_tts", AudioReply(100)); }

  // Queues the entries and pumps until the queue reports it is done.
  void SpeakAll(std::initializer_list<const wchar_t*> entries) {
    const int before = listener.Done;
    for (const wchar_t* e : entries) queue->Add(e);
    // Done is compared with its count before the call because it keeps counting across SpeakAll
    // calls. Gives up after 20000 ms.
    ASSERT_TRUE(PumpUntil([&] { return listener.Done > before; }, 20000));
  }

  SpeechServer server;
  TempDir dir;
  Listener listener;
  // Members are built in declaration order, so server, dir and listener exist before MakeQueue
  // uses them, and the queue is destroyed first.
  TOwn<TSpeakThreadList> queue = MakeQueue(server, dir, listener);
};

}  // namespace

TEST_F(Speech, FetchesTheCookieThenTheAudioWithEveryHeaderAndPlaysIt) {
  SpeakAll({L"hello world:en"});
  ExpectRequestsOfHelloWorld(server.Requests(), server.Host());
  // The clip the queue wrote must be exactly the bytes the server sent.
  EXPECT_EQ(ReadFileBytes(dir.File(L"Speak.mpg")), MakeToneWav(100));
  EXPECT_TRUE(listener.Failures.empty());
  EXPECT_EQ(listener.Done, 1);
}

TEST_F(Speech, SendsTheLastPrefCookieOfTheStartPage) {
  struct Case {
    const char* name;
    std::vector<std::string> setCookies;
    std::string cookie;
  } cases[] = {
      {"none", {"Set-Cookie: NID=1; path=/"}, "Cookie: "},
      {"two",
       {"Set-Cookie: PREF=ID=first; path=/", "Set-Cookie: NID=2", "Set-Cookie: PREF=ID=second; expires=x"},
       "Cookie: PREF=ID=second; "},
      {"any case", {"set-cookie:PREF=ID=lower;path=/"}, "Cookie: PREF=ID=lower; "},
      {"no attributes", {"Set-Cookie: PREF=ID=bare"}, "Cookie: PREF=ID=bare; "},
      {"other name", {"Set-Cookie: PREFS=ID=x; path=/"}, "Cookie: "},
  };
  // One listener and queue serve all cases, and each case replaces the start page's reply.
  // ClearLog makes the only audio request in the log the one from this case.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SpeechReply start;
    start.Headers = k.setCookies;
    server.Answer("/", start);
    server.ClearLog();
    SpeakAll({L"x:en"});
    auto tts = TtsRequests(server);
    // "none" and "other name" still expect a Cookie header with an empty value. PREFS does not
    // count as PREF, the last PREF wins in "two", and the header name is matched in any case with
    // or without a space.
    ASSERT_EQ(tts.size(), 1u);
    auto cookie = std::find_if(tts[0].Headers.begin(), tts[0].Headers.end(),
                               [](const std::string& h) { return h.rfind("Cookie:", 0) == 0; });
    ASSERT_NE(cookie, tts[0].Headers.end());
    EXPECT_EQ(*cookie, k.cookie);
  }
  EXPECT_TRUE(listener.Failures.empty());
}

TEST_F(Speech, EncodesTextAndCodeAsUtf8AndSpeaksInQueueOrder) {
  // The code is 150 characters long, but only 100 of them reach the request.
  std::wstring longCode(150, L'e');
  std::wstring longEntry = L"long:" + longCode;
  // The text ends at the last colon: "a:b:en" sends q=a%3Ab with tl=en, ":en" sends an empty q,
  // and "x:z h&" encodes the code as well. Spaces become "+", the characters !$'()*-.@_ pass
  // through, and ~#&+=/?%; are percent-escaped. Non-ASCII text is sent as escaped UTF-8 bytes, for
  // example é becomes %C3%A9.
  SpeakAll({L"a b:en", L"!$'()*-.@_~#&+=/?%;:en", L"\u4E2D\u6587 \u6D4B\u8BD5:zh-CN", L"a:b:en", L":en", L"x:z h&",
            longEntry.c_str(), L"caf\u00E9\r\n:fr"});
  std::vector<std::string> expected = {
      "/translate_tts?ie=UTF-8&q=a+b&tl=en&prev=input",
      "/translate_tts?ie=UTF-8&q=!$'()*-.@_%7E%23%26%2B%3D%2F%3F%25%3B&tl=en&prev=input",
      "/translate_tts?ie=UTF-8&q=%E4%B8%AD%E6%96%87+%E6%B5%8B%E8%AF%95&tl=zh-CN&prev=input",
      "/translate_tts?ie=UTF-8&q=a%3Ab&tl=en&prev=input",
      "/translate_tts?ie=UTF-8&q=&tl=en&prev=input",
      "/translate_tts?ie=UTF-8&q=x&tl=z+h%26&prev=input",
      "/translate_tts?ie=UTF-8&q=long&tl=" + std::string(100, 'e') + "&prev=input",
      "/translate_tts?ie=UTF-8&q=caf%C3%A9%0D%0A&tl=fr&prev=input",
  };
  std::vector<std::string> targets;
  for (const LoggedRequest& r : TtsRequests(server)) targets.push_back(Target(r));
  EXPECT_EQ(targets, expected);
  EXPECT_TRUE(listener.Failures.empty());
  // One AllDone for all eight entries: the queue reports once when the whole batch has drained.
  EXPECT_EQ(listener.Done, 1);
}

TEST_F(Speech, SpeaksOneUtteranceAtATimeForTheLengthOfItsClip) {
  // 400 ms clips make the gaps between requests large enough to measure.
  server.Answer("/translate_tts", AudioReply(400));
  queue->Add(L"one:en");
  queue->Add(L"two:en");
  queue->Add(L"three:en");
  bool sawBusy = false;
  ASSERT_TRUE(PumpUntil(
      [&] {
        // Latches on the first poll that finds the queue busy, so a short busy spell between polls
        // still counts.
        sawBusy = sawBusy || !queue->IsIdle();
        return listener.Done > 0;
      },
      20000));
  EXPECT_TRUE(sawBusy);
  EXPECT_TRUE(queue->IsIdle());
  auto tts = TtsRequests(server);
  ASSERT_EQ(tts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    static const char* words[] = {"one", "two", "three"};
    EXPECT_EQ(Target(tts[i]), std::string("/translate_tts?ie=UTF-8&q=") + words[i] + "&tl=en&prev=input");
    // The next utterance starts only after this one has played.
    if (i > 0) {
      // Each clip lasts 400 ms, and 380 leaves 20 ms of slack for tick resolution.
      EXPECT_GE(tts[i].Tick - tts[i - 1].Tick, 380u);
    }
  }
  EXPECT_EQ(listener.Done, 1);
  EXPECT_TRUE(listener.Failures.empty());
}

TEST_F(Speech, HttpErrorsFailSilentlyAndTheQueueGoesOn) {
  SpeechReply broken;
  broken.Status = 500;
  // This more specific path answers "bad" with 500 and the next one answers "gone" with 404, while
  // the fixture's reply still serves "good".
  server.Answer("/translate_tts?ie=UTF-8&q=bad", broken);
  SpeechReply missing;
  missing.Status = 404;
  server.Answer("/translate_tts?ie=UTF-8&q=gone", missing);
  SpeakAll({L"bad:en", L"gone:de", L"good:en"});
  ASSERT_EQ(listener.Failures.size(), 2u);
  const AnsiString file = dir.AnsiPath() + "Speak.mpg";
  EXPECT_FALSE(listener.Failures[0].Success);
  EXPECT_EQ(listener.Failures[0].Text, L"bad");
  // A failed report still names the audio file, which is the directory path plus Speak.mpg.
  EXPECT_EQ(listener.Failures[0].AudioFile, file);
  EXPECT_EQ(listener.Failures[0].Code, L"en");
  EXPECT_EQ(listener.Failures[1].Text, L"gone");
  EXPECT_EQ(listener.Failures[1].Code, L"de");
  // Both failures are followed by the third request, and its 100 ms clip is the one left in the
  // file.
  EXPECT_EQ(TtsRequests(server).size(), 3u);
  EXPECT_EQ(ReadFileBytes(dir.File(L"Speak.mpg")), MakeToneWav(100));
}

TEST_F(Speech, RefusedConnectionFailsSilentlyAndTheQueueGoesOn) {
  SpeechServer gone;
  // No connection is ever accepted on this server's address.
  gone.Refuse();
  queue->SetHost(gone.Host());
  SpeakAll({L"nobody:en"});
  ASSERT_EQ(listener.Failures.size(), 1u);
  EXPECT_EQ(listener.Failures[0].Text, L"nobody");
  queue->SetHost(server.Host());
  SpeakAll({L"somebody:en"});
  // The refusal produced the only failure, and the queue still worked after its host was changed
  // back.
  EXPECT_EQ(listener.Failures.size(), 1u);
  // Only "somebody" reached the working server, because "nobody" was sent to the refusing one.
  EXPECT_EQ(TtsRequests(server).size(), 1u);
}

TEST_F(Speech, FollowsRedirectsAndReadsChunkedAudio) {
  const std::string clip = MakeToneWav(150);
  SpeechReply moved;
  moved.Status = 302;
  moved.Headers = {"Location: /start"};
  // The start page request begins with "/?hl", so it is sent to /start. That page sets the PREF
  // cookie the audio request must carry.
  server.Answer("/?hl", moved);
  SpeechReply start = StartPageReply();
  start.Headers.push_back("Set-Cookie: PREF=ID=moved; path=/");
  server.Answer("/start", start);
  SpeechReply redirect;
  redirect.Status = 307;
  redirect.Headers = {"Location: /audio/clip"};
  // The audio request is redirected to /audio/clip, and that answer arrives in chunked encoding.
  server.Answer("/translate_tts", redirect);
  SpeechReply chunked;
  chunked.Chunked = true;
  chunked.Body = clip;
  server.Answer("/audio", chunked);

  SpeakAll({L"hop:en"});
  EXPECT_TRUE(listener.Failures.empty());
  EXPECT_EQ(ReadFileBytes(dir.File(L"Speak.mpg")), clip);
  auto log = server.Requests();
  // The log holds, in order, the start page, /start, the audio request and /audio/clip.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(Target(log[1]), "/start");
  EXPECT_EQ(Target(log[3]), "/audio/clip");
  // The audio request is the third in the log and carries the cookie set by the page the redirect
  // led to.
  EXPECT_EQ(log[2].Header("Cookie"), "PREF=ID=moved; ");
}

TEST_F(Speech, FollowsTheServiceToHttps) {
  SpeechServer secure;
  secure.Answer("/translate_tts", AudioReply(150));
  SpeechReply moved;
  moved.MovedTo = secure.SecureUrl("");
  // Both the start page and the audio request on the plain server redirect to the secure server.
  server.Answer("/", moved);
  server.Answer("/translate_tts", moved);

  SpeakAll({L"hello world:en"});
  EXPECT_TRUE(listener.Failures.empty());
  EXPECT_EQ(ReadFileBytes(dir.File(L"Speak.mpg")), MakeToneWav(150));
  EXPECT_EQ(server.RequestCount(), 2u);
  ExpectRequestsOfHelloWorld(secure.Requests(), moved.MovedTo.substr(8));
}

TEST_F(Speech, AServiceThatNeverAnswersEndsTheUtteranceAfterTwentySecondsAndTheQueueGoesOn) {
  SpeechReply silent = AudioReply(100);
  // The connection is accepted, but no answer comes for 60 s, far beyond the expected time-out.
  silent.DelayMs = 60000;
  server.Answer("/translate_tts?ie=UTF-8&q=silent", silent);
  SpeechReply stalled = AudioReply(100);
  // The answer starts, then stops partway through the body for 60 s.
  stalled.StallMs = 60000;
  server.Answer("/translate_tts?ie=UTF-8&q=stalled", stalled);
  UnansweredPort unanswered;
  const struct {
    const char* name;
    std::string host;
    const wchar_t* entry;
  } phases[] = {
      {"the connection is never taken", unanswered.Host(), L"unanswered:en"},
      {"the connection is taken and never answered", server.Host(), L"silent:en"},
      {"the answer stops in the middle of the sound", server.Host(), L"stalled:en"},
  };
  // The phases wait out their time-outs side by side, a queue each.
  struct Running {
    Listener listener;
    TOwn<TSpeakThreadList> queue;
    // The time the queue was first seen busy, used as the start of the time-out.
    DWORD start = 0;
  } running[std::size(phases)];
  for (std::size_t i = 0; i < std::size(phases); ++i) {
    // Each phase gets its own queue and listener, so the three waits of about 20 s overlap rather
    // than adding up to 60 s.
    running[i].queue = MakeQueue(server, dir, running[i].listener);
    running[i].queue->SetHost(phases[i].host);
    running[i].queue->Add(phases[i].entry);
  }
  for (Running& r : running) {
    // The start is taken once the queue is busy, so the time measured is mostly the time-out and
    // not the wait for the thread to start.
    ASSERT_TRUE(PumpUntil([&] { return !r.queue->IsIdle(); }, 5000));
    r.start = GetTickCount();
    // Later utterances go to a service that answers.
    r.queue->SetHost(server.Host());
    r.queue->Add(L"after:en");
  }
  // Each phase's own checks tell which of them did not end.
  PumpUntil(
      [&] { return std::all_of(std::begin(running), std::end(running), [](const Running& r) { return r.listener.Done; }); },
      60000);

  for (std::size_t i = 0; i < std::size(phases); ++i) {
    SCOPED_TRACE(phases[i].name);
    const Listener& listener = running[i].listener;
    EXPECT_EQ(listener.Done, 1);
    EXPECT_EQ(listener.Failures.size(), 1u);
    if (listener.Failures.empty()) continue;
    const Utterance& failed = listener.Failures[0];
    EXPECT_EQ(failed.Text + L":" + failed.Code, phases[i].entry);
    const DWORD took = failed.Tick - running[i].start;
    // The time-out is about 20 s: 19000 ms allows for timer coarseness, and 30000 ms catches a
    // wait that was much longer.
    EXPECT_GE(took, 19000u);
    EXPECT_LT(took, 30000u);
  }
  std::size_t spokenAfter = 0;
  for (const LoggedRequest& r : TtsRequests(server)) spokenAfter += Target(r).find("q=after&") != std::string::npos;
  // One "after" request from each of the three queues shows that every queue went on after its
  // failure.
  EXPECT_EQ(spokenAfter, 3u);
}

TEST_F(Speech, PausedQueueStartsNothing) {
  queue->Paused = true;
  queue->Add(L"later:en");
  // 200 ms of pumping with no request at all, not even the start page, shows that a paused queue
  // starts nothing.
  PumpMessages(200);
  EXPECT_EQ(server.RequestCount(), 0u);
  queue->Paused = false;
  // Unpausing alone starts the entry already queued.
  ASSERT_TRUE(PumpUntil([&] { return listener.Done == 1; }, 20000));
  EXPECT_EQ(TtsRequests(server).size(), 1u);
}

TEST_F(Speech, TwoQueuesSpeakingAtOnceEachPlayTheirOwnClip) {
  server.Answer("/translate_tts", AudioReply(400));
  Listener other;
  // Both queues write to the same directory and overlap with 400 ms clips. Each must finish
  // without a failure.
  TOwn<TSpeakThreadList> second = MakeQueue(server, dir, other);
  queue->Add(L"first:en");
  second->Add(L"second:en");
  ASSERT_TRUE(PumpUntil([&] { return listener.Done == 1 && other.Done == 1; }, 20000));
  EXPECT_EQ(TtsRequests(server).size(), 2u);
  EXPECT_TRUE(listener.Failures.empty());
  EXPECT_TRUE(other.Failures.empty());
}

TEST_F(Speech, ASlowServiceKeepsNoOtherQueueSilent) {
  SpeechServer slow;
  SpeechReply late = AudioReply(100);
  late.DelayMs = 10000;
  slow.Answer("/translate_tts", late);
  Listener waiting;
  TOwn<TSpeakThreadList> stuck = MakeQueue(slow, dir, waiting);
  stuck->Add(L"late:en");
  // The slow queue's request has arrived and its reply is held back for 10 s.
  ASSERT_TRUE(PumpUntil([&] { return TtsRequests(slow).size() == 1; }, 20000));

  SpeakAll({L"meanwhile:en"});
  EXPECT_TRUE(listener.Failures.empty());
  // The file holds the fast queue's clip, written while the slow queue was still waiting for its
  // answer.
  EXPECT_EQ(ReadFileBytes(dir.File(L"Speak.mpg")), MakeToneWav(100));
  EXPECT_EQ(waiting.Done, 0);  // still downloading
}

TEST_F(Speech, LimitOfZeroLetsTheRunningThreadGoAndStartsNothing) {
  server.Answer("/translate_tts", AudioReply(3000));
  queue->Add(L"long:en");
  // Waits until the clip file has grown past 40000 bytes, then pumps a little longer while the
  // 3000 ms clip plays.
  ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(dir.File(L"Speak.mpg")).size() > 40000; }, 20000));
  PumpMessages(200);  // playing
  ASSERT_FALSE(queue->IsIdle());
  queue->SetMaxThreads(0);
  // Lowering the limit to zero makes the queue idle at once, even though the released thread may
  // still be playing.
  EXPECT_TRUE(queue->IsIdle());
  EXPECT_EQ(queue->MaxThreads(), 0);
  server.Answer("/translate_tts", AudioReply(100));
  queue->Add(L"next:en");
  PumpMessages(300);
  // With the limit at zero, "next" sent no request.
  EXPECT_EQ(TtsRequests(server).size(), 1u);
  // The let-go thread stops playing early, so the next one soon has the file.
  DWORD start = GetTickCount();
  queue->SetMaxThreads(1);
  ASSERT_TRUE(PumpUntil([&] { return listener.Done == 1; }, 20000));
  // 2000 ms is shorter than what remained of the 3000 ms clip, so the released thread must have
  // stopped early and let go of the file.
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(TtsRequests(server).size(), 2u);
}

TEST(SpeechQueue, FreedWhileAThreadDownloadsNeitherCrashesNorHangs) {
  TempDir dir;
  Listener listener;
  {
    SpeechServer server;
    SpeechReply slow = AudioReply(100);
    // The reply is delayed 10 s, so the thread is still waiting for it when the queue is freed.
    slow.DelayMs = 10000;
    server.Answer("/translate_tts", slow);
    TOwn<TSpeakThreadList> queue = MakeQueue(server, dir, listener);
    queue->Add(L"slow:en");
    ASSERT_TRUE(PumpUntil([&] { return TtsRequests(server).size() == 1; }, 20000));
    DWORD start = GetTickCount();
    queue.reset();
    // Freeing the queue must not wait for the 10 s download.
    EXPECT_LT(GetTickCount() - start, 1000u);
  }  // the server goes too: the download fails at once
  PumpMessages(200);
  // The server is destroyed at the end of the block, so the download fails, yet the freed queue's
  // listener gets no reports.
  EXPECT_TRUE(listener.Failures.empty());  // the freed queue's events stay silent
  EXPECT_EQ(listener.Done, 0);

  // The let-go thread has given up the file: a new queue speaks at once.
  SpeechServer server;
  Listener next;
  TOwn<TSpeakThreadList> queue = MakeQueue(server, dir, next);
  queue->Add(L"next:en");
  // A new queue in the same directory, with a new server, must finish its entry.
  ASSERT_TRUE(PumpUntil([&] { return next.Done == 1; }, 20000));
  EXPECT_TRUE(next.Failures.empty());
}

TEST(SpeechQueue, FreedWhileAThreadPlaysNeitherCrashesNorHangs) {
  TempDir dir;
  SpeechServer server;
  server.Answer("/translate_tts", AudioReply(4000));
  Listener listener;
  TOwn<TSpeakThreadList> queue = MakeQueue(server, dir, listener);
  queue->Add(L"long:en");
  // Waits until the clip file has grown past 40000 bytes, then pumps 200 ms more while the 4000 ms
  // clip plays.
  ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(dir.File(L"Speak.mpg")).size() > 40000; }, 20000));
  PumpMessages(200);  // playing
  ASSERT_FALSE(queue->IsIdle());
  DWORD start = GetTickCount();
  queue.reset();
  EXPECT_LT(GetTickCount() - start, 1000u);

  server.Answer("/translate_tts", AudioReply(100));
  Listener next;
  queue = MakeQueue(server, dir, next);
  queue->Add(L"next:en");
  ASSERT_TRUE(PumpUntil([&] { return next.Done == 1; }, 20000));
  // Measured from the reset, 3000 ms comes well before the 4000 ms clip would have ended.
  EXPECT_LT(GetTickCount() - start, 3000u);  // well before the long clip's end
  EXPECT_TRUE(next.Failures.empty());
  EXPECT_TRUE(listener.Failures.empty());
}

TEST(SpeechQueue, TakesTheServiceHostFromTheEnvironment) {
  // The host is read when the queue is made: the variable is set before the first queue is built
  // and cleared before the second.
  SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", "127.0.0.1:8123");
  TOwn<TSpeakThreadList> overridden = Make<TSpeakThreadList>();
  SetEnvironmentVariableA("VELQUIN_SPEECH_HOST", nullptr);
  TOwn<TSpeakThreadList> standard = Make<TSpeakThreadList>();
  EXPECT_EQ(overridden->Host(), "127.0.0.1:8123");
  EXPECT_EQ(standard->Host(), "translate.google.com");
  EXPECT_EQ(standard->Directory(), ProgramDirectory());
  // A new queue starts paused, has one thread allowed, and uses the program directory.
  EXPECT_TRUE(standard->Paused);
  EXPECT_EQ(standard->MaxThreads(), 1);
}
