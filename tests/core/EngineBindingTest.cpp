/*
 * Tests the binding to a translation engine library, using a test engine whose OstrelleControl
 * export sets how it answers: inside the call ("sync"), only after OstrelleRelease ("held"), or
 * later from its own threads ("async"). Translate sends each text through SendTranslate or
 * ReceiveTranslate for a Target. Each Target records every result it is handed into a shared
 * Journal and then runs the Journal's hook, which lets a test call the engine again, pump messages
 * or free the target from inside a handler. The tests check the arguments that reach the engine,
 * that handlers run on the main thread, one at a time per target and direction, never for a freed
 * target, and always with the whole text of the call. TearDown releases held answers and waits for
 * every one of them before the library is freed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ClassesWin.h"
#include "EngineBinding.h"
#include "OstrelleControl.h"
#include "TestEnvironment.h"

namespace {

enum class Dir { Send, Receive };

// One handler run as seen by the test: source comes from the result record and may be cut short,
// while call is the whole text the result answers.
struct Delivery {
  Dir direction;
  WideString source;  // the record's field
  WideString call;    // the whole text of the call it answers
  bool success;
  WideString translation;
  bool onMainThread;
};

class Target;

// What the handlers of every target saw, and what runs inside a handler.
struct Journal {
  std::vector<Delivery> deliveries;
  // Runs after the delivery is recorded, so the hook already sees its own entry in deliveries.
  std::function<void(Target&, Dir)> during;
};

class Target : public ITranslationTarget {
 public:
  explicit Target(Journal& journal) : journal_(journal) {}
  void SendTranslatedMessage() override { Take(Dir::Send, FSendResult, FSendSource); }
  void ShowReceivedTranslation() override { Take(Dir::Receive, FRecvResult, FRecvSource); }
  // Lets a handler check that the outgoing result it was handed did not change under it while it
  // pumped messages.
  WideString SendSource() const { return FSendResult.SourceText(); }

 private:
  // The hook may free this target: nothing of it is used after the call.
  void Take(Dir d, const TTransResult& r, const WideString& call) {
    // Recording comes before the hook because the hook may free this target, after which r and
    // call, both taken from the target, are not read again.
    journal_.deliveries.push_back(
        {d, r.SourceText(), call, r.Success != 0, r.TranslationText(), GetCurrentThreadId() == MainThreadID});
    if (journal_.during) journal_.during(*this, d);
  }
  Journal& journal_;
};

// Send goes from zh to en through OnSendTranslated and Receive from en to zh through
// OnReceiveTranslated; the default time-out of 15 is the value the first test expects the engine
// to see.
void Translate(Dir d, Target& target, const WideString& text, Integer timeOut = 15) {
  if (d == Dir::Send) SendTranslate(text, "zh", "en", &OnSendTranslated, target, timeOut);
  else ReceiveTranslate(text, "en", "zh", &OnReceiveTranslated, target, timeOut);
}

class EngineBinding : public testing::Test {
 protected:
  // Starts each test in the "sync translate" mode; tests that need other behaviour call Control
  // again.
  void SetUp() override {
    LoadEngineLibrary();
    ASSERT_NE(EngineLibrary, nullptr);
    Control("sync translate");
  }

  // Lets held answers go and waits for them, so the engine can be freed.
  void TearDown() override {
    // The hook is cleared first so that releasing held answers cannot run a test's lambda after
    // its captured locals are gone; waiting until Answered equals CallCount keeps any engine
    // thread from still answering when the library is freed.
    journal.during = nullptr;
    if (EngineLibrary) {
      Release();
      EXPECT_TRUE(PumpUntil([&] { return Answered() == CallCount(); }, 5000));
    }
    FreeEngineLibrary();
  }

  // Resolves the export by name at each use, so the helpers follow whichever library is currently
  // loaded.
  template <class P> P Proc(const char* name) { return reinterpret_cast<P>(GetProcAddress(EngineLibrary, name)); }
  void Control(const char* mode) { Proc<OstrelleControlProc>("OstrelleControl")(mode); }
  void Release() { Proc<OstrelleReleaseProc>("OstrelleRelease")(); }
  int CallCount() { return Proc<OstrelleCallCountProc>("OstrelleCallCount")(); }
  int Answered() { return Proc<OstrelleAnsweredProc>("OstrelleAnswered")(); }
  OstrelleCall Call(int index) {
    OstrelleCall c{};
    EXPECT_TRUE(Proc<OstrelleGetCallProc>("OstrelleGetCall")(index, &c));
    return c;
  }

  Journal journal;
  std::vector<Delivery>& deliveries = journal.deliveries;
};

}  // namespace

TEST_F(EngineBinding, EachDirectionPassesItsArgumentsInOrderAndReachesItsOwnHandler) {
  struct Case {
    Dir direction;
    const char* entry;
    TTransCallback callback;
    const char* from;
    const char* to;
    const wchar_t* translation;
  };
  // The expected translation is the target code in brackets followed by the text, for example
  // "[en] Guten\r\nTag" for Send.
  for (const Case& c : {Case{Dir::Send, "SendTranslate", &OnSendTranslated, "zh", "en", L"[en] Guten\r\nTag"},
                        Case{Dir::Receive, "ReceiveTranslate", &OnReceiveTranslated, "en", "zh", L"[zh] Guten\r\nTag"}}) {
    SCOPED_TRACE(c.entry);
    Control("sync");
    deliveries.clear();
    Target target(journal);
    // Line breaks pass through untouched.
    Translate(c.direction, target, L"Guten\r\nTag");

    ASSERT_EQ(CallCount(), 1);
    const OstrelleCall call = Call(0);
    EXPECT_STREQ(call.EntryPoint, c.entry);
    EXPECT_EQ(WideString(call.Text), L"Guten\r\nTag");
    EXPECT_STREQ(call.FromCode, c.from);
    EXPECT_STREQ(call.ToCode, c.to);
    // The callback pointer picks the handler and Sender picks the target, so both must reach the
    // engine unchanged.
    EXPECT_EQ(call.Callback, reinterpret_cast<void*>(c.callback));
    EXPECT_EQ(call.Sender, target.EngineSender());
    EXPECT_EQ(call.TimeOut, 15);

    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].direction, c.direction);
    EXPECT_EQ(deliveries[0].source, L"Guten\r\nTag");
    EXPECT_TRUE(deliveries[0].success);
    EXPECT_EQ(deliveries[0].translation, c.translation);
  }
}

TEST_F(EngineBinding, TimeOutReachesTheEngineUnchanged) {
  Control("sync echo");
  Target target(journal);
  // Zero, -1 and the extremes of the type must all arrive as given; in "echo" mode the engine
  // answers with the time-out itself, so -1 comes back as L"-1".
  const Integer values[] = {15, 0, -1, INT_MAX, INT_MIN};
  for (Integer timeOut : values) Translate(Dir::Send, target, L"x", timeOut);
  ASSERT_EQ(deliveries.size(), std::size(values));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(Call(static_cast<int>(i)).TimeOut, values[i]);
    EXPECT_EQ(deliveries[i].translation, std::to_wstring(values[i]));
  }
}

TEST_F(EngineBinding, FullTextFieldsAreReadAsTheir1025Units) {
  // Both fields full: the source of 1100 units cut by the engine, the
  // translation of 1500 units running on past the record.
  Control("sync long");
  Target target(journal);
  Translate(Dir::Receive, target, WideString(1100, L'y'));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].source, WideString(1025, L'y'));
  WideString expected(1025, L'a');
  // The engine's translation repeats a to z, so the 27th unit is 'a' again, and only the first
  // 1025 units must be read.
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<WideChar>(L'a' + i % 26);
  EXPECT_EQ(deliveries[0].translation, expected);
}

// With the "fail" mode, both directions report Success zero but still carry the source text.
TEST_F(EngineBinding, FailedResultHasSuccessZeroAndKeepsItsSource) {
  Control("sync fail");
  Target target(journal);
  Translate(Dir::Send, target, L"Bonjour");
  Translate(Dir::Receive, target, L"Hola");
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_FALSE(deliveries[0].success);
  EXPECT_EQ(deliveries[0].source, L"Bonjour");
  EXPECT_FALSE(deliveries[1].success);
  EXPECT_EQ(deliveries[1].source, L"Hola");
}

TEST_F(EngineBinding, HandlerRunsOnTheMainThreadInsideASynchronousCallAndAfterAnAsynchronousOne) {
  struct Case {
    const char* mode;
    bool handlerBeforeReturn;
  };
  // In "sync" mode the handler runs before Translate returns, so it sees returned still false;
  // with "async=50" it runs later, from the pumped loop, and sees true.
  for (const Case& c : {Case{"sync", true}, Case{"async=50", false}}) {
    SCOPED_TRACE(c.mode);
    Control(c.mode);
    deliveries.clear();
    Target target(journal);
    bool returned = false;
    bool handlerSawReturn = false;
    journal.during = [&](Target&, Dir) { handlerSawReturn = returned; };
    Translate(Dir::Send, target, L"x");
    returned = true;
    ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 1; }, 5000));
    EXPECT_EQ(handlerSawReturn, !c.handlerBeforeReturn);
    EXPECT_TRUE(deliveries[0].onMainThread);
  }
}

TEST_F(EngineBinding, ResultsForOneTargetAndDirectionAreTakenOverOneAtATime) {
  // Two outgoing results arrive together from two engine threads; the
  // first handler waits in a message loop as a modal dialog would, and an
  // incoming result for the same target runs meanwhile.
  Control("held");
  Target target(journal);
  Translate(Dir::Send, target, L"one");
  Translate(Dir::Send, target, L"two");
  int sending = 0;
  int mostSending = 0;
  journal.during = [&](Target& t, Dir d) {
    if (d != Dir::Send) return;
    // Counts send handlers running at the same time, so a peak of 1 shows the second send result
    // waited for the first handler to end.
    mostSending = std::max(mostSending, ++sending);
    const WideString mine = t.SendSource();
    // Only inside the first handler, a receive call for the same target is answered while this
    // handler pumps, so it becomes deliveries[1], between the two send results.
    if (deliveries.size() == 1) Translate(Dir::Receive, t, L"three");
    PumpMessages(300);
    EXPECT_EQ(t.SendSource(), mine);
    --sending;
  };
  Release();
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 3; }, 5000));
  EXPECT_EQ(mostSending, 1);
  EXPECT_EQ(deliveries[1].direction, Dir::Receive);
  EXPECT_EQ(deliveries[1].source, L"three");
  const WideString sent = deliveries[0].source + L"," + deliveries[2].source;
  // The two engine threads may deliver the send results in either order.
  EXPECT_TRUE(sent == L"one,two" || sent == L"two,one") << sent;
}

TEST_F(EngineBinding, ResultOnTheMainThreadWhileItsHandlerRunsFollowsThatHandler) {
  // A synchronous engine called again from inside the handler (a second
  // message sent while the confirmation dialog is open).
  Target target(journal);
  journal.during = [&](Target& t, Dir) {
    if (deliveries.size() != 1) return;
    // The synchronous answer must not be handed over inside this handler: it waits until the
    // handler ends and then arrives as deliveries[1].
    Translate(Dir::Send, t, L"second");
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(t.SendSource(), L"first");
  };
  Translate(Dir::Send, target, L"first");
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].source, L"first");
  EXPECT_EQ(deliveries[1].source, L"second");
}

TEST_F(EngineBinding, ResultForATargetFreedBeforeTheAnswerReachesNoOne) {
  // A newer target at the freed one's address must not get it either.
  Control("held");
  // Reusing the same storage gives the newer Target the freed one's address, so a result matched
  // by address alone would reach it.
  alignas(Target) unsigned char place[sizeof(Target)];
  Target* old = new (place) Target(journal);
  Translate(Dir::Send, *old, L"late");
  old->~Target();
  Target* newer = new (place) Target(journal);
  Release();
  ASSERT_TRUE(PumpUntil([&] { return Answered() == 1; }, 5000));
  PumpMessages(50);
  EXPECT_TRUE(deliveries.empty());
  newer->~Target();
}

TEST_F(EngineBinding, ResultForATargetFreedWhileItsHandOverWaitsReachesNoOne) {
  // "async=0" answers at once from the engine's thread, but nothing pumps during the Sleep, so the
  // hand-over is still waiting when the target is freed.
  Control("async=0");
  auto target = std::make_unique<Target>(journal);
  Translate(Dir::Send, *target, L"queued");
  Sleep(300);  // no messages: the engine's thread answers and waits for the main thread
  target.reset();
  ASSERT_TRUE(PumpUntil([&] { return Answered() == 1; }, 5000));
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(EngineBinding, TargetFreedByItsHandlerGetsNoResultThatWaitedBehindIt) {
  Control("held");
  auto target = std::make_unique<Target>(journal);
  Translate(Dir::Send, *target, L"one");
  Translate(Dir::Send, *target, L"two");
  // Two answers arrive but only one delivery is expected, because the first handler frees the
  // target while the second result waits behind it.
  journal.during = [&](Target&, Dir) {
    PumpMessages(100);  // the other result is waiting for the first handler by now
    target.reset();
  };
  Release();
  ASSERT_TRUE(PumpUntil([&] { return Answered() == 2; }, 5000));
  EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(EngineBinding, WithoutTheLibraryOrAnEntryPointEveryCallOfThatDirectionFailsAtOnce) {
  struct Case {
    const char* file;
    bool loaded;
    bool send;  // whether that direction translates
    bool receive;
  };
  // The cases are the full library, a library without the receive entry point, and a file that
  // does not exist; a direction without its entry point fails at once and reports Success zero.
  for (const Case& c : {Case{"Ostrelle.dll", true, true, true}, Case{"OstrelleNoReceive.dll", true, true, false},
                        Case{"NoSuchEngine.dll", false, false, false}}) {
    SCOPED_TRACE(c.file);
    LoadEngineLibrary(c.file);
    EXPECT_EQ(EngineLibrary != nullptr, c.loaded);
    EXPECT_EQ(EngineSetTransHostName != nullptr, c.loaded);
    deliveries.clear();
    Target target(journal);
    // Answered inside the call, as a synchronous engine does.
    Translate(Dir::Send, target, L"a");
    ASSERT_EQ(deliveries.size(), 1u);
    Translate(Dir::Receive, target, L"b");
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].success, c.send);
    EXPECT_EQ(deliveries[1].success, c.receive);
    for (const Delivery& d : deliveries) {
      EXPECT_EQ(d.source, d.direction == Dir::Send ? L"a" : L"b");
      EXPECT_EQ(d.call, d.source);
      EXPECT_TRUE(d.onMainThread);
    }
  }
  // With no library at all, the failure still carries the source cut to 1025 units in the record,
  // while call keeps all 1100 units.
  FreeEngineLibrary();
  deliveries.clear();
  Target target(journal);
  const WideString longText(1100, L'q');
  Translate(Dir::Send, target, longText);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_FALSE(deliveries[0].success);
  EXPECT_EQ(deliveries[0].source, WideString(1025, L'q'));
  EXPECT_EQ(deliveries[0].call, longText);
}

TEST_F(EngineBinding, EachResultComesWithTheWholeTextOfItsCall) {
  // Texts longer than the record, of which it holds the first 1025 units,
  // several under way per direction and answered from the engine's
  // threads in whatever order they come.
  Control("held");
  Target target(journal);
  std::vector<WideString> texts;
  // Each text is 1102 units, for example "x", 1100 dots, "x"; the record keeps only 1025, so the
  // last unit in call shows the whole text came back.
  for (const WideChar c : {L'x', L'y', L'z'}) texts.push_back(c + WideString(1100, L'.') + c);
  for (const WideString& text : texts) {
    Translate(Dir::Send, target, text);
    Translate(Dir::Receive, target, text);
  }
  Release();
  ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == 2 * texts.size(); }, 5000));
  for (const Dir d : {Dir::Send, Dir::Receive}) {
    std::vector<WideString> calls;
    for (const Delivery& delivery : deliveries) {
      if (delivery.direction != d) continue;
      // The record's source must be the first TextUnits units of the call it is paired with.
      EXPECT_EQ(delivery.source, delivery.call.substr(0, TTransResult::TextUnits));
      calls.push_back(delivery.call);
    }
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, texts);
  }
}

TEST_F(EngineBinding, AResultWhoseSourceTheEngineCutShortGoesToTheCallItAnswers) {
  // Two texts longer than the record under way in one direction, answered
  // in reverse order by an engine that cuts Source at 1024 units and a
  // terminator.
  std::vector<WideString> texts;
  // Texts of 1106 units that differ at their sixth unit, inside the engine's 1024-unit cut, so
  // both cut sources still identify their calls.
  for (const WideChar c : {L'x', L'y'}) texts.push_back(L"Long " + WideString(1, c) + WideString(1100, L'.'));
  for (const Dir d : {Dir::Send, Dir::Receive}) {
    SCOPED_TRACE(d == Dir::Send ? "send" : "receive");
    Control("async=300,0 cut");
    deliveries.clear();
    Target target(journal);
    for (const WideString& text : texts) Translate(d, target, text);
    ASSERT_TRUE(PumpUntil([&] { return deliveries.size() == texts.size() && Answered() == CallCount(); }, 5000));
    // Answered in reverse order, the second text's result comes first, and each source is cut at
    // 1024 units.
    EXPECT_EQ(deliveries[0].source, texts[1].substr(0, 1024));
    EXPECT_EQ(deliveries[1].source, texts[0].substr(0, 1024));
    const WideString to = d == Dir::Send ? L"[en] " : L"[zh] ";
    for (const Delivery& delivery : deliveries) {
      EXPECT_EQ(delivery.call.substr(0, delivery.source.size()), delivery.source);
      // The translation is the target code and the whole call, cut to TextUnits, for example "[en]
      // Long y" followed by dots up to 1025 units.
      EXPECT_EQ(delivery.translation, (to + delivery.call).substr(0, TTransResult::TextUnits));
    }
    EXPECT_NE(deliveries[0].call, deliveries[1].call);
  }
}
