// Theme services: drawing of themed push buttons and group boxes through
// uxtheme, which is loaded on first use.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "Graphics.h"

enum class TThemedElement { teButton };

// The states the library's controls draw.
enum class TThemedButton {
  tbPushButtonNormal,
  tbPushButtonHot,
  tbPushButtonPressed,
  tbPushButtonDisabled,
  tbPushButtonDefaulted,
  tbGroupBoxNormal,
  tbGroupBoxDisabled,
};

struct TThemedElementDetails {
  TThemedElement Element = TThemedElement::teButton;
  int Part = 0;
  int State = 0;
};

class TThemeServices {
 public:
  TThemeServices();
  ~TThemeServices();
  TThemeServices(const TThemeServices&) = delete;
  TThemeServices& operator=(const TThemeServices&) = delete;

  // uxtheme is there, a theme is active and themes are not switched off.
  bool ThemesEnabled();
  // Switches themed drawing off (true) or back to the system's choice.
  void SetThemesSwitchedOff(bool off);
  // Drops the open theme data (after WM_THEMECHANGED).
  void UpdateThemes();

  TThemedElementDetails GetElementDetails(TThemedButton detail) const;
  bool HasTransparentParts(const TThemedElementDetails& details);
  void DrawElement(HDC dc, const TThemedElementDetails& details, const TRect& r, const TRect* clip = nullptr);
  // Paints the parent's background under a control's window.
  void DrawParentBackground(HWND window, HDC target, const TThemedElementDetails* details, bool onlyIfTransparent,
                            const TRect* bounds = nullptr);
  TRect ContentRect(HDC dc, const TThemedElementDetails& details, const TRect& bounds);
  void DrawText(HDC dc, const TThemedElementDetails& details, const WideString& text, const TRect& r, DWORD flags,
                DWORD flags2 = 0);
  void DrawIcon(HDC dc, const TThemedElementDetails& details, const TRect& r, HIMAGELIST images, int index);

 private:
  struct TApi;
  HANDLE Theme(TThemedElement element);
  std::unique_ptr<TApi> api_;
  HANDLE buttonTheme_ = nullptr;
  bool switchedOff_ = false;
};

// The process's theme services, made on first use.
TThemeServices* ThemeServices();
void FinalizeThemes();
