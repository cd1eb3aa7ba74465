// Image lists over system image lists, and their images in form descriptions.
#include <gtest/gtest.h>

#include "GraphicsFixtures.h"
#include "ImgList.h"

namespace {

// Three 8 x 8 images on magenta: a red square, a green bar, a blue dot.
TOwn<TBitmap> MakeStrip() {
  // The strip is 24 pixels wide, so an image list 8 pixels wide splits it into three images.
  // Magenta fills every pixel that is not painted, and it is the colour the tests mask out.
  TOwn<TBitmap> strip = SolidBitmap(24, 8, clFuchsia);
  TCanvas* c = strip->Canvas();
  c->Brush()->SetColor(clRed);
  // The red square leaves a one-pixel magenta frame in image 0. That is why image pixel (0,0)
  // masks out while image pixel (3,3) is red.
  c->FillRect(Rect(1, 1, 7, 7));
  c->Brush()->SetColor(clLime);
  // The bar lies on rows 3 and 4 across all of image 1. Row 1 of that image stays magenta, and the
  // first test checks that row as transparent.
  c->FillRect(Rect(8, 3, 16, 5));
  c->Brush()->SetColor(clBlue);
  // The dot falls on columns 3 and 4 of image 2, which is where the second test reads blue at
  // (3,3).
  c->FillRect(Rect(19, 3, 21, 5));
  return strip;
}

// A bare component that serves as the root of the form text and as the owner of the image list
// read into it.
class TListHolder : public TComponent {
  DECLARE_CLASS(TListHolder, TComponent)
};
IMPLEMENT_CLASS(TListHolder)

TImageList* ReadList(const std::string& properties, TOwn<TListHolder>& holder) {
  // Each property line must come indented and end with a newline, because the text nests
  // ImageList1 inside the Holder root.
  std::string text = "object Holder: TListHolder\n  object ImageList1: TImageList\n" + properties + "  end\nend\n";
  // The holder passed by reference keeps the read components alive. The returned pointer is found
  // among its components and belongs to the holder, not to the caller.
  holder = Make<TListHolder>(nullptr);
  TOwn<TReader> reader = Make<TReader>();
  reader->ReadRootComponent(holder.get(), ParseFormText(text));
  // Cast yields the found component as a TImageList. The streaming test asserts that it is not
  // null before using it.
  return Cast<TImageList>(holder->FindComponent("ImageList1"));
}

}  // namespace

TEST(ImageLists, AddMaskedKeepsTheSourceAndDrawsTransparently) {
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  list->SetSize(8, 8);
  TOwn<TBitmap> strip = MakeStrip();
  // AddMasked returns the index of the first image it adds, and the 24-pixel strip adds three.
  EXPECT_EQ(list->AddMasked(strip.get(), clFuchsia), 0);
  EXPECT_EQ(list->Count(), 3);
  // Masking against magenta leaves the caller's strip unchanged.
  EXPECT_EQ(PixelAt(strip.get(), 0, 0), RGB(255, 0, 255));  // untouched

  // A real system image list.
  int cx = 0, cy = 0;
  // The Win32 ImageList calls on Handle() confirm that the size and the count are held by the
  // system image list itself.
  ImageList_GetIconSize(list->Handle(), &cx, &cy);
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(cy, 8);
  EXPECT_EQ(ImageList_GetImageCount(list->Handle()), 3);

  TOwn<TBitmap> target = SolidBitmap(20, 10, clYellow);
  list->Draw(target->Canvas(), 2, 1, 0);
  list->Draw(target->Canvas(), 10, 1, 1);
  // Image 0 is drawn at (2,1). Target (2,1) is image pixel (0,0), which is masked magenta, so the
  // yellow shows. Target (5,4) is image pixel (3,3), inside the red square.
  EXPECT_EQ(PixelAt(target.get(), 2, 1), RGB(255, 255, 0));  // masked corner
  EXPECT_EQ(PixelAt(target.get(), 5, 4), RGB(255, 0, 0));
  // Image 1 is drawn at (10,1). Target (12,5) is image pixel (2,4), on the green bar. Target
  // (12,2) is image row 1, above the bar, so it stays yellow.
  EXPECT_EQ(PixelAt(target.get(), 12, 5), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(target.get(), 12, 2), RGB(255, 255, 0));
  // Draw ignores an index past Count (here 3), unlike Delete and GetBitmap, which throw.
  list->Draw(target->Canvas(), 0, 0, 7);  // no such image: nothing
  EXPECT_EQ(PixelAt(target.get(), 0, 0), RGB(255, 255, 0));

  TOwn<TBitmap> withMask = MakeStrip();
  TOwn<TBitmap> mask = MakeStrip();
  // The mask is built from a second strip, so the list gets an explicit mask instead of a colour.
  // Add returns 3, the index after the three existing images.
  mask->Mask(clFuchsia);
  EXPECT_EQ(list->Add(withMask.get(), mask.get()), 3);
  EXPECT_EQ(list->Count(), 6);
  list->Delete(0);
  EXPECT_EQ(list->Count(), 5);
  // After the delete, five images remain at indices 0 to 4, so index 5 is out of range.
  EXPECT_THROW(list->Delete(5), EInvalidOperation);
}

TEST(ImageLists, ImagesComeOutAsBitmapsAndIcons) {
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  list->SetSize(8, 8);
  TOwn<TBitmap> strip = MakeStrip();
  // Pixel (0,7) lies outside all three painted shapes, so the chosen colour is the same magenta
  // the other tests pass explicitly.
  list->AddMasked(strip.get(), clDefault);  // the bottom-left pixel: magenta

  TOwn<TBitmap> image = Make<TBitmap>();
  list->GetBitmap(2, image.get());
  EXPECT_EQ(image->Width(), 8);
  EXPECT_EQ(image->Height(), 8);
  EXPECT_EQ(PixelAt(image.get(), 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(image.get(), 0, 0), RGB(255, 255, 255));  // transparent over white
  // Index 3 equals Count. GetBitmap throws for it, whereas Draw does nothing.
  EXPECT_THROW(list->GetBitmap(3, image.get()), EInvalidOperation);

  TOwn<TIcon> icon = Make<TIcon>();
  list->GetIcon(0, icon.get());
  ASSERT_NE(icon->Handle(), nullptr);
  EXPECT_EQ(icon->Width(), 8);
  TOwn<TBitmap> target = SolidBitmap(8, 8, clAqua);
  target->Canvas()->Draw(0, 0, icon.get());
  // The icon carries the mask: its red centre covers the aqua, while its masked corner leaves the
  // aqua showing.
  EXPECT_EQ(PixelAt(target.get(), 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(target.get(), 0, 0), RGB(0, 255, 255));
  // AddIcon appends after the three strip images.
  EXPECT_EQ(list->AddIcon(icon.get()), 3);
}

TEST(ImageLists, DisabledImagesAreEmbossedOutlines) {
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  list->SetSize(8, 8);
  TOwn<TBitmap> strip = MakeStrip();
  list->AddMasked(strip.get(), clFuchsia);
  TOwn<TBitmap> target = SolidBitmap(12, 12, clYellow);
  // The false argument draws image 0 disabled at (2,2). The red square then covers target pixels 3
  // to 8, giving shadow at (5,5) and a highlight copy shifted by one that reaches (9,9).
  list->Draw(target->Canvas(), 2, 2, 0, false);
  const COLORREF shadow = ColorToRGB(clBtnShadow), highlight = ColorToRGB(clBtnHighlight);
  EXPECT_EQ(PixelAt(target.get(), 5, 5), shadow);      // inside the square
  EXPECT_EQ(PixelAt(target.get(), 9, 9), highlight);   // its lower-right edge, moved by one
  EXPECT_EQ(PixelAt(target.get(), 2, 2), RGB(255, 255, 0));
  // Every pixel of the target must be shadow, highlight or the untouched yellow. Neither the
  // original red nor the magenta may appear.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      COLORREF p = PixelAt(target.get(), x, y);
      ASSERT_TRUE(p == shadow || p == highlight || p == RGB(255, 255, 0)) << x << "," << y;
    }
}

TEST(ImageLists, NewSizeEmptiesTheListAndNotifies) {
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  // A new list is 16 wide, empty, and has not yet allocated its system handle.
  EXPECT_EQ(list->Width(), 16);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(list->HandleAllocated());
  list->SetSize(8, 8);
  TOwn<TBitmap> strip = MakeStrip();
  list->AddMasked(strip.get(), clFuchsia);
  // Changing the width drops all images, and the system list takes the new icon width of 4.
  list->SetWidth(4);
  EXPECT_EQ(list->Count(), 0);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list->Handle(), &cx, &cy);
  EXPECT_EQ(cx, 4);
}

TEST(ImageLists, LoadsAStripFromAResourceBitmap) {
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  TOwn<TBitmap> check = Make<TBitmap>();
  HINSTANCE user32 = GetModuleHandleA("user32.dll");
  check->LoadFromResourceID(user32, 32760);  // OBM_CHECK
  // The width passed is one image's width, so the check bitmap yields exactly one image, and the
  // height is taken from the bitmap. The "#" form names the same resource by its number.
  list->LoadFromResourceName(user32, "#32760", check->Width(), clWhite);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Height(), check->Height());
  // A name that is not in the module raises EResNotFound.
  EXPECT_THROW(list->LoadFromResourceName(user32, "NO_SUCH_BITMAP", 16, clWhite), EResNotFound);
}

TEST(ImageListStreaming, ImagesReadFromAFormDescription) {
  TOwn<TBitmap> strip = MakeStrip();
  TOwn<TListHolder> holder;
  // The Bitmap property holds the saved strip as hex. Here Bitmap is read before Width and Height.
  TImageList* list = ReadList("    Bitmap = {" + HexOf(SavedBytes(strip.get())) +
                                  "}\n    BkColor = clNone\n    Height = 8\n    Width = 8\n",
                              holder);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 3);  // added once Width and Height were read
  TOwn<TBitmap> target = SolidBitmap(8, 8, clYellow);
  list->Draw(target->Canvas(), 0, 0, 1);
  EXPECT_EQ(PixelAt(target.get(), 4, 4), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(target.get(), 4, 1), RGB(255, 255, 0));

  // With masks following the strip: the magenta square of image 0 is opaque.
  TOwn<TBitmap> mask = SolidBitmap(24, 8, clBlack, pf1bit);
  mask->Canvas()->Brush()->SetColor(clWhite);
  mask->Canvas()->FillRect(Rect(8, 0, 24, 8));
  // This time Height and Width come before Bitmap, the other property order.
  list = ReadList("    Height = 8\n    Width = 8\n    Bitmap = {" + HexOf(SavedBytes(strip.get()) + SavedBytes(mask.get())) +
                      "}\n",
                  holder);
  EXPECT_EQ(list->Count(), 3);
  target = SolidBitmap(8, 8, clYellow);
  list->Draw(target->Canvas(), 0, 0, 0);
  // The mask makes pixel (0,0) opaque, so the strip's magenta is drawn rather than masked.
  EXPECT_EQ(PixelAt(target.get(), 0, 0), RGB(255, 0, 255));
  EXPECT_EQ(PixelAt(target.get(), 4, 4), RGB(255, 0, 0));
  list->Draw(target->Canvas(), 0, 0, 1);  // wholly transparent: nothing changes
  EXPECT_EQ(PixelAt(target.get(), 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(target.get(), 0, 0), RGB(255, 0, 255));
}

TEST(ImageListStreaming, AStripOfTheWrongHeightFailsTheRead) {
  TOwn<TBitmap> strip = MakeStrip();
  TOwn<TListHolder> holder;
  try {
    // Without a Height line, the list expects 16-pixel images, but the strip is only 8 high.
    ReadList("    Bitmap = {" + HexOf(SavedBytes(strip.get())) + "}\n", holder);  // 16 high by default
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    // The message begins with the component's name.
    EXPECT_EQ(UTF8Encode(e.Message()), "ImageList1: the images are 8 pixels high, not 16");
  }
  // A three-byte Bitmap value fails with EReadError, not with the EInvalidGraphic raised for the
  // wrong height.
  EXPECT_THROW(ReadList("    Height = 8\n    Bitmap = {424D00}\n", holder), EReadError);
}
