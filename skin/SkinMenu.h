// The skinned menu bar of a window: the window's own menu bar is taken
// off and its top-level items are painted in the band below the caption;
// clicking an item (or its accelerator, F10 or Alt) opens the item's
// submenu, and while it is open the arrow keys and the mouse move to the
// neighbouring items as on a system menu bar.
#pragma once

#include <memory>
#include <vector>

#include "SkinForm.h"

// One top-level item of the bar.
class TMenuBtn : public TNCObject {
 public:
  TMenuBtn(TSkinForm& owner, TSkinMenu& bar) : TNCObject(owner), Bar(bar) {}
  void Paint() override;

  TSkinMenu& Bar;
  TMenuItem* MenuItem = nullptr;
  int Index = 0;
  WideString Caption;
  HMENU SubMenu = nullptr;
  UINT Command = 0;
};

class TSkinMenu : public TComponent {
  DECLARE_CLASS(TSkinMenu, TComponent)
 public:
  void Create(TComponent* owner) override;  // owner: the window skinner
  void Destroy() override;

  void Setup(TSkinForm* skinner, TSkinData* skinData) {
    owner_ = skinner;
    skinData_ = skinData;
  }
  // The buttons from the window's menu (items looked up in the form's menu).
  void BuildFromMenu();
  // The buttons from the form menu's items (older systems).
  void BuildFromItems();
  // After WM_MDISETMENU: built again and laid out.
  void Rebuild();
  void Build();  // by the system's version
  void Paint(HDC dc, const TRect& bar);
  void Layout();
  TMenuBtn* ButtonAt(TPoint p) const;
  // A WM_MENUSELECT while a popup of the bar is tracked.
  static void MenuSelected(WPARAM w, LPARAM l);

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TMenuBtn* Button(int index) const { return buttons_.at(index).get(); }
  HMENU MenuHandle() const { return menuHandle_; }
  void SetMenuHandle(HMENU menu) { menuHandle_ = menu; }
  TMenu* Menu() const { return menu_; }
  void SetMenu(TMenu* menu) { menu_ = menu; }
  const TRect& BarRect() const { return bar_; }
  TBitmap* BarBitmap() const { return barBitmap_.get(); }
  bool RightToLeft() const;

 private:
  void FreeButtons();
  // The window's menu handle and the form's menu; false when there is none.
  bool TakeMenu();
  std::unique_ptr<TMenuBtn> ReadButton(int index, AnsiString& text);
  int StartMargin(int barWidth) const;
  int ButtonWidth(HDC dc, const TMenuBtn& button) const;
  void PlaceButtons(HDC dc, int rightLimit);

  std::vector<std::unique_ptr<TMenuBtn>> buttons_;
  TMenu* menu_ = nullptr;
  TRect bar_{};
  TSkinData* skinData_ = nullptr;
  TSkinForm* owner_ = nullptr;
  TOwn<TBitmap> barBitmap_;
  HMENU menuHandle_ = nullptr;
};
