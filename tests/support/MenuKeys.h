// Popup menus that a thread tracks, found and driven with keys from a
// thread of their own.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

// The visible popup menu window of the thread, or null.
HWND FindThreadMenu(DWORD threadId);

// Drives the popup menu that this thread is about to track: a thread of
// its own waits for the menu window, lets Look see it, then posts the keys
// (the last one must close the menu).
class TMenuKeys {
 public:
  explicit TMenuKeys(std::vector<WPARAM> keys, std::function<void(HWND)> look = {});
  ~TMenuKeys();
  TMenuKeys(const TMenuKeys&) = delete;
  TMenuKeys& operator=(const TMenuKeys&) = delete;

 private:
  void Run(const std::vector<WPARAM>& keys, const std::function<void(HWND)>& look) const;
  DWORD owner_;
  std::thread worker_;
};
