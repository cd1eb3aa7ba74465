// The media-player skinner: it paints nothing itself but lays a panel
// over the player (same parent, same bounds, same visibility) that draws
// the visible buttons from the skin's "Buttons" strip with the program's
// button pictures and hands the clicks on to the player.
#pragma once

#include <array>

#include "ExtCtrls.h"
#include "MPlayer.h"
#include "SkinControl.h"

class TSkinMP;

class TWMediaPlayer : public TCustomPanel {
  DECLARE_CLASS(TWMediaPlayer, TCustomPanel)
 public:
  // Loads the pictures of every button: enabled, disabled, coloured.
  void Create(TComponent* owner) override;
  void Dispatch(TMessage& m) override;

  // Lies over the skinner's player from now on.
  void LayOver(TSkinMP* skinner, TWinControl* player);
  // The button whose cell holds X (both cell ends included), or
  // kMPButtonCount for none; the cells as painted last.
  int ButtonAt(int x) const;

  TWinControl* Player() const { return player_; }
  int VisibleCount() const { return visibleCount_; }
  int ButtonWidth() const { return buttonWidth_; }
  bool Pressed() const { return pressed_; }
  int PressedButton() const { return pressedButton_; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;

 private:
  // Which buttons the player shows, enables and colours, from the text
  // of its published button sets, and the cell width.
  void ReadButtons();
  void ButtonDown(TMessage& m);
  void ButtonUp(TMessage& m);
  // The press ends without a click.
  void LetGo();

  struct TButtonLook {
    bool visible = false;
    bool enabled = false;
    bool coloured = false;
    std::array<TOwn<TBitmap>, 3> glyphs;  // enabled, disabled, coloured
  };
  std::array<TButtonLook, kMPButtonCount> buttons_;
  int visibleCount_ = 0;
  TSkinData* skinData_ = nullptr;
  bool pressed_ = false;
  int pressedButton_ = kMPButtonCount;
  int buttonWidth_ = 0;
  TWinControl* player_ = nullptr;
};

class TSkinMP : public TSkinControl {
  DECLARE_CLASS(TSkinMP, TSkinControl)
 public:
  void Destroy() override;
  // Attaches to the player and lays the panel over it.
  void AttachToControl(TSkinForm* windowSkinner, TSkinData* skinData, bool recolour, TCanvas* canvas) override;
  // The panel follows the player's bounds and visibility.
  void AfterMessage(TMessage& m) override;
  // Frees the panel unless the player's window is gone.
  void Detach() override;

  TWMediaPlayer* Panel() const { return panel_; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FreePanel();
  TWMediaPlayer* panel_ = nullptr;  // owned by the window skinner
};
