// Brings a running Velquin to its confirmation dialog, as a user does:
// Japanese chosen under the send language, the confirmation box ticked,
// translation started, Chinese typed into Bob Smith's monitor and sent
// with Enter. Exits once the dialog shows (0), or says what did not
// happen (1). Used by the script tests on a demo of scripts/run, in its
// Wine session; the labels are those of either interface language.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace {

constexpr int kJapanese = 3;  // its place in the language lists

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Whether the condition holds within two minutes (a loaded machine).
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

struct Search {
  const wchar_t* className;
  const std::function<bool(HWND)>* accept;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  if (std::wstring(name) != search.className || !(*search.accept)(window)) return TRUE;
  search.found = window;
  return FALSE;
}

// The first descendant of the class that the test accepts.
HWND Child(HWND parent, const wchar_t* className, const std::function<bool(HWND)>& accept) {
  Search search{className, &accept, nullptr};
  EnumChildWindows(parent, Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Labelled(HWND parent, const wchar_t* className, std::initializer_list<const wchar_t*> labels) {
  return Child(parent, className, [&](HWND window) {
    for (const wchar_t* label : labels)
      if (TextOf(window) == label) return true;
    return false;
  });
}

int Fail(const char* what) {
  std::fprintf(stderr, "open-confirmation: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  HWND main = nullptr;
  if (!WaitFor([&] { return IsWindowVisible(main = FindWindowW(L"TfrmSkype_Main.UnicodeClass", nullptr)); }))
    return Fail("Velquin's main window did not show");

  // The send language's box lies above the receive language's.
  RECT upper{};
  HWND sendBox = nullptr;
  Child(main, L"TUcComboBox.UnicodeClass", [&](HWND box) {
    RECT r{};
    GetWindowRect(box, &r);
    if (!sendBox || r.top < upper.top) {
      sendBox = box;
      upper = r;
    }
    return false;
  });
  if (!sendBox || SendMessageW(sendBox, CB_SETCURSEL, kJapanese, 0) != kJapanese)
    return Fail("no send language to choose");

  const HWND confirm = Labelled(main, L"TUcCheckBox.UnicodeClass",
                                {L"需要确认翻译的内容后再发送", L"Confirm the translation before sending"});
  if (!confirm) return Fail("no confirmation box");
  if (SendMessageW(confirm, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(confirm, BM_CLICK, 0, 0);
  if (SendMessageW(confirm, BM_GETCHECK, 0, 0) != BST_CHECKED) return Fail("the confirmation box stays unticked");

  const HWND start = Labelled(main, L"TUcBitBtn.UnicodeClass", {L"启动翻译", L"Start"});
  if (!start) return Fail("no start button");
  PostMessageW(start, BM_CLICK, 0, 0);

  HWND monitor = nullptr;
  if (!WaitFor([&] {
        const HWND bob = FindWindowW(L"TConversationForm.UnicodeClass", L"Bob Smith");
        return bob && (monitor = FindWindowExW(bob, nullptr, L"TfrmSkype_Monitor.UnicodeClass", L"Bob Smith"));
      }))
    return Fail("no monitor window over Bob Smith's conversation");
  const HWND input = Child(monitor, L"TUcRichEdit.UnicodeClass",
                           [](HWND edit) { return (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) == 0; });
  if (!input) return Fail("no input box in the monitor");
  for (const wchar_t c : std::wstring(L"你好")) PostMessageW(input, WM_CHAR, c, 1);
  PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(input, WM_KEYUP, VK_RETURN, 0xC01C0001);

  if (!WaitFor([] { return IsWindowVisible(FindWindowW(L"TfrmConfirm.UnicodeClass", nullptr)); }))
    return Fail("the confirmation dialog did not show");
  return 0;
}
