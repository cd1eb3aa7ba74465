// Panels, images and the splitter.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

namespace {

// Swaps a COLORREF (0x00BBGGRR) into the screenshot's 0x00RRGGBB order; for example clRed is
// COLORREF 0x0000FF and comes out as 0xFF0000.
std::uint32_t Rgb(TColor c) {
  COLORREF v = ColorToRGB(c);
  return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

// The form has no border, so screenshot coordinates equal client coordinates; the panel placed at
// (20,20) is read at shot.At(20,20).
struct Host {
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  Host() {
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 300, 200);
  }
  // The form is both owner and parent; the RECT's right and bottom are exclusive, so
  // {20,20,220,120} gives width 200 and height 100. The alignment is set after the bounds, so the
  // size given is where alignment starts from.
  template <class T> T* Add(RECT r, TAlign align = alNone) {
    T* c = New<T>(form.get());
    c->SetParent(form.get());
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    c->SetAlign(align);
    return c;
  }
};

}  // namespace

TEST(ExtCtrls, APanelPaintsItsBevelFaceAndCaption) {
  Host h;
  h.form->SetColor(clWhite);
  TPanel* panel = h.Add<TPanel>({20, 20, 220, 120});
  panel->SetCaption("Panel caption");
  h.form->Show();
  char cls[32];
  GetClassNameA(panel->Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "TPanel");
  Image shot = SaveWindowScreenshot(h.form->Handle(), "classlib-panel");
  // The bevel is raised, so the top-left corner pixel is the highlight colour and the bottom-right
  // pixel (219,119), the panel's last, is the shadow colour.
  EXPECT_EQ(shot.At(20, 20), Rgb(clBtnHighlight));   // raised: light top-left
  EXPECT_EQ(shot.At(219, 119), Rgb(clBtnShadow));   // dark bottom-right
  EXPECT_EQ(shot.At(30, 30), Rgb(clBtnFace));
  // Row 70 crosses the panel's vertical middle, and any pixel there that is not the face colour
  // counts as caption text; the threshold of 3 only asks that some text was drawn, without
  // depending on the glyph shapes.
  int text = 0;
  for (int x = 60; x < 180; ++x)
    if (shot.At(x, 70) != Rgb(clBtnFace)) ++text;
  EXPECT_GT(text, 3);
  // The bevel narrows the area children are aligned in.
  TPanel* inner = New<TPanel>(h.form.get());
  inner->SetParent(panel);
  inner->SetAlign(alClient);
  // Inside a 200-pixel panel, an alClient child starts at 1 and is 198 wide, so the bevel takes
  // one pixel on each side.
  EXPECT_EQ(inner->Left(), 1);
  EXPECT_EQ(inner->Width(), 198);
}

TEST(ExtCtrls, AnImageStretchesItsPicture) {
  Host h;
  TOwn<TBitmap> bmp = Make<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetWidth(2);
  bmp->SetHeight(2);
  // TColor keeps blue in the high byte, so 0x0000FF is red, which the screenshot reads as
  // 0xFF0000.
  bmp->Canvas()->Brush()->SetColor(static_cast<TColor>(0x0000FF));
  bmp->Canvas()->FillRect(Rect(0, 0, 2, 2));
  TImage* image = h.Add<TImage>({0, 0, 100, 50});
  // With Stretch set, the 2x2 bitmap covers the whole 100x50 image; (98,48) is still red, while
  // (150,100) lies outside the image.
  image->SetStretch(true);
  image->Picture()->SetGraphic(bmp.get());
  h.form->Show();
  Image shot = SaveWindowScreenshot(h.form->Handle(), "classlib-image");
  EXPECT_EQ(shot.At(1, 1), 0xFF0000u);
  EXPECT_EQ(shot.At(98, 48), 0xFF0000u);
  EXPECT_NE(shot.At(150, 100), 0xFF0000u);
}

TEST(ExtCtrls, DraggingASplitterResizesTheControlBeforeIt) {
  Host h;
  TPanel* left = h.Add<TPanel>({0, 0, 100, 200}, alLeft);
  TSplitter* splitter = h.Add<TSplitter>({100, 0, 103, 200}, alLeft);
  h.Add<TPanel>({103, 0, 300, 200}, alClient);
  struct Moved : TObject {
    int count = 0;
    void OnMoved(TObject*) { ++count; }
  } moved;
  splitter->OnMoved = MakeEvent<&Moved::OnMoved>(&moved);
  h.form->Show();
  HWND w = h.form->Handle();
  // The messages go to the form's window in form coordinates; x=101 falls inside the splitter's
  // 100..103, and moving by 40 to x=141 makes the left panel 100+40=140 wide.
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 50));
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(141, 50));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(141, 50));
  EXPECT_EQ(left->Width(), 140);
  EXPECT_EQ(splitter->Left(), 140);
  // OnMoved fires once for the whole drag, not once for each mouse move.
  EXPECT_EQ(moved.count, 1);
  // Never below the minimum size.
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(141, 50));
  // The second drag grabs the splitter at its new place and pulls it to x=0; the left panel is
  // then held at the splitter's MinSize instead of 0.
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, 50));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(0, 50));
  EXPECT_EQ(left->Width(), splitter->MinSize());
}
