// The outgoing path with the synchronous test engine, per message, as two
// figures each beside its floor measured in the same run, message by
// message:
// - typing: the message's characters into the monitor's input box, each
//   handled and painted; the floor, the same characters into a bare rich
//   edit of the same size and font.
// - Enter to stored: from the Enter key until the record is stored and the
//   message shown (the handler shows it right after storing); the floor,
//   one round trip to the chat client with the message, one append to a
//   file and one append with colour to a bare rich edit that shows as many
//   lines as the display, painted.
// And whether Enter to stored grows with the size of the day file the
// record is appended to (the floor: an empty day file) or with the
// messages already shown (the floor: the first ones), beside how much its
// floor grows with them.
//
// bench_outgoing [--tiny] [--runs N]
#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ChatChannel.h"
#include "HistoryWriter.h"
#include "MonitorDriver.h"
#include "TestEnvironment.h"

namespace {

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// A message of 37 characters.
std::wstring Message(int number) {
  wchar_t text[40];
  swprintf(text, 40, L"Shall we meet at the station at %04d?", number % 10000);
  return text;
}

// Types Text into Edit one character at a time, each handled (through
// Pump) before the next; the seconds taken.
template <class Pump> double TypeInto(HWND edit, const std::wstring& text, Pump&& pump) {
  const double start = Seconds();
  int length = 0;
  for (const wchar_t c : text) {
    PostMessageW(edit, WM_CHAR, c, 1);
    ++length;
    do pump();
    while (GetWindowTextLengthW(edit) < length);
  }
  return Seconds() - start;
}

// The floors: bare windows and a channel of this thread, nothing of the
// class library, the skin or the program.
class Floor {
 public:
  // Bare twins of the monitor's input box and display; the record file.
  Floor(TfrmSkype_Monitor* monitor, std::wstring file)
      : input_(BareRichEdit(monitor->edtInput, 0, 0)),
        display_(BareRichEdit(monitor->edtReceive, ES_READONLY, monitor->edtInput->Height() + 10)),
        file_(std::move(file)) {
    // The display keeps no undo, as the monitor's does not.
    SendMessageW(display_, EM_SETUNDOLIMIT, 0, 0);
  }
  ~Floor() {
    DestroyWindow(input_);
    DestroyWindow(display_);
    DeleteFileW(file_.c_str());
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  double Type(const std::wstring& text) {
    SetWindowTextW(input_, L"");
    Pump();
    return TypeInto(input_, text, [this] { Pump(); });
  }

  // Sends, stores and shows one message as the monitor does after Enter,
  // each at its fastest: the display drawn once the line is in, coloured
  // and scrolled to.
  double Store(const std::wstring& text) {
    const std::wstring message = text + L"\t\r{ [en] " + text + L" }";
    const std::wstring line = L"10:00:00 I say:\r" + message;
    Pump();
    const double start = Seconds();
    channel_.Request({L"send", L"alice", message});
    const std::wstring record = L"\xFEFF" L"2024-01-01 " + line + L"\r\n";
    const HANDLE file = CreateFileW(file_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    SendMessageW(display_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(display_, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
    CHARRANGE added{};
    SendMessageW(display_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&added));
    SendMessageW(display_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>((line + L"\r").c_str()));
    added.cpMax = -1;
    SendMessageW(display_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&added));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = RGB(0, 0, 255);
    SendMessageW(display_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(display_, EM_SCROLLCARET, 0, 0);
    SendMessageW(display_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(display_, nullptr, FALSE);
    Pump();
    return Seconds() - start;
  }

 private:
  // A visible rich edit of the control's size and font, apart from the
  // monitor and above every other window, so that all of it is drawn.
  static HWND BareRichEdit(TWinControl* like, DWORD style, int top) {
    const HWND window = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"RichEdit20W", L"",
        WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | style, 0, top, like->Width(),
        like->Height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(window, EM_EXLIMITTEXT, 0, 0x7FFFFFF0);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(like->Font()->Handle()), 0);
    return window;
  }

  // The messages of the floor's own windows, their painting included.
  void Pump() const {
    MSG msg;
    for (const HWND window : {input_, display_, channel_.Window()})
      while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  }

  HWND input_, display_;
  ChatChannel channel_;
  std::wstring file_;
};

class OutgoingPath : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // The engine answers inside the call: no engine delay in the figures.
    SetEngineMode("sync translate");
  }

  // What came due while the floor ran, when the program's messages wait
  // (the tracking loop's and the skin's timers among them), handled before
  // the clock starts, as they are before a user's key in a running program.
  static void Idle() { Application->ProcessMessages(); }

  // Types the message into the monitor, each character handled before the
  // next; the seconds taken.
  static double Type(TfrmSkype_Monitor* monitor, const std::wstring& text) {
    Idle();
    return TypeInto(monitor->edtInput->Handle(), text, [] { Application->ProcessMessages(); });
  }

  // Presses Enter and returns the seconds until the record is stored in
  // Day and the messages handled, or a negative number when it is not.
  static double Enter(TfrmSkype_Monitor* monitor, const std::wstring& day) {
    const HWND edit = monitor->edtInput->Handle();
    const long long before = FileSize(day);
    Idle();
    const double start = Seconds();
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
    do {
      Application->ProcessMessages();
      if (Seconds() - start > 10) return -1;
    } while (FileSize(day) == before);
    return Seconds() - start;
  }
};

// One conversation, its day file swapped before every message between a
// large one and one that starts empty, so that both see the same load.
TEST_F(OutgoingPath, PerMessage) {
  const BenchOptions options = ParseBenchOptions();
  const int count = options.tiny ? 6 : 2000;
  const std::size_t size = options.tiny ? 1 << 20 : 20 << 20;

  // The large file: records as the writer appends them, repeated.
  const std::wstring day = HistoryFile(L"alice");
  AppendHistoryRecord(ProgramFolder(), L"alice", L"10:00:00 earlier\r{ message }", Now());
  const std::string one = ReadFileBytes(day);
  std::string big;
  while (big.size() < size) big += one;
  const std::wstring large = day + L".large", empty = day + L".empty";
  WriteFileBytes(large, big);
  DeleteFileW(day.c_str());
  auto use = [&](const std::wstring& aside, const std::wstring& other) {
    if (GetFileAttributesW(day.c_str()) != INVALID_FILE_ATTRIBUTES) MoveFileExW(day.c_str(), other.c_str(), 0);
    MoveFileExW(aside.c_str(), day.c_str(), 0);
  };

  TfrmSkype_Monitor* const monitor = OpenMonitor(L"Alice");
  ASSERT_NE(monitor, nullptr);
  std::vector<double> typing, typingFloor, stored, storedFloor;
  {
    Floor floor(monitor, day + L".floor");
    for (int i = 0; i < count; ++i) {
      use(i % 2 == 0 ? large : empty, i % 2 == 0 ? empty : large);
      const std::wstring text = Message(i);
      typing.push_back(Type(monitor, text));
      typingFloor.push_back(floor.Type(text));
      const double seconds = Enter(monitor, day);
      ASSERT_GE(seconds, 0) << "message " << i << " was not stored";
      stored.push_back(seconds);
      storedFloor.push_back(floor.Store(text));
    }
  }
  CloseAll();
  DeleteFileW(large.c_str());
  DeleteFileW(empty.c_str());

  ReportFigure("outgoing message typing, 37 characters (floor: a bare rich edit)", Median(typing) * 1000,
               Median(typingFloor) * 1000, "ms");
  ReportFigure("outgoing message Enter to stored (floor: round trip, coloured append, file append)",
               Median(stored) * 1000, Median(storedFloor) * 1000, "ms");

  std::vector<double> toLarge, toEmpty;
  for (std::size_t i = 0; i < stored.size(); ++i) (i % 2 == 0 ? toLarge : toEmpty).push_back(stored[i]);
  const std::string mb = std::to_string(size >> 20) + " MB";
  ReportFigure("outgoing message Enter to stored, day file of " + mb + " (floor: an empty one)",
               Median(toLarge) * 1000, Median(toEmpty) * 1000, "ms");
  // The last tenth of the messages beside the first; the same for the
  // floor, whose rich edit holds as many lines: the growth that is the
  // platform's, measured over the same minutes of the machine's load.
  const auto tenth = std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(stored.size() / 10));
  auto reportGrowth = [&](const std::string& name, const std::vector<double>& times) {
    ReportFigure(name + ", last tenth of " + std::to_string(count) + " (floor: first tenth)",
                 Median({times.end() - tenth, times.end()}) * 1000, Median({times.begin(), times.begin() + tenth}) * 1000,
                 "ms");
  };
  reportGrowth("outgoing message Enter to stored", stored);
  reportGrowth("outgoing message Enter to stored's floor", storedFloor);
}

}  // namespace
