// Helpers of the control-skinner tests: the test-pattern skin, a skinned
// form to put controls on, skinners attached by hand, and pixels of the
// skin's strips and of a control's window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "SkinControl.h"
#include "SkinWindowSupport.h"

class SkinControlFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static TSkinData* Skin();

  // A skinned form at (80, 80) with a 360 x 240 client area; controls
  // made afterwards are not classified, so tests attach what they test.
  void SetUp() override;
  void TearDown() override;

  template <class S> S* Attach(TControl* control, bool recolour = false) {
    S* skinner = New<S>(control);
    skinner->AttachToControl(skinner_, Skin(), recolour, skinner_->ControlCanvas());
    PumpSkinned();
    return skinner;
  }
  template <class S> S* AttachRaw(HWND window) {
    S* skinner = New<S>(skinner_);
    skinner->AttachToHandle(window, Skin(), skinner_, skinner_->ControlCanvas());
    PumpSkinned();
    return skinner;
  }
  // Lets pending painting run.
  static void PumpSkinned();

  TOwn<TForm> form_;
  TSkinForm* skinner_ = nullptr;
};

// The centre colour of frame Frame of a strip of Count frames side by side.
std::uint32_t StripCentre(TBitmap* strip, int frame, int count);
// The window's pixel at a client point (windows without a frame).
std::uint32_t ClientPixel(HWND window, int x, int y);
// The screen point of a client point of the window.
POINT ScreenPointOf(HWND window, int x, int y);
// Real mouse input: the left button pressed or released where the cursor is.
void MouseLeftButton(bool down);
// Real key input: a key pressed and released.
void PressKey(WORD key);
// 0x00RRGGBB of a colour, system colours resolved.
std::uint32_t Rgb(TColor color);
