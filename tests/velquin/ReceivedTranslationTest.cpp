/*
 * Drives a monitor window through received chat messages while the translation engine runs in
 * various modes. It then checks the record shown in green in the monitor and the record appended
 * to the dialog partner's or the group's history file. Each case fires a message status from the
 * fake client, waits for the engine's answers, and compares the display and the file's tail with a
 * record built from the author, the SAY_WORD hint, and the translation or failure hint. Engine
 * mode, client failures and the save-history box persist across the cases within a test, so every
 * loop sets them before it receives a message.
 */
#include <gtest/gtest.h>

#include "MonitorDriver.h"
#include "SpeechServer.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);

class ReceivedTranslation : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // A dialog chat whose third field is alice, and a group chat of four members whose third field
    // is empty; the expected file paths follow that split.
    client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}},
                     {L"#group", L"Group", L"", {kMe, kAlice, kBob, kCarol}}});
  }

  void Receive(const std::wstring& chat, const std::wstring& body, const std::wstring& author = {}) {
    client.FireMessageStatus(chat, body, 2, author);
    // Waiting for the answers makes the display and the history file hold the engine's result
    // before a test inspects them.
    WaitForAnswers();
  }

  // Group records go to the dated file directly under History, not into a partner subfolder.
  static std::wstring GroupFile() { return ProgramFolder() + L"History\\" + Today() + L".dat"; }

  static std::wstring LastRecord(const std::wstring& path, std::size_t size) {
    const std::wstring stored = ReadUtf16(path);
    // Returns the last size units, or the whole file when it is shorter; callers pass the record
    // length plus 2 for the trailing CR LF, for example 42 for a 40-unit record.
    return stored.size() < size ? stored : stored.substr(stored.size() - size);
  }
};

TEST_F(ReceivedTranslation, ShowsTheTranslationInGreenInTheWindowsSendMethod) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const std::wstring head = L" alice " + Hint(L"SAY_WORD") + L"\r";
  const std::wstring both = L"Good morning\r{ [zh-CN] Good morning }";
  const struct {
    bool translationOnly;
    bool saveHistory;
    std::wstring shown;
  } cases[] = {
      {false, false, both},
      {true, false, L"{ [zh-CN] Good morning }"},
      // What was stored shows: received text and translation.
      {true, true, both},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.shown));
    // translationOnly selects mniSingleClick and otherwise mniDoubleClick; the checkbox is clicked
    // only when its state differs, so it ends up matching saveHistory.
    if (c.translationOnly) monitor->mniSingleClick(monitor);
    else monitor->mniDoubleClick(monitor);
    if (frmSkype_Main->chkSaveHistory->Checked() != c.saveHistory) Click(frmSkype_Main->chkSaveHistory);
    // Clearing the display keeps earlier cases out of find and ColorOf, and storedBefore lets a
    // non-saving case prove the file is unchanged.
    monitor->mniCleanClick(monitor);
    const std::wstring storedBefore = ReadUtf16(HistoryFile(L"alice"));

    Receive(L"#alice", L"Good morning");
    const std::wstring shown = Display(monitor);
    EXPECT_EQ(ColorOf(monitor, head + c.shown), kGreen) << testing::PrintToString(shown);
    // The received text shows only beside the translation.
    EXPECT_EQ(shown.find(head + L"Good morning") != std::wstring::npos, c.shown == both);
    // The tail length is the header plus both texts plus CR LF, so the stored record must be the
    // last thing in the file.
    if (c.saveHistory) EXPECT_EQ(LastRecord(HistoryFile(L"alice"), both.size() + head.size() + 2), head + both + L"\r\n");
    else EXPECT_EQ(ReadUtf16(HistoryFile(L"alice")), storedBefore);
  }
}

TEST_F(ReceivedTranslation, AFailedTranslationShowsAndStoresTheReceivedTextWithTheFailureText) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  // With a failing engine, the failure hint takes the place of the translation, both on screen and
  // in the file.
  SetEngineMode("async=10 fail");
  // The received text keeps its own line break.
  Receive(L"#alice", L"Good\nmorning");
  const std::wstring record = L" alice " + Hint(L"SAY_WORD") + L"\rGood\nmorning\r" + Hint(L"TANSLATE_TIMEOUT");
  EXPECT_EQ(ColorOf(monitor, Hint(L"TANSLATE_TIMEOUT")), kGreen);
  // The display is searched only up to the line break, while the file must keep the received \n
  // unchanged.
  EXPECT_NE(Display(monitor).find(L" alice " + Hint(L"SAY_WORD") + L"\rGood"), std::wstring::npos);
  EXPECT_EQ(LastRecord(HistoryFile(L"alice"), record.size() + 2), record + L"\r\n");
}

TEST_F(ReceivedTranslation, AGroupWindowWithoutPartnerStoresDirectlyInTheHistoryFolder) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice Liddell, bob.smith, Carol King");
  ASSERT_NE(monitor, nullptr);
  Receive(L"#group", L"Hi all");
  // Between the time and the word the author: the first member after the own user.
  const std::wstring record = L" alice " + Hint(L"SAY_WORD") + L"\rHi all\r{ [zh-CN] Hi all }";
  EXPECT_EQ(ColorOf(monitor, record), kGreen) << testing::PrintToString(Display(monitor));
  // The path is built inline to match GroupFile: a group window without a partner writes to the
  // dated file in History itself.
  EXPECT_EQ(LastRecord(ProgramFolder() + L"History\\" + Today() + L".dat", record.size() + 2), record + L"\r\n");
}

TEST_F(ReceivedTranslation, AGroupMessageNamesItsAuthorWhereTheClientCanAndADialogMessageThePartnerHandle) {
  TfrmSkype_Monitor* const group = OpenMonitor(L"alice, Bob Smith, carol");
  TfrmSkype_Monitor* const dialog = OpenMonitor(L"Alice");
  ASSERT_TRUE(group && dialog);
  const std::wstring said = Hint(L"SAY_WORD") + L"\r";
  const std::wstring translated = L"Hi all\r{ [zh-CN] Hi all }", failed = L"Hi all\r" + Hint(L"TANSLATE_TIMEOUT");
  const std::wstring braced = L"Hi all\t\r{ \x5927\x5BB6\x597D }";
  // Mostly the same text, so that an author left over from an earlier
  // message would show in a later one. A message that carries its
  // translation is shown with no blank before the word, and not stored.
  // Where the client names no author (null), a group's line goes without
  // a speaker, and the message is translated, shown and stored all the same.
  const struct {
    const char* what;
    const wchar_t* chat;
    const wchar_t* author;
    const char* engine;
    std::wstring body;
    TfrmSkype_Monitor* monitor;
    std::wstring shown;
    // Leading blanks in shown are matched exactly, for example two blanks before the word in a
    // group line with no author, and a single blank in the group braces case with no author.
    bool stored;
  } cases[] = {
      {"group, failed", L"#group", L"carol", "async=10 fail", L"Hi all", group, L" carol " + said + failed, true},
      {"group, translated", L"#group", L"bob.smith", "async=10 translate", L"Hi all", group,
       L" bob.smith " + said + translated, true},
      {"group, braces", L"#group", L"carol", "sync", braced, group, L" carol" + said + braced, false},
      {"dialog, translated", L"#alice", L"carol", "async=10 translate", L"Hi all", dialog, L" alice " + said + translated,
       true},
      {"dialog, braces", L"#alice", L"carol", "sync", braced, dialog, L" Alice" + said + braced, false},
      {"group, no author, translated", L"#group", nullptr, "async=10 translate", L"Hi all", group,
       L"  " + said + translated, true},
      {"group, no author, braces", L"#group", nullptr, "sync", braced, group, L" " + said + braced, false},
      {"dialog, no author, translated", L"#alice", nullptr, "async=10 translate", L"Hi all", dialog,
       L" alice " + said + translated, true},
      {"dialog, no author, braces", L"#alice", nullptr, "sync", braced, dialog, L" Alice" + said + braced, false},
  };
  // The watcher collects message boxes over all cases, and only the final Wait checks that none
  // appeared.
  BoxWatcher boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetEngineMode(c.engine);
    // Without an author, the client is told to fail author lookups with this text and the message
    // carries an empty author.
    client.SetFailure(ChatFailure::Author, c.author ? L"" : L"The author is unknown");
    c.monitor->mniCleanClick(c.monitor);
    Receive(c.chat, c.body, c.author ? c.author : L"");
    EXPECT_EQ(ColorOf(c.monitor, c.shown), kGreen) << testing::PrintToString(Display(c.monitor));
    if (c.stored) {
      // Dialog records are expected in alice's file and group records in the group file.
      const std::wstring file = c.monitor == group ? GroupFile() : HistoryFile(L"alice");
      EXPECT_EQ(LastRecord(file, c.shown.size() + 2), c.shown + L"\r\n");
    }
  }
  // No error report for any of them.
  EXPECT_TRUE(boxes.Wait(500).empty());
}

TEST_F(ReceivedTranslation, GroupResultsAnsweredInReverseOrderNameTheirOwnAuthors) {
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"alice, Bob Smith, carol");
  ASSERT_NE(monitor, nullptr);
  SetEngineMode("async=300,0 translate");
  client.FireMessageStatus(L"#group", L"First", 2, L"carol");
  client.FireMessageStatus(L"#group", L"Second", 2, L"bob.smith");
  // Both requests must reach the engine before waiting for answers, so that the two are in flight
  // together.
  ASSERT_TRUE(PumpUntil([] { return EngineCalls() == 2; }, 5000));
  ASSERT_TRUE(WaitForAnswers());
  const std::wstring said = L" " + Hint(L"SAY_WORD") + L"\r";
  const std::wstring first = L" carol" + said + L"First\r{ [zh-CN] First }";
  const std::wstring second = L" bob.smith" + said + L"Second\r{ [zh-CN] Second }";
  const std::wstring shown = Display(monitor);
  // A missing first record would make find return npos and pass EXPECT_LT trivially, hence the
  // separate check that first is present.
  EXPECT_LT(shown.find(second), shown.find(first)) << testing::PrintToString(shown);
  EXPECT_NE(shown.find(first), std::wstring::npos) << testing::PrintToString(shown);
  const std::wstring stored = ReadUtf16(GroupFile());
  for (const std::wstring& record : {first, second}) EXPECT_NE(stored.find(record + L"\r\n"), std::wstring::npos);
}

TEST_F(ReceivedTranslation, ReadsTheTranslationAloudInTheSendLanguage) {
  SpeechServer server;
  TfrmSkype_Monitor* const monitor = OpenSpeakingMonitor(L"Alice", server);
  ASSERT_NE(monitor, nullptr);
  Receive(L"#alice", L"Good morning");
  const std::string spoken = FirstSpeechRequest(server);
  // The request carries the URL-encoded translation, with %5B and %5D for the brackets and + for
  // blanks, and the target language zh-CN.
  EXPECT_NE(spoken.find("q=%5Bzh-CN%5D+Good+morning&tl=zh-CN&"), std::string::npos) << spoken;
}

TEST_F(ReceivedTranslation, ALongMessageIsShownAndStoredWholeBesideItsOwnResult) {
  // Longer than the engine's record, two under way at once, answered from
  // the engine's threads in whatever order they come.
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  const std::wstring head = L" alice " + Hint(L"SAY_WORD") + L"\r";
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failed" : "translated");
    // The held modes keep both answers back until ReleaseEngineAnswers, so both long messages are
    // under way at the same time.
    SetEngineMode(fails ? "held fail" : "held translate");
    monitor->mniCleanClick(monitor);
    std::vector<std::wstring> bodies;
    for (const wchar_t first : {L'x', L'y'}) {
      std::wstring body(1, first);
      // The distinct first letters keep the two bodies apart; words are appended until each body
      // reaches at least 3000 units.
      for (int i = 0; body.size() < 3000; ++i) body += L" word" + std::to_wstring(i);
      bodies.push_back(body);
      client.FireMessageStatus(L"#alice", body, 2);
    }
    ASSERT_TRUE(PumpUntil([] { return EngineCalls() == 2; }, 5000));
    ReleaseEngineAnswers();
    ASSERT_TRUE(WaitForAnswers());

    const std::wstring stored = ReadUtf16(HistoryFile(L"alice"));
    for (const std::wstring& body : bodies) {
      const std::wstring result =
          fails ? Hint(L"TANSLATE_TIMEOUT") : L"{ " + (L"[zh-CN] " + body).substr(0, TTransResult::TextUnits) + L" }";
      const std::wstring record = head + body + L"\r" + result;
      // Only the first 80 units of the display are printed, which keeps a failure message
      // readable.
      EXPECT_EQ(ColorOf(monitor, record), kGreen) << testing::PrintToString(Display(monitor).substr(0, 80));
      EXPECT_NE(stored.find(record + L"\r\n"), std::wstring::npos);
    }
  }
}

}  // namespace
