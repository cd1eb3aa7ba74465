// The confirmation dialog as it shows on the screen: its Chinese drawn
// with glyphs, in the fonts its form gives it.
#include <gtest/gtest.h>

#include <functional>

#include "ConfirmForm.h"
#include "Screenshot.h"
#include "VelquinEnvironment.h"

namespace {

// Dark pixels: text drawn in the window's text colour.
int InkOf(const Image& image) {
  int ink = 0;
  for (const std::uint32_t pixel : image.pixels)
    if ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF) < 3 * 128) ++ink;
  return ink;
}

// A control of the dialog showing one character after the other: two
// ideographs drawn with glyphs look different, a font without them
// draws the same box (or nothing) for both.
TEST(ConfirmForm, ShowsChineseWithGlyphsInItsTextAndOnItsButton) {
  const TOwn<TfrmConfirm> dialog = Make<TfrmConfirm>(nullptr);
  dialog->edtConfirmContent->Lines()->SetText(L"[en] 你好，很高兴认识你");
  dialog->Show();
  PumpMessages(100);
  SaveWindowScreenshot(dialog->Handle(), "confirm-dialog-chinese");

  struct Case {
    const char* control;
    TWinControl* window;
    std::function<void(const wchar_t*)> show;
  };
  const Case cases[] = {
      {"rich edit", dialog->edtConfirmContent, [&](const wchar_t* text) { dialog->edtConfirmContent->Lines()->SetText(text); }},
      {"button", dialog->btnOk, [&](const wchar_t* text) { dialog->btnOk->SetCaption(text); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Image shown[2];
    const wchar_t* const texts[2] = {L"你", L"好"};
    for (int i = 0; i < 2; ++i) {
      c.show(texts[i]);
      RedrawWindow(c.window->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      PumpMessages(100);
      shown[i] = CaptureWindow(c.window->Handle());
      EXPECT_GT(InkOf(shown[i]), 0);
    }
    EXPECT_TRUE(shown[0].pixels != shown[1].pixels) << "both characters look the same";
  }
}

}  // namespace
