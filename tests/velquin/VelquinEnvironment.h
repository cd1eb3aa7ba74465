// Velquin's units for the whole test executable, and a fixture that runs
// the main window in this process beside the chat client simulator, with
// the test engine and the program folder this executable runs in (a fresh
// copy of the build's program files, see scripts/wine-test) as Velquin's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChatClientSimulator.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

// The program directory, with its backslash: this executable's own folder.
std::wstring ProgramFolder();

// Watches for the message boxes of this process from a thread of its own
// and answers each with its first button, recording what it showed.
class BoxWatcher {
 public:
  struct Box {
    std::wstring Caption;
    std::wstring Text;
    HWND Owner;
  };
  BoxWatcher();
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  // Waits up to Ms for a box and returns the boxes answered so far.
  std::vector<Box> Wait(DWORD ms = 5000);

 private:
  void Run();
  std::thread thread_;
  std::vector<Box> boxes_;
  CRITICAL_SECTION lock_;
  std::atomic<bool> stop_ = false;
};

// Keeps a program-directory file as it was: saved now, put back (or
// removed when there was none) at the end of the test.
class ProgramFileGuard {
 public:
  explicit ProgramFileGuard(const std::wstring& name);
  ~ProgramFileGuard();
  ProgramFileGuard(const ProgramFileGuard&) = delete;
  ProgramFileGuard& operator=(const ProgramFileGuard&) = delete;
  // Replaces the file's content.
  void Write(const std::string& bytes) const;

 private:
  std::wstring path_;
  bool existed_;
  std::string saved_;
};

// UTF-16LE with its byte-order mark, as the message and language files are.
std::string Utf16File(const std::wstring& text);

class VelquinTest : public testing::Test {
 protected:
  // Clears what Velquin leaves in the program directory (configuration,
  // history) and sets the engine to answer soon from a thread of its own.
  void SetUp() override;
  void TearDown() override;

  // Makes the main window as the program block does (it runs its create
  // handler) and shows it.
  void CreateMainWindow();
  void FreeMainWindow();
  // Chooses the languages, presses the start button and waits until the
  // tracking loop runs; false when it does not start.
  bool StartTranslation(int sendIndex = 0, int recvIndex = 2);
  // Lets the tracking loop run until Pred holds.
  template <class P> bool Track(P pred, DWORD ms = 5000) { return PumpUntil(pred, ms); }
  // The monitor window lying in Conversation, or null.
  TfrmSkype_Monitor* MonitorOf(HWND conversation) const;

  // The engine's mode (see the engine stand-in's control channel).
  static void SetEngineMode(const char* mode);

  // Clicks a button of the main window as the user does.
  static void Click(TWinControl* button);

  ChatClientSimulator simulator;
  ChatClientControl& client = simulator.Control();
};
