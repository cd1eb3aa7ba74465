/*
 * Tests the main window's tracking loop: once started, its timer ticks lay a monitor window as a
 * child over each visible conversation's message area, name it from the conversation's title, and
 * follow resizes, renames, closes and reopenings. Each test opens simulated conversations through
 * the client first, then creates the main window, starts translation and pumps messages until a
 * predicate such as Placed holds. WindowActivity's hooks count moves and paints to check that a
 * settled monitor is left untouched. Import swaps that throw for one chosen conversation check
 * that a failing tick ends quietly and later ticks go on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "ImportSwap.h"
#include "MonitorDriver.h"
#include "MonitorWindow.h"
#include "Screenshot.h"
#include "VelquinEnvironment.h"

namespace {

// Screen coordinates, so a monitor and the controls of its conversation compare directly even
// though they have different parents.
RECT ScreenRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return r;
}

int Height(const RECT& r) { return r.bottom - r.top; }

// FindWindowExW with a parent searches only its direct children and gives the first match in Z
// order, or null when there is none.
HWND ChatControl(HWND conversation, const wchar_t* className) {
  return FindWindowExW(conversation, nullptr, className, nullptr);
}

// Counts the moves (WM_WINDOWPOSCHANGING) and paints of one window of
// this thread while it lives.
class WindowActivity {
 public:
  // Both hooks are bound to the current thread only, so only windows of this thread are seen. The
  // counters are reset here, so each instance counts from zero.
  explicit WindowActivity(HWND window)
      : sent_(SetWindowsHookExW(WH_CALLWNDPROC, Sent, nullptr, GetCurrentThreadId())),
        got_(SetWindowsHookExW(WH_GETMESSAGE, Got, nullptr, GetCurrentThreadId())) {
    watched = window;
    moves = paints = 0;
  }
  ~WindowActivity() {
    UnhookWindowsHookEx(sent_);
    UnhookWindowsHookEx(got_);
  }
  WindowActivity(const WindowActivity&) = delete;
  WindowActivity& operator=(const WindowActivity&) = delete;
  // These are static because the hook procedures are plain callbacks with no context, so only one
  // live instance gives meaningful counts.
  static inline HWND watched = nullptr;
  static inline int moves = 0, paints = 0;

 private:
  // WH_CALLWNDPROC sees sent messages before the window procedure does, so each repositioning
  // request to the watched window counts, even one that leaves it where it was.
  static LRESULT CALLBACK Sent(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m->hwnd == watched && m->message == WM_WINDOWPOSCHANGING) ++moves;
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK Got(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    // WH_GETMESSAGE also fires for peeks that leave the message queued; requiring PM_REMOVE counts
    // each WM_PAINT once, when it is taken from the queue.
    if (code == HC_ACTION && wParam == PM_REMOVE && m->hwnd == watched && m->message == WM_PAINT) ++paints;
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK sent_, got_;
};

// Memory runs out in a system call that a tick makes for one
// conversation: a failure that is not the class library's own.
HWND failingConversation = nullptr;
// Incremented by both replacements, so a test can tell how many ticks have failed.
int failures = 0;
// Must point at the installed swap for as long as the replacement can run, because calls for other
// windows are passed to the swap's Original.
TImportSwap* swapped = nullptr;

HWND WINAPI SetParentOutOfMemory(HWND child, HWND parent) {
  // Only attaching to the failing conversation throws; every other SetParent call still reaches
  // the system, so other windows keep working.
  if (parent == failingConversation) {
    ++failures;
    throw std::bad_alloc();
  }
  return swapped->Original<decltype(&SetParent)>()(child, parent);
}

// Asked inside the enumeration of the conversation's chat controls.
int WINAPI GetClassNameOutOfMemory(HWND window, LPSTR name, int count) {
  // The real call runs first so that name holds the class; IsChild is true for any descendant of
  // the conversation, not only its direct children.
  const int n = swapped->Original<decltype(&GetClassNameA)>()(window, name, count);
  if (IsChild(failingConversation, window) && !std::strcmp(name, "TChatContentControl")) {
    ++failures;
    throw std::bad_alloc();
  }
  return n;
}

class TrackingLoop : public VelquinTest {
 protected:
  // The monitor lies over the message area: from the content control's
  // top-left corner, as wide as it, down over the controls below it.
  void ExpectPlaced(HWND conversation, bool withEntry) {
    // Example: a content control 300 high, a TMeControl 40 high and an entry control 60 high give
    // 400 with the entry and 340 without it. The older layout is checked without the entry.
    TfrmSkype_Monitor* const monitor = MonitorOf(conversation);
    ASSERT_NE(monitor, nullptr);
    const RECT content = ScreenRect(ChatControl(conversation, L"TChatContentControl"));
    int height = Height(content) + Height(ScreenRect(ChatControl(conversation, L"TMeControl")));
    if (withEntry) height += Height(ScreenRect(ChatControl(conversation, L"TChatEntryControl")));
    const RECT placed = ScreenRect(monitor->Handle());
    EXPECT_EQ(placed.left, content.left);
    EXPECT_EQ(placed.top, content.top);
    EXPECT_EQ(placed.right - placed.left, content.right - content.left);
    EXPECT_EQ(Height(placed), height);
  }

  // Only the top-left corner is compared, so this serves as a quick Track predicate; ExpectPlaced
  // checks the size afterwards. It is false while no monitor exists yet.
  bool Placed(HWND conversation) {
    TfrmSkype_Monitor* const monitor = MonitorOf(conversation);
    if (!monitor) return false;
    return ScreenRect(monitor->Handle()).left == ScreenRect(ChatControl(conversation, L"TChatContentControl")).left &&
           ScreenRect(monitor->Handle()).top == ScreenRect(ChatControl(conversation, L"TChatContentControl")).top;
  }

  // Once settled, the ticks neither move nor repaint a monitor whose
  // conversation stays where it is.
  static void ExpectLeftAlone(TfrmSkype_Monitor* monitor) {
    // The first pump lets pending ticks settle; the hooks then watch 600 ms, long enough for
    // several ticks.
    PumpMessages(300);
    const WindowActivity activity(monitor->Handle());
    PumpMessages(600);
    EXPECT_EQ(WindowActivity::moves, 0);
    EXPECT_EQ(WindowActivity::paints, 0);
  }

  // Opens a conversation, starts translation and waits until the
  // conversation's monitor lies over it.
  HWND OpenPlaced(const std::wstring& title) {
    // The conversation exists before the main window starts, so the first ticks already find it.
    const HWND conversation = client.OpenConversation({ConversationKind::Conversation, title});
    CreateMainWindow();
    EXPECT_TRUE(StartTranslation());
    EXPECT_TRUE(Track([&] { return Placed(conversation); }));
    return conversation;
  }

  int MonitorCount() const {
    int count = 0;
    // Counts the occupied slots, not the live windows: a monitor kept for a closed conversation
    // still counts.
    for (int slot = 0; slot < TfrmSkype_Main::MonitorSlots; ++slot) count += frmSkype_Main->Monitor(slot) != nullptr;
    return count;
  }
};

TEST_F(TrackingLoop, LaysAMonitorOverEveryConversationOfTheNewerLayout) {
  const HWND alice = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  const HWND bob = client.OpenConversation({ConversationKind::Docked, L"Bob, Carol"});
  CreateMainWindow();
  // With indexes 1 and 2, the checks below expect send language "zh-TW" and receive language "en".
  ASSERT_TRUE(StartTranslation(1, 2));
  ASSERT_TRUE(Track([&] { return Placed(alice) && Placed(bob); }));

  for (const HWND conversation : {alice, bob}) {
    SCOPED_TRACE(testing::Message() << conversation);
    TfrmSkype_Monitor* const monitor = MonitorOf(conversation);
    // GA_PARENT gives the conversation window itself, so the monitor is attached directly to it.
    EXPECT_EQ(GetAncestor(monitor->Handle(), GA_PARENT), conversation);
    EXPECT_TRUE(GetWindowLongW(monitor->Handle(), GWL_STYLE) & WS_CHILD);
    // The monitor must be found among the conversation's direct children by its class and its
    // caption.
    EXPECT_EQ(FindWindowExW(conversation, nullptr, L"TfrmSkype_Monitor.UnicodeClass", monitor->Caption().c_str()),
              monitor->Handle());
    // The main window's languages and the source-and-translation method.
    EXPECT_EQ(monitor->GetSendLangCode(), "zh-TW");
    EXPECT_EQ(monitor->GetRecvLangCode(), "en");
    EXPECT_EQ(monitor->GetSendMethod(), 1);
    EXPECT_EQ(monitor->pnlInput->Height(), 145);
    ExpectPlaced(conversation, true);
  }
  EXPECT_EQ(MonitorOf(bob)->Caption(), L"Bob, Carol");
  EXPECT_EQ(MonitorCount(), 2);
  PumpMessages(300);  // the picture as the user sees it once painted
  SaveWindowScreenshot(alice, "monitor-over-conversation");

  // Stopping frees every monitor; starting again lays new ones.
  const HWND old = MonitorOf(alice)->Handle();
  Click(frmSkype_Main->btnStop);
  EXPECT_EQ(MonitorCount(), 0);
  EXPECT_FALSE(IsWindow(old));
  ASSERT_TRUE(StartTranslation());
  ASSERT_TRUE(Track([&] { return Placed(alice) && Placed(bob); }));
  EXPECT_EQ(MonitorCount(), 2);
}

TEST_F(TrackingLoop, NamesOlderLayoutConversationsByTheirTitleBeforeTheBracket) {
  client.SetVersion(L"3.8.0.188");
  // Both window classes of the older layout.
  ConversationSetup setup{ConversationKind::MultiChat, L"  Alice Liddell (在线)"};
  setup.PlainClass = true;
  const HWND alice = client.OpenConversation(setup);
  const HWND bob = client.OpenConversation({ConversationKind::MultiChat, L"Bob Smith\t(away) (2)"});
  const HWND untitled = client.OpenConversation({ConversationKind::MultiChat, L"No remark"});
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  ASSERT_TRUE(Track([&] { return Placed(alice) && Placed(bob); }));
  EXPECT_EQ(MonitorOf(alice)->Caption(), L"Alice Liddell");
  EXPECT_EQ(MonitorOf(bob)->Caption(), L"Bob Smith");
  // The older layout's monitor covers only the content and TMeControl heights.
  ExpectPlaced(alice, false);
  ExpectPlaced(bob, false);
  // Gives the untitled conversation time to be attached, if it ever would be, before checking that
  // it is not.
  PumpMessages(300);
  EXPECT_EQ(MonitorOf(untitled), nullptr);
  EXPECT_EQ(MonitorCount(), 2);
}

TEST_F(TrackingLoop, AttachesToAHiddenConversationOnlyOnceItShows) {
  ConversationSetup setup{ConversationKind::Conversation, L"Alice"};
  setup.Visible = false;
  const HWND alice = client.OpenConversation(setup);
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  // Several ticks pass while the conversation is hidden, so the absence of a monitor is not a
  // timing accident.
  PumpMessages(400);
  EXPECT_EQ(MonitorOf(alice), nullptr);
  client.ShowConversation(alice, true);
  ASSERT_TRUE(Track([&] { return Placed(alice); }));
  // Hidden again, the attached monitor stays and still follows the
  // conversation's message area when the window changes size.
  TfrmSkype_Monitor* const monitor = MonitorOf(alice);
  client.ShowConversation(alice, false);
  RECT outer = ScreenRect(alice);
  // The window becomes 60 pixels narrower and 40 taller; the monitor's right edge must follow the
  // content control's new right edge.
  SetWindowPos(alice, nullptr, 0, 0, outer.right - outer.left - 60, outer.bottom - outer.top + 40,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT content = ScreenRect(ChatControl(alice, L"TChatContentControl"));
  ASSERT_TRUE(Track([&] { return ScreenRect(monitor->Handle()).right == content.right; }));
  EXPECT_EQ(MonitorOf(alice), monitor);
  ExpectPlaced(alice, true);
}

TEST_F(TrackingLoop, AStoppedMonitorShrinksToItsStartPanelAndInPlaceIsLeftAlone) {
  const HWND alice = OpenPlaced(L"Alice");
  ASSERT_TRUE(Placed(alice));
  TfrmSkype_Monitor* const monitor = MonitorOf(alice);
  const RECT content = ScreenRect(ChatControl(alice, L"TChatContentControl"));
  ExpectLeftAlone(monitor);

  monitor->btnStopTranslateClick(monitor);
  // A stopped monitor keeps its top-left corner and takes the start panel's width and height.
  ASSERT_TRUE(Track([&] { return ScreenRect(monitor->Handle()).right - ScreenRect(monitor->Handle()).left == monitor->pnlStart->Width(); }));
  const RECT small = ScreenRect(monitor->Handle());
  EXPECT_EQ(small.left, content.left);
  EXPECT_EQ(small.top, content.top);
  EXPECT_EQ(Height(small), monitor->pnlStart->Height());
  ExpectLeftAlone(monitor);

  monitor->btnStartTranslateClick(monitor);
  ASSERT_TRUE(Track([&] { return ScreenRect(monitor->Handle()).right == content.right; }));
  ExpectPlaced(alice, true);
}

TEST_F(TrackingLoop, FollowsARenamedConversationWithTheSameMonitor) {
  const HWND alice = OpenPlaced(L"Alice");
  ASSERT_TRUE(Placed(alice));
  TfrmSkype_Monitor* const monitor = MonitorOf(alice);
  monitor->mniSingleClick(monitor);

  // The same monitor object must take the new title and keep its send method, so no second monitor
  // appears.
  client.RenameConversation(alice, L"Alice, Bob");
  ASSERT_TRUE(Track([&] { return monitor->Caption() == L"Alice, Bob"; }));
  EXPECT_EQ(MonitorOf(alice), monitor);
  EXPECT_EQ(MonitorCount(), 1);
  EXPECT_EQ(monitor->GetSendMethod(), 1);
}

TEST_F(TrackingLoop, ReplacesTheMonitorOfAClosedConversationOfTheSameName) {
  const HWND first = OpenPlaced(L"Alice");
  ASSERT_TRUE(Placed(first));
  client.CloseConversation(first);
  PumpMessages(300);
  // The monitor of a closed conversation stays in its slot; when a conversation of that name
  // returns, it is reused and no second one is added.
  EXPECT_EQ(MonitorCount(), 1);  // kept until a conversation of its name comes back

  const HWND second = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  ASSERT_TRUE(Track([&] { return Placed(second); }));
  EXPECT_EQ(MonitorCount(), 1);
}

TEST_F(TrackingLoop, TwoConversationsOfOneNameEachKeepTheirOwnMonitor) {
  const HWND first = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  const HWND second = client.OpenConversation({ConversationKind::Conversation, L"Alice"});
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  ASSERT_TRUE(Track([&] { return Placed(first) && Placed(second); }));
  TfrmSkype_Monitor* const mine = MonitorOf(first);
  TfrmSkype_Monitor* const theirs = MonitorOf(second);
  ASSERT_NE(mine, theirs);
  // Moving one conversation's window moves neither monitor within its own.
  RECT outer = ScreenRect(second);
  // The window moves 200 left and 30 down; each monitor is a child, so it moves along with its own
  // conversation.
  SetWindowPos(second, nullptr, outer.left - 200, outer.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages(400);
  EXPECT_EQ(GetAncestor(mine->Handle(), GA_PARENT), first);
  EXPECT_EQ(GetAncestor(theirs->Handle(), GA_PARENT), second);
  ExpectPlaced(first, true);
  ExpectPlaced(second, true);
  EXPECT_EQ(MonitorCount(), 2);
}

TEST_F(TrackingLoop, TheMonitorOfAClosedConversationIsNeverMadeAgain) {
  const HWND first = OpenPlaced(L"Alice");
  ASSERT_TRUE(Placed(first));
  TfrmSkype_Monitor* const dead = MonitorOf(first);
  client.CloseConversation(first);
  // Closing the conversation destroys the monitor's window along with it, while the object stays
  // reachable through dead.
  ASSERT_TRUE(Track([&] { return !dead->HandleAllocated(); }));

  // A hidden conversation of the same name gets no monitor, and the one
  // whose window went with its conversation stays without a window.
  ConversationSetup setup{ConversationKind::Conversation, L"Alice"};
  setup.Visible = false;
  client.OpenConversation(setup);
  PumpMessages(400);
  EXPECT_FALSE(dead->HandleAllocated());
  // No monitor window of any conversation exists anywhere in the process.
  EXPECT_EQ(FindProcessWindow(L"TfrmSkype_Monitor.UnicodeClass"), nullptr);
}

TEST_F(TrackingLoop, AFailureOutsideTheLibraryEndsItsTickSilentlyAndTrackingGoesOn) {
  const struct {
    const wchar_t* phase;  // also the conversation's name
    const char* function;
    const void* replacement;
  } cases[] = {
      {L"Attaching", "SetParent", reinterpret_cast<const void*>(&SetParentOutOfMemory)},
      {L"Placing", "GetClassNameA", reinterpret_cast<const void*>(&GetClassNameOutOfMemory)},
  };
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  BoxWatcher boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.phase)));
    ConversationSetup setup{ConversationKind::Conversation, c.phase};
    // Hidden, the conversation is ignored by the ticks until the swap is in place and it is shown.
    setup.Visible = false;
    const HWND conversation = client.OpenConversation(setup);
    {
      TImportSwap swap("user32.dll", c.function, c.replacement);
      ASSERT_TRUE(swap.Installed());
      // The pointer and the target are set before showing the conversation, so the first tick that
      // touches it already fails.
      swapped = &swap;
      failures = 0;
      failingConversation = conversation;
      client.ShowConversation(conversation, true);
      // Each tick fails anew: none is left busy.
      EXPECT_TRUE(Track([] { return failures >= 3; }));
      // Cleared before the swap is destroyed, so no later call throws while the swap is being
      // removed.
      failingConversation = nullptr;
    }
    // With the real function back, the next tick attaches and places the monitor.
    ASSERT_TRUE(Track([&] { return Placed(conversation); }));
    EXPECT_EQ(GetAncestor(MonitorOf(conversation)->Handle(), GA_PARENT), conversation);
  }
  EXPECT_TRUE(boxes.Wait(0).empty());
  // One monitor per phase's conversation, and no message box came from either failure.
  EXPECT_EQ(MonitorCount(), 2);
}

TEST_F(TrackingLoop, VisitsTopLevelConversationsTwiceWithoutAClientMainWindow) {
  client.SetMainWindow(false);
  ConversationSetup setup{ConversationKind::Conversation, L"Alice"};
  setup.PlainClass = true;
  const HWND alice = client.OpenConversation(setup);
  CreateMainWindow();
  ASSERT_TRUE(StartTranslation());
  ASSERT_TRUE(Track([&] { return Placed(alice); }));
  PumpMessages(300);
  EXPECT_EQ(MonitorCount(), 1);
  // Without the client's main window, the one top-level conversation is found twice, giving two
  // entries in FoundTitles, yet only one monitor is made.
  EXPECT_EQ(FoundTitles->Count(), 2);
}

}  // namespace
