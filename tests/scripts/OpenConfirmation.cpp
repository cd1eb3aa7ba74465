// Brings a running Velquin to its confirmation dialog, as a user does:
// Japanese chosen under the send language, the confirmation box ticked,
// translation started, Chinese typed into Bob Smith's monitor and sent
// with Enter. Exits once the dialog shows (0), or says what did not
// happen (1). Used by the script tests on a demo of scripts/run, in its
// Wine session; the labels are those of either interface language.
#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "WindowSearch.h"

namespace {

constexpr int kJapanese = 3;      // its place in the language lists
constexpr DWORD kPatience = 120000;  // a loaded machine's

HWND Labelled(HWND parent, const wchar_t* className, std::initializer_list<const wchar_t*> labels) {
  return ChildWindow(parent, className, [&](HWND window) {
    const std::wstring text = WindowTextOf(window);
    for (const wchar_t* label : labels)
      if (text == label) return true;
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
  if (!WaitFor([&] { return IsWindowVisible(main = FindWindowW(L"TfrmSkype_Main.UnicodeClass", nullptr)); }, kPatience))
    return Fail("Velquin's main window did not show");

  // The send language's box lies above the receive language's.
  RECT upper{};
  HWND sendBox = nullptr;
  ChildWindow(main, L"TUcComboBox.UnicodeClass", [&](HWND box) {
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
  if (!WaitFor(
          [&] {
            const HWND bob = FindWindowW(L"TConversationForm.UnicodeClass", L"Bob Smith");
            return bob && (monitor = FindWindowExW(bob, nullptr, L"TfrmSkype_Monitor.UnicodeClass", L"Bob Smith"));
          },
          kPatience))
    return Fail("no monitor window over Bob Smith's conversation");
  const HWND input = ChildWindow(monitor, L"TUcRichEdit.UnicodeClass",
                                 [](HWND edit) { return (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) == 0; });
  if (!input) return Fail("no input box in the monitor");
  for (const wchar_t c : std::wstring(L"你好")) PostMessageW(input, WM_CHAR, c, 1);
  PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(input, WM_KEYUP, VK_RETURN, 0xC01C0001);

  if (!WaitFor([] { return IsWindowVisible(FindWindowW(L"TfrmConfirm.UnicodeClass", nullptr)) != 0; }, kPatience))
    return Fail("the confirmation dialog did not show");
  return 0;
}
