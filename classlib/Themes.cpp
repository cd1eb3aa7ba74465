/*
 * Wraps uxtheme drawing behind one process-wide TThemeServices object. TApi loads uxtheme.dll when
 * constructed and binds each entry point. If any entry point is missing, the library is freed and
 * module stays null, which ThemesEnabled treats as no themes. The BUTTON theme handle is opened
 * lazily by Theme and kept until UpdateThemes or the destructor closes it. The drawing methods
 * check ThemesEnabled first; when it is false they draw nothing, and ContentRect returns the
 * bounds unchanged. ThemeServices makes the instance on first call, and FinalizeThemes destroys
 * it.
 */
#include "Themes.h"

namespace {

// Parts and states of the system's BUTTON theme class.
constexpr int BP_PUSHBUTTON = 1, BP_GROUPBOX = 4;
constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5;
constexpr int GBS_NORMAL = 1, GBS_DISABLED = 2;

std::unique_ptr<TThemeServices>& Services() {
  static std::unique_ptr<TThemeServices> services;
  return services;
}

}  // namespace

// The uxtheme entry points, bound when the library is there.
struct TThemeServices::TApi {
  HMODULE module = nullptr;
  HANDLE(WINAPI* OpenThemeData)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* CloseThemeData)(HANDLE) = nullptr;
  HRESULT(WINAPI* DrawThemeBackground)(HANDLE, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* DrawThemeParentBackground)(HWND, HDC, const RECT*) = nullptr;
  HRESULT(WINAPI* GetThemeBackgroundContentRect)(HANDLE, HDC, int, int, const RECT*, RECT*) = nullptr;
  HRESULT(WINAPI* DrawThemeText)(HANDLE, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*) = nullptr;
  HRESULT(WINAPI* DrawThemeIcon)(HANDLE, HDC, int, int, const RECT*, HIMAGELIST, int) = nullptr;
  BOOL(WINAPI* IsThemeBackgroundPartiallyTransparent)(HANDLE, int, int) = nullptr;
  BOOL(WINAPI* IsThemeActive)() = nullptr;

  TApi() {
    module = LoadLibraryW(L"uxtheme.dll");
    if (!module) return;
    // Casts GetProcAddress's result to the exact pointer type of the field it fills.
    auto bind = [this](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(GetProcAddress(module, name));
      return fn != nullptr;
    };
    // The && chain stops at the first name that cannot be bound.
    bool all = bind(OpenThemeData, "OpenThemeData") && bind(CloseThemeData, "CloseThemeData") &&
               bind(DrawThemeBackground, "DrawThemeBackground") &&
               bind(DrawThemeParentBackground, "DrawThemeParentBackground") &&
               bind(GetThemeBackgroundContentRect, "GetThemeBackgroundContentRect") &&
               bind(DrawThemeText, "DrawThemeText") && bind(DrawThemeIcon, "DrawThemeIcon") &&
               bind(IsThemeBackgroundPartiallyTransparent, "IsThemeBackgroundPartiallyTransparent") &&
               bind(IsThemeActive, "IsThemeActive");
    // A partial set of entry points is not used: the module is released, and the null module
    // switches all themed drawing off.
    if (!all) {
      FreeLibrary(module);
      module = nullptr;
    }
  }
  ~TApi() {
    if (module) FreeLibrary(module);
  }
  TApi(const TApi&) = delete;
  TApi& operator=(const TApi&) = delete;
};

TThemeServices::TThemeServices() : api_(std::make_unique<TApi>()) {}

// Closes the theme data in the destructor body, while api_ and its function pointers still exist;
// members are destroyed only afterwards.
TThemeServices::~TThemeServices() { UpdateThemes(); }

// The module is checked before IsThemeActive is called, because that pointer is null when the
// library did not load.
bool TThemeServices::ThemesEnabled() { return !switchedOff_ && api_->module && api_->IsThemeActive(); }

void TThemeServices::SetThemesSwitchedOff(bool off) { switchedOff_ = off; }

void TThemeServices::UpdateThemes() {
  if (buttonTheme_) api_->CloseThemeData(buttonTheme_);
  buttonTheme_ = nullptr;
}

HANDLE TThemeServices::Theme(TThemedElement) {
  // A null window opens data not tied to any window. If the open fails the handle stays null, and
  // the next call tries again.
  if (!buttonTheme_) buttonTheme_ = api_->OpenThemeData(nullptr, L"BUTTON");
  return buttonTheme_;
}

TThemedElementDetails TThemeServices::GetElementDetails(TThemedButton detail) const {
  using B = TThemedButton;
  // Maps each drawn state to the BUTTON class's part and state numbers; a value outside the listed
  // cases gives part 0 and state 0.
  switch (detail) {
    case B::tbPushButtonNormal: return {TThemedElement::teButton, BP_PUSHBUTTON, PBS_NORMAL};
    case B::tbPushButtonHot: return {TThemedElement::teButton, BP_PUSHBUTTON, PBS_HOT};
    case B::tbPushButtonPressed: return {TThemedElement::teButton, BP_PUSHBUTTON, PBS_PRESSED};
    case B::tbPushButtonDisabled: return {TThemedElement::teButton, BP_PUSHBUTTON, PBS_DISABLED};
    case B::tbPushButtonDefaulted: return {TThemedElement::teButton, BP_PUSHBUTTON, PBS_DEFAULTED};
    case B::tbGroupBoxNormal: return {TThemedElement::teButton, BP_GROUPBOX, GBS_NORMAL};
    case B::tbGroupBoxDisabled: return {TThemedElement::teButton, BP_GROUPBOX, GBS_DISABLED};
  }
  return {};
}

bool TThemeServices::HasTransparentParts(const TThemedElementDetails& d) {
  HANDLE theme = ThemesEnabled() ? Theme(d.Element) : nullptr;
  return theme && api_->IsThemeBackgroundPartiallyTransparent(theme, d.Part, d.State);
}

void TThemeServices::DrawElement(HDC dc, const TThemedElementDetails& d, const TRect& r, const TRect* clip) {
  if (HANDLE theme = ThemesEnabled() ? Theme(d.Element) : nullptr)
    api_->DrawThemeBackground(theme, dc, d.Part, d.State, &r, clip);
}

void TThemeServices::DrawParentBackground(HWND window, HDC target, const TThemedElementDetails* d,
                                          bool onlyIfTransparent, const TRect* bounds) {
  if (!ThemesEnabled()) return;
  // When onlyIfTransparent is set and no details are given, nothing is painted.
  if (onlyIfTransparent && (!d || !HasTransparentParts(*d))) return;
  api_->DrawThemeParentBackground(window, target, bounds);
}

TRect TThemeServices::ContentRect(HDC dc, const TThemedElementDetails& d, const TRect& bounds) {
  TRect r = bounds;
  // When themes are off, the content rectangle is the bounds themselves.
  if (HANDLE theme = ThemesEnabled() ? Theme(d.Element) : nullptr)
    api_->GetThemeBackgroundContentRect(theme, dc, d.Part, d.State, &bounds, &r);
  return r;
}

void TThemeServices::DrawText(HDC dc, const TThemedElementDetails& d, const WideString& text, const TRect& r,
                              DWORD flags, DWORD flags2) {
  if (HANDLE theme = ThemesEnabled() ? Theme(d.Element) : nullptr)
    api_->DrawThemeText(theme, dc, d.Part, d.State, text.c_str(), static_cast<int>(text.size()), flags, flags2, &r);
}

void TThemeServices::DrawIcon(HDC dc, const TThemedElementDetails& d, const TRect& r, HIMAGELIST images, int index) {
  if (HANDLE theme = ThemesEnabled() ? Theme(d.Element) : nullptr)
    api_->DrawThemeIcon(theme, dc, d.Part, d.State, &r, images, index);
}

TThemeServices* ThemeServices() {
  // After FinalizeThemes, the next call makes a fresh instance.
  if (!Services()) Services() = std::make_unique<TThemeServices>();
  return Services().get();
}

void FinalizeThemes() { Services().reset(); }
