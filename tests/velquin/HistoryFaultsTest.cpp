// A running Velquin whose history cannot be written while save history is
// on (the program directory refuses the writes, or memory runs out): each
// record that cannot be stored is reported, the conversation goes on, and
// the next record after the fault is stored again.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <new>

#include "ImportSwap.h"
#include "MonitorDriver.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

class HistoryFaults : public MonitorTest {};

// Opening a file in the history runs out of memory: a failure that is not
// the class library's own.
TImportSwap* createFile = nullptr;
HANDLE WINAPI CreateFileOutOfMemory(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                    DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (std::wcsstr(name, L"\\History\\")) throw std::bad_alloc();
  return createFile->Original<decltype(&CreateFileW)>()(name, access, share, security, disposition, flags,
                                                        templateFile);
}

TEST_F(HistoryFaults, ARecordThatCannotBeWrittenIsReportedAndTheConversationGoesOn) {
  const std::wstring history = ProgramFolder() + L"History";
  const std::wstring partner = history + L"\\alice";
  const std::wstring day = HistoryFile(L"alice");
  HANDLE held = INVALID_HANDLE_VALUE;
  std::unique_ptr<TImportSwap> swap;
  const struct {
    const char* fault;
    std::function<void()> make;   // the fault, in place of the folder or file
    std::function<void()> clear;  // back to a writable program directory
    std::wstring error;           // the text the box begins with
  } cases[] = {
      {"the history folder is a file", [&] { WriteFileBytes(history, "x"); }, [&] { DeleteFileW(history.c_str()); },
       L"Unable to create directory"},
      {"the partner's folder is a file",
       [&] {
         RemoveDirectoryW(partner.c_str());
         WriteFileBytes(partner, "x");
       },
       [&] { DeleteFileW(partner.c_str()); }, L"Unable to create directory"},
      {"the day file is a folder",
       [&] {
         CreateDirectoryW(history.c_str(), nullptr);
         CreateDirectoryW(partner.c_str(), nullptr);
         CreateDirectoryW(day.c_str(), nullptr);
       },
       [&] { RemoveDirectoryW(day.c_str()); }, L"Cannot create file \"" + day + L"\". "},
      {"the day file is held by a program that lets no one write",
       [&] {
         CreateDirectoryW(history.c_str(), nullptr);
         CreateDirectoryW(partner.c_str(), nullptr);
         WriteFileBytes(day, "");
         held = CreateFileW(day.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
       },
       [&] {
         CloseHandle(held);
         DeleteFileW(day.c_str());
       },
       L"Cannot open file \"" + day + L"\". "},
      {"memory runs out",
       [&] {
         swap = std::make_unique<TImportSwap>("kernel32.dll", "CreateFileW",
                                              reinterpret_cast<const void*>(&CreateFileOutOfMemory));
         createFile = swap.get();
         EXPECT_TRUE(swap->Installed());
       },
       [&] { swap.reset(); }, L"std::bad_alloc"},
  };
  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(frmSkype_Main->chkSaveHistory->Checked());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    c.make();
    monitor->mniCleanClick(monitor);
    const std::size_t before = client.Sent().size();
    std::vector<BoxWatcher::Box> shown;
    {
      // Sent and received, translated and failed: four records, four boxes.
      BoxWatcher boxes;
      for (const char* mode : {"async=10 translate", "async=10 fail"}) {
        SetEngineMode(mode);
        Type(monitor, L"Out");
        PressEnter(monitor);
        client.FireMessageStatus(L"#alice", L"In", 2);
        PumpUntil([] { return EngineCalls() == 2; }, 5000);
        WaitForAnswers();
      }
      PumpUntil([&] { return boxes.Wait(0).size() == 4; }, 5000);
      shown = boxes.Wait(0);
    }
    EXPECT_EQ(shown.size(), 4u);
    for (const BoxWatcher::Box& box : shown) {
      EXPECT_EQ(box.Text.rfind(c.error, 0), 0u) << testing::PrintToString(box.Text);
      if (c.error.back() == L' ') {
        EXPECT_GT(box.Text.size(), c.error.size());  // with the system's reason
      }
    }
    // Sent and shown as if it had been stored.
    const std::wstring failed = Hint(L"TANSLATE_TIMEOUT");
    EXPECT_EQ(SentSince(before), (std::vector<SentMessage>{{true, L"#alice", L"Out\t\r{ [en] Out }"},
                                                           {false, L"alice", L"Out\r" + failed}}));
    EXPECT_EQ(ColorOf(monitor, L"Out\t\r{ [en] Out }"), kBlue);
    EXPECT_EQ(ColorOf(monitor, L"Out\r" + failed), kBlue);
    EXPECT_EQ(ColorOf(monitor, L"In\r{ [zh-CN] In }"), kGreen);
    EXPECT_EQ(ColorOf(monitor, L"In\r" + failed), kGreen);

    // Writable again: the next record is stored, alone.
    c.clear();
    SetEngineMode("async=10 translate");
    Type(monitor, L"Stored");
    PressEnter(monitor);
    const std::wstring stored = ReadUtf16(day);
    EXPECT_EQ(stored.rfind(L"\xFEFF" + Today() + L" ", 0), 0u) << testing::PrintToString(stored);
    EXPECT_EQ(stored.find(L"Out"), std::wstring::npos);
    EXPECT_NE(stored.find(L"Stored\t\r{ [en] Stored }\r\n"), std::wstring::npos);
    DeleteFileW(day.c_str());
  }
}

}  // namespace
