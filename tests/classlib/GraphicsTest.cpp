// Colours, fonts, canvases, bitmaps, icons and pictures.
#include <gtest/gtest.h>

#include "ClassesWin.h"
#include "GraphicsFixtures.h"
#include "ImgList.h"
#include "Jpeg.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

namespace {

// The programs register the JPEG format late in their start-up; the
// library's start-up does not.
class JpegEnvironment : public testing::Environment {
 public:
  // The tests decode JPEG data only after registration, so the global environment registers the
  // format once before all tests and unregisters it after them.
  void SetUp() override { InitializeJpeg(); }
  void TearDown() override { FinalizeJpeg(); }
};
// The registration runs during static initialization; gtest takes ownership of the environment
// object.
[[maybe_unused]] testing::Environment* const jpegEnvironment = testing::AddGlobalTestEnvironment(new JpegEnvironment);

// A component with graphic properties, read from form descriptions.
class TGraphicsHolder : public TComponent {
  DECLARE_CLASS(TGraphicsHolder, TComponent)
 public:
  // The font and picture are made here and owned by the holder; Destroy frees them before the base
  // part is torn down.
  void Create(TComponent* owner) override {
    TComponent::Create(owner);
    font_ = New<TFont>();
    picture_ = New<TPicture>();
  }
  void Destroy() override {
    FreeAndNil(font_);
    FreeAndNil(picture_);
    TComponent::Destroy();
  }
  TFont* Font() const { return font_; }
  // The setters copy into the owned objects with Assign, so the reader's temporary objects are
  // never kept and the owned pointers never change.
  void SetFont(TFont* f) { font_->Assign(f); }
  TPicture* Picture() const { return picture_; }
  void SetPicture(TPicture* p) { picture_->Assign(p); }
  // Color is a plain field, published with the same member pointer for reading and writing.
  TColor Color = clWindow;

 private:
  TFont* font_ = nullptr;
  TPicture* picture_ = nullptr;
};

BEGIN_PUBLISHED(TGraphicsHolder)
  PUBLISH(Color, &TGraphicsHolder::Color, &TGraphicsHolder::Color)
  PUBLISH(Font, &TGraphicsHolder::Font, &TGraphicsHolder::SetFont)
  PUBLISH(Picture, &TGraphicsHolder::Picture, &TGraphicsHolder::SetPicture)
END_PUBLISHED

int changes = 0;
// Count only bumps the file-wide counter; each test resets changes to 0 before the calls it
// counts.
class TCounter : public TObject {
 public:
  void Count(TObject*) { ++changes; }
};
TCounter counter;

}  // namespace

// ---- colours ----

TEST(Colors, IdentsAndNumbersRoundTrip) {
  // Idents are matched without regard to case and written back in their canonical form ("clblue"
  // gives clBlue); the alias clLtGray is written as clSilver; decimal 32768 is 0x008000, so it is
  // written as clGreen; a "0x" prefix is read but written with '$'.
  struct Case {
    const char* text;
    TColor color;
    const char* written;
  } cases[] = {
      {"clBtnFace", clBtnFace, "clBtnFace"},    {"clblue", clBlue, "clBlue"},
      {"clNone", clNone, "clNone"},              {"clDefault", clDefault, "clDefault"},
      {"clLtGray", clSilver, "clSilver"},        {"$00123456", TColor(0x123456), "$00123456"},
      {"32768", clGreen, "clGreen"},             {"$FF000010", clBtnShadow, "clBtnShadow"},
      {"0x00ABCDEF", TColor(0xABCDEF), "$00ABCDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToColor(c.text), c.color);
    EXPECT_EQ(ColorToString(c.color), c.written);
  }
  EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);

  std::int64_t v;
  AnsiString ident;
  EXPECT_TRUE(IdentToCharset("GB2312_CHARSET", v));
  EXPECT_EQ(v, GB2312_CHARSET);
  EXPECT_TRUE(CharsetToIdent(DEFAULT_CHARSET, ident));
  EXPECT_EQ(ident, "DEFAULT_CHARSET");
  // Charset 3 has no ident, so the lookup reports false.
  EXPECT_FALSE(CharsetToIdent(3, ident));
}

TEST(Colors, SystemColorsResolveThroughTheSystem) {
  // System colours are resolved through GetSysColor, while plain colours pass through unchanged:
  // TColor 0x00804020 holds red 0x20, green 0x40 and blue 0x80.
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clWindowText), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(ColorToRGB(clInfoBk), GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_EQ(ColorToRGB(TColor(0x00804020)), RGB(0x20, 0x40, 0x80));
}

// ---- fonts ----

TEST(Fonts, SizeAndHeightConvertAtNinetySixPixelsPerInch) {
  // Height is -size*96/72, rounded: size 8 gives -10.67, so -11; size 9 gives -12; height -16
  // gives size 12. A positive height is a cell height and gives a negative size: 20*72/96 = 15, so
  // -15.
  TOwn<TFont> f = Make<TFont>();
  EXPECT_EQ(f->Name(), WIDE("Tahoma"));
  EXPECT_EQ(f->Height(), -11);
  EXPECT_EQ(f->Size(), 8);
  f->SetSize(9);
  EXPECT_EQ(f->Height(), -12);
  f->SetHeight(-16);
  EXPECT_EQ(f->Size(), 12);
  f->SetHeight(20);  // a cell height: the size is negative
  EXPECT_EQ(f->Size(), -15);
}

TEST(Fonts, HandleFollowsTheAttributes) {
  TOwn<TFont> f = Make<TFont>();
  f->SetName("Courier New");
  f->SetHeight(-20);
  f->SetStyle({fsBold, fsItalic});
  f->SetCharset(TFontCharset(GB2312_CHARSET));
  LOGFONTW lf;
  // The handle is made from the current attributes, so its LOGFONT must show each one that was
  // set.
  ASSERT_EQ(GetObjectW(f->Handle(), sizeof lf, &lf), int(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, L"Courier New");
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_FALSE(lf.lfUnderline);
  EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);

  f->SetStyle({});
  // Changing the style must make a new handle; the old one was bold.
  ASSERT_EQ(GetObjectW(f->Handle(), sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
}

TEST(Fonts, TakesTheStockGuiFontAndLogFonts) {
  LOGFONTW stock;
  ASSERT_TRUE(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock));
  TOwn<TFont> f = Make<TFont>();
  f->SetColor(clRed);
  // Taking a handle reads its LOGFONT back into the name and height, while the colour set before
  // it is kept.
  f->SetHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  EXPECT_EQ(f->Name(), WideString(stock.lfFaceName));
  EXPECT_EQ(f->Height(), stock.lfHeight);
  EXPECT_EQ(f->Color(), clRed);  // not part of a system font

  LOGFONTW lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  lf.lfUnderline = TRUE;
  lf.lfPitchAndFamily = FIXED_PITCH;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  wcscpy(lf.lfFaceName, L"\x5B8B\x4F53");  // a face name outside the code page
  // The LOGFONT's weight, underline, pitch and charset map onto Style, Pitch and Charset, and the
  // wide face name is kept whole.
  f->AssignLogFont(lf);
  EXPECT_EQ(f->Name(), WideString(L"\x5B8B\x4F53"));
  EXPECT_EQ(f->Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(f->Pitch(), fpFixed);
  EXPECT_EQ(f->Charset(), SHIFTJIS_CHARSET);

  TOwn<TFont> copy = Make<TFont>();
  copy->Assign(f.get());
  EXPECT_EQ(copy->Name(), f->Name());
  EXPECT_EQ(copy->Height(), -13);
  EXPECT_EQ(copy->Color(), clRed);
}

TEST(Fonts, ChangeNotificationCanBeDetachedAndAttachedAgain) {
  TOwn<TFont> f = Make<TFont>();
  f->OnChange = MakeEvent<&TCounter::Count>(&counter);
  changes = 0;
  f->SetSize(10);
  f->SetSize(10);  // unchanged: no notification
  f->SetColor(clBlue);
  // The first SetSize(10) changes the size from 8 and fires once, the repeat fires nothing and the
  // colour change fires once, giving 2.
  EXPECT_EQ(changes, 2);

  TNotifyEvent saved = f->OnChange;
  f->OnChange.Clear();
  f->SetName("Arial");
  f->SetStyle({fsBold});
  EXPECT_EQ(changes, 2);
  f->OnChange = saved;
  f->Changed();  // fire once for the detached changes
  // Assign below fires one notification for the whole copy, however many attributes it changes,
  // which brings the total to 4.
  EXPECT_EQ(changes, 3);
  TOwn<TFont> other = Make<TFont>();
  f->Assign(other.get());
  EXPECT_EQ(changes, 4);
}

// ---- form descriptions ----

TEST(GraphicsStreaming, FontColourAndPictureReadFromAFormDescription) {
  TOwn<TBitmap> picture = SolidBitmap(3, 2, clLime);
  // Picture data is a length byte, a graphic class name of that length (7 for "TBitmap"), then
  // that graphic's own saved bytes; HexOf turns it into the braces form.
  std::string data = std::string(1, char(7)) + "TBitmap" + SavedBytes(picture.get());
  std::string text =
      "object Holder: TGraphicsHolder\n"
      "  Color = clBtnFace\n"
      "  Font.Charset = GB2312_CHARSET\n"
      "  Font.Color = $000080FF\n"
      "  Font.Height = -12\n"
      "  Font.Name = '\xE5\xAE\x8B\xE4\xBD\x93'\n"
      "  Font.Style = [fsBold, fsUnderline]\n"
      "  Picture.Data = {" + HexOf(data) + "}\n"
      "end\n";
  TOwn<TGraphicsHolder> holder = Make<TGraphicsHolder>(nullptr);
  TOwn<TReader> reader = Make<TReader>();
  // The font name is UTF-8 bytes in the text and has to come out as the matching wide string
  // (checked at 1081).
  reader->ReadRootComponent(holder.get(), ParseFormText(text));
  EXPECT_EQ(holder->Color, clBtnFace);
  EXPECT_EQ(holder->Font()->Charset(), GB2312_CHARSET);
  EXPECT_EQ(holder->Font()->Color(), TColor(0x80FF));
  EXPECT_EQ(holder->Font()->Height(), -12);
  EXPECT_EQ(holder->Font()->Name(), WideString(L"\x5B8B\x4F53"));
  EXPECT_EQ(holder->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
  auto* bitmap = Cast<TBitmap>(holder->Picture()->Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(PixelAt(bitmap, 2, 1), RGB(0, 255, 0));

  // Written back as text, a colour is its constant's name.
  const TPropInfo* color = GetPropInfo(holder.get(), "Color");
  // The property is read back as its constant's name and set again from text through the same
  // property info.
  EXPECT_EQ(GetPropValueText(holder.get(), color), "clBtnFace");
  SetPropValueText(holder.get(), color, "clInfoBk");
  EXPECT_EQ(holder->Color, clInfoBk);
}

TEST(GraphicsStreaming, BadPictureDataFailsTheRead) {
  // The first data names a class that does not exist, and the second names TBitmap with a cut-off
  // bitmap after it; both have to fail the read as EReadError.
  for (std::string data : {std::string(1, char(8)) + "TNoGraph" + "xx", std::string(1, char(7)) + "TBitmap" + "BMxx"}) {
    std::string text = "object Holder: TGraphicsHolder\n  Picture.Data = {" + HexOf(data) + "}\nend\n";
    TOwn<TGraphicsHolder> holder = Make<TGraphicsHolder>(nullptr);
    TOwn<TReader> reader = Make<TReader>();
    EXPECT_THROW(reader->ReadRootComponent(holder.get(), ParseFormText(text)), EReadError);
  }
  // {00} is a zero-length class name; it must clear the picture even though 1104 created a bitmap
  // in it first.
  std::string empty = "object Holder: TGraphicsHolder\n  Picture.Data = {00}\nend\n";
  TOwn<TGraphicsHolder> holder = Make<TGraphicsHolder>(nullptr);
  holder->Picture()->Bitmap();
  TOwn<TReader> reader = Make<TReader>();
  reader->ReadRootComponent(holder.get(), ParseFormText(empty));
  EXPECT_EQ(holder->Picture()->Graphic(), nullptr);
}

// ---- canvas ----

TEST(Canvas, FillFrameLinesAndShapesLandOnTheBitmap) {
  TOwn<TBitmap> b = SolidBitmap(20, 10, clRed);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clBlue);
  // The frame is one pixel wide and its right edge is x=17, because the rectangle's right side,
  // 18, is exclusive.
  c->FrameRect(Rect(2, 2, 18, 8));
  c->Pen()->SetColor(clLime);
  c->MoveTo(0, 0);
  // The line covers x=0..19 of row 0 with the end point left out, yet the pen position ends at 20.
  c->LineTo(20, 0);
  EXPECT_EQ(c->PenPos().x, 20);

  auto* row0 = static_cast<const std::uint8_t*>(b->ScanLine(0));
  auto* row2 = static_cast<const std::uint8_t*>(b->ScanLine(2));
  auto* row5 = static_cast<const std::uint8_t*>(b->ScanLine(5));
  // A 24-bit row stores blue, green, red for each pixel, so the lambda reverses the three bytes
  // into RGB.
  auto bgr = [](const std::uint8_t* row, int x) { return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]); };
  EXPECT_EQ(bgr(row0, 7), RGB(0, 255, 0));    // the line
  EXPECT_EQ(bgr(row2, 2), RGB(0, 0, 255));    // frame corner
  EXPECT_EQ(bgr(row5, 17), RGB(0, 0, 255));   // frame's right edge
  EXPECT_EQ(bgr(row5, 10), RGB(255, 0, 0));   // inside the frame
  EXPECT_EQ(bgr(row5, 19), RGB(255, 0, 0));   // outside it
  // Bottom-up storage: the row pitch between rows is negative.
  const std::ptrdiff_t pitch = static_cast<const std::uint8_t*>(b->ScanLine(1)) - row0;
  // 20 pixels times 3 bytes is 60 per row, already a multiple of 4; rows are stored bottom-up, so
  // the step from row 0 to row 1 is -60.
  EXPECT_EQ(pitch, -60);
  EXPECT_THROW(b->ScanLine(10), EInvalidGraphicOperation);
  EXPECT_THROW(b->ScanLine(-1), EInvalidGraphicOperation);

  // A triangle filled with the brush and outlined with the pen.
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clYellow);
  const TPoint triangle[] = {{0, 9}, {8, 1}, {16, 9}};
  // Brush and pen are both yellow, so the triangle is solid yellow; (1,3) lies outside the
  // triangle and keeps the red fill.
  c->Polygon(triangle);
  EXPECT_EQ(PixelAt(b.get(), 8, 7), RGB(255, 255, 0));
  EXPECT_EQ(PixelAt(b.get(), 1, 3), RGB(255, 0, 0));
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(clBlack);
  // With a clear brush, only the outline is drawn; its top edge is black at (10,0).
  c->RoundRect(0, 0, 20, 10, 4, 4);
  EXPECT_EQ(PixelAt(b.get(), 10, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(b.get(), 8, 7), RGB(255, 255, 0));  // a clear brush leaves the inside
  c->SetPixels(5, 5, clFuchsia);
  EXPECT_EQ(c->Pixels(5, 5), TColor(RGB(255, 0, 255)));

  // CopyRect stretches a rectangle of another canvas.
  TOwn<TBitmap> copy = SolidBitmap(40, 20, clWhite);
  copy->Canvas()->CopyRect(Rect(0, 0, 40, 20), c, Rect(0, 0, 20, 10));
  // CopyRect doubles the source, so source (x,y) covers destination 2x..2x+1 and 2y..2y+1;
  // sampling at 2x+1, 2y+1 reads a pixel fully inside each block. The points include the frame
  // edge, the triangle and the magenta pixel.
  for (auto [x, y] : {std::pair{17, 5}, {18, 5}, {8, 7}, {5, 5}})
    EXPECT_EQ(PixelAt(copy.get(), 2 * x + 1, 2 * y + 1), PixelAt(b.get(), x, y)) << x << "," << y;
}

TEST(Canvas, TextIsMeasuredAndDrawnWithTheCanvasFont) {
  TOwn<TBitmap> b = SolidBitmap(120, 30, clWhite);
  TCanvas* c = b->Canvas();
  const int small = c->TextWidth("Hello");
  EXPECT_GT(small, 0);
  EXPECT_GT(c->TextHeight("Hello"), 0);
  // Changing the font's height has to reach the device context; the wider result shows the new
  // font was selected.
  c->Font()->SetHeight(-24);  // the selected font is replaced
  EXPECT_GT(c->TextWidth("Hello"), small);
  EXPECT_EQ(c->TextExtent("").cx, 0);

  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(2, 2, "Hello");
  // TextOut moves the pen position to the end of the drawn text.
  EXPECT_EQ(c->PenPos().x, 2 + c->TextWidth("Hello"));
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) dark += PixelAt(b.get(), x, y) != RGB(255, 255, 255);
  EXPECT_GT(dark, 20);

  // TextRect clips to its rectangle and fills it with an opaque brush.
  TOwn<TBitmap> clip = SolidBitmap(40, 20, clWhite);
  clip->Canvas()->Brush()->SetColor(clBlue);
  // The text is clipped to x 0..9, and with an opaque blue brush the whole rectangle is filled;
  // (12,5) lies outside it and stays white.
  clip->Canvas()->TextRect(Rect(0, 0, 10, 20), 0, 0, "Hello world");
  EXPECT_EQ(PixelAt(clip.get(), 9, 19), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(clip.get(), 12, 5), RGB(255, 255, 255));
}

TEST(Canvas, PatternBrushPaintsTheCheckerOfBothColours) {
  TBitmap* pattern = AllocPatternBitmap(clWhite, clBlack);
  // Patterns are cached for each pair of colours: the same pair gives the same bitmap, and another
  // pair gives a different one.
  EXPECT_EQ(AllocPatternBitmap(clWhite, clBlack), pattern);  // cached
  EXPECT_NE(AllocPatternBitmap(clBtnFace, clBtnHighlight), pattern);
  TOwn<TBitmap> b = SolidBitmap(8, 8, clRed);
  b->Canvas()->Brush()->SetBitmap(pattern);
  b->Canvas()->FillRect(Rect(0, 0, 8, 8));
  // Where the parities of x and y match, the pixel is black; elsewhere it is white.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(PixelAt(b.get(), x, y), (x & 1) == (y & 1) ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
  b->Canvas()->Brush()->SetColor(clLime);  // a colour replaces the pattern
  EXPECT_EQ(b->Canvas()->Brush()->Bitmap(), nullptr);
}

TEST(Canvas, ForeignContextGetsItsOwnObjectsBack) {
  TOwn<TBitmap> target = SolidBitmap(10, 10, clWhite);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, target->Handle());
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT), pen = GetCurrentObject(dc, OBJ_PEN),
          brush = GetCurrentObject(dc, OBJ_BRUSH);
  {
    TOwn<TCanvas> canvas = Make<TCanvas>();
    // Without a handle, Handle() throws instead of making one.
    EXPECT_THROW(canvas->Handle(), EInvalidOperation);
    canvas->SetHandle(dc);
    canvas->Brush()->SetColor(clNavy);
    canvas->FillRect(Rect(0, 0, 5, 5));
    canvas->TextWidth("x");
    canvas->LineTo(3, 3);
    // Filling, measuring text and drawing a line have selected the canvas's brush, font and pen
    // into the DC.
    EXPECT_EQ(canvas->State(), csAllValid);
    EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), font);
    // Releasing the DC has to select the DC's own objects back; after the block, the test checks
    // that each one is back.
    canvas->SetHandle(nullptr);
    EXPECT_FALSE(canvas->HandleAllocated());
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  // (3,0) lies in the navy square, so the canvas's drawing reached the bitmap through the foreign
  // DC.
  EXPECT_EQ(PixelAt(target.get(), 3, 0), RGB(0, 0, 0x80));
}

TEST(Canvas, DrawingOnABitmapCanvasNotifiesTheBitmap) {
  TOwn<TBitmap> b = SolidBitmap(4, 4, clWhite);
  b->OnChange = MakeEvent<&TCounter::Count>(&counter);
  changes = 0;
  b->Canvas()->FillRect(Rect(0, 0, 2, 2));
  b->Canvas()->LineTo(3, 3);
  // The fill and the line each notify the bitmap once.
  EXPECT_EQ(changes, 2);
  TCanvas* c = b->Canvas();
  c->Lock();
  // Locks nest: TryLock succeeds while this thread holds the lock and raises the count to 2; each
  // Unlock takes one off.
  EXPECT_TRUE(c->TryLock());
  EXPECT_EQ(c->LockCount(), 2);
  c->Unlock();
  c->Unlock();
  EXPECT_EQ(c->LockCount(), 0);
}

TEST(Canvas, DrawsOnAWindowOnTheScreen) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"GraphicsTestWindow";
  RegisterClassW(&wc);
  // The window is a visible topmost popup with the default window procedure, so the capture shows
  // what the canvas drew.
  HWND wnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 40, 40, 60, 40, nullptr,
                             nullptr, wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  PumpMessages(50);
  TOwn<TBitmap> glyph = SolidBitmap(10, 10, clFuchsia);
  glyph->Canvas()->Brush()->SetColor(clYellow);
  glyph->Canvas()->FillRect(Rect(2, 2, 8, 8));
  // In automatic mode the transparent colour is the bottom-left pixel, the fuchsia border.
  glyph->SetTransparent(true);
  {
    HDC dc = GetDC(wnd);
    TOwn<TCanvas> canvas = Make<TCanvas>();
    canvas->SetHandle(dc);
    canvas->Brush()->SetColor(clNavy);
    canvas->FillRect(Rect(0, 0, 60, 40));
    canvas->Draw(20, 10, glyph.get());
    canvas->SetHandle(nullptr);
    ReleaseDC(wnd, dc);
  }
  PumpMessages(100);
  Image shot = CaptureWindow(wnd);
  SavePng(shot, ScreenshotPath("canvas-on-window"));
  ASSERT_EQ(shot.width, 60);
  EXPECT_EQ(shot.At(5, 5), 0x000080u);    // navy background
  EXPECT_EQ(shot.At(25, 15), 0xFFFF00u);  // the glyph's yellow
  // Glyph pixel (0,0) is fuchsia, so it is left out and the navy background shows there.
  EXPECT_EQ(shot.At(20, 10), 0x000080u);  // its magenta corner left out
  DestroyWindow(wnd);
}

// ---- bitmaps ----

TEST(Bitmaps, SaveAndLoadRoundTripInEveryFormat) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(GetEnumName(TypeInfoOf(static_cast<TPixelFormat*>(nullptr)), format));
    // Black and white are both exact in every format, so each pixel read back must match exactly.
    TOwn<TBitmap> b = SolidBitmap(13, 5, clWhite, format);
    b->Canvas()->Brush()->SetColor(clBlack);
    b->Canvas()->FillRect(Rect(0, 0, 4, 2));
    b->Canvas()->SetPixels(12, 4, clBlack);
    std::string bytes = SavedBytes(b.get());
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Bytes 2 and 3 are the low 16 bits of the file size, which is enough for a 13x5 image.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[2]) | static_cast<std::uint8_t>(bytes[3]) << 8, int(bytes.size()));

    TOwn<TBitmap> loaded = Make<TBitmap>();
    LoadBytes(loaded.get(), bytes);
    EXPECT_EQ(loaded->PixelFormat(), format);
    EXPECT_EQ(loaded->Width(), 13);
    EXPECT_EQ(loaded->Height(), 5);
    EXPECT_EQ(PixelAt(loaded.get(), 3, 1), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(loaded.get(), 12, 4), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(loaded.get(), 4, 1), RGB(255, 255, 255));
    // Saving the loaded bitmap again must give the same bytes, headers and row padding included.
    EXPECT_EQ(SavedBytes(loaded.get()), bytes);
  }
}

TEST(Bitmaps, ReadsBmpVariants) {
  const std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  struct Case {
    const char* name;
    BmpLayout layout;
    TPixelFormat format;
    // Colours are listed row by row with the top row first; index i is checked at (i % width, i /
    // width), whatever the row order in the file.
    std::vector<COLORREF> topRowThenBottomRow;
  } cases[] = {
      // rows top first, each padded to 4 bytes
      {"top-down 24-bit",
       {2, -2, 24, BI_RGB, {}, {}, std::string("\0\0\xFF\0\xFF\0\0\0", 8) + std::string("\xFF\0\0\xFF\xFF\xFF\0\0", 8)},
       pf24bit,
       {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}},
      {"core header 8-bit", {2, 2, 8, BI_RGB, {red, blue}, {}, std::string("\1\0\0\0\0\1\0\0", 8), true},
       pf8bit,
       {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255), RGB(255, 0, 0)}},
      {"run-length 8-bit",
       {2, 2, 8, BI_RLE8, {green, red}, {}, std::string("\2\1\0\0\1\0\1\1\0\1", 10)},
       pf8bit,
       {RGB(0, 255, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)}},
      {"16-bit 5-6-5 fields",
       {2, 1, 16, BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}, std::string("\x00\xF8\x1F\x00", 4)},
       pf16bit,
       {RGB(255, 0, 0), RGB(0, 0, 255)}},
      {"16-bit 5-5-5", {2, 1, 16, BI_RGB, {}, {}, std::string("\x00\x7C\xE0\x03", 4)},
       pf15bit,
       {RGB(255, 0, 0), RGB(0, 255, 0)}},
      {"32-bit", {1, 2, 32, BI_RGB, {}, {}, std::string("\xFF\0\0\0\0\0\xFF\0", 8)},
       pf32bit,
       {RGB(255, 0, 0), RGB(0, 0, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwn<TBitmap> b = Make<TBitmap>();
    ASSERT_NO_THROW(LoadBytes(b.get(), BuildBmp(c.layout)));
    EXPECT_EQ(b->PixelFormat(), c.format);
    const int w = c.layout.width;
    for (std::size_t i = 0; i < c.topRowThenBottomRow.size(); ++i)
      EXPECT_EQ(PixelAt(b.get(), int(i) % w, int(i) / w), c.topRowThenBottomRow[i]) << i;
  }
}

TEST(Bitmaps, RejectsDamagedBmpDataAndKeepsItsPicture) {
  BmpLayout good{2, 2, 24, BI_RGB, {}, {}, std::string(16, '\x40')};
  std::string valid = BuildBmp(good);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a bitmap", "BX" + valid.substr(2)},
      {"too short", valid.substr(0, 10)},
      {"pixels cut off", valid.substr(0, valid.size() - 5)},
      {"odd bit count", BuildBmp({2, 2, 7, BI_RGB, {}, {}, std::string(16, '\0')})},
      {"no width", BuildBmp({0, 2, 24, BI_RGB, {}, {}, std::string(16, '\0')})},
      {"huge", BuildBmp({100000, 100000, 24, BI_RGB, {}, {}, std::string(16, '\0')})},
      {"unknown compression", BuildBmp({2, 2, 24, 9, {}, {}, std::string(16, '\0')})},
      {"run-length at 24 bits", BuildBmp({2, 2, 24, BI_RLE8, {}, {}, std::string(16, '\0')})},
  };
  // Every damaged input has to throw EInvalidGraphic and leave the earlier 3x3 aqua picture
  // untouched. Ten bytes is shorter than the 14-byte file header, and the 7-bit case has a bit
  // count no format uses.
  TOwn<TBitmap> b = SolidBitmap(3, 3, clAqua);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(LoadBytes(b.get(), c.bytes), EInvalidGraphic);
    EXPECT_EQ(b->Width(), 3);
    EXPECT_EQ(PixelAt(b.get(), 1, 1), RGB(0, 255, 255));
  }
}

TEST(Bitmaps, ResizingKeepsThePictureAndConvertingKeepsItsColours) {
  TOwn<TBitmap> b = SolidBitmap(4, 4, clBlue, pf32bit);
  // The overlapping area keeps its pixels and the new area is white; the later format changes keep
  // both colours.
  b->SetSize(6, 3);
  EXPECT_EQ(PixelAt(b.get(), 3, 2), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(b.get(), 5, 0), RGB(255, 255, 255));  // new area white
  b->SetPixelFormat(pf24bit);
  EXPECT_EQ(b->PixelFormat(), pf24bit);
  EXPECT_EQ(PixelAt(b.get(), 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(b.get(), 5, 2), RGB(255, 255, 255));
  b->SetPixelFormat(pf1bit);
  EXPECT_EQ(PixelAt(b.get(), 5, 2), RGB(255, 255, 255));
  b->SetPixelFormat(pf8bit);
  EXPECT_EQ(PixelAt(b.get(), 5, 2), RGB(255, 255, 255));

  TOwn<TBitmap> empty = Make<TBitmap>();
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(empty->Handle(), nullptr);
  // An empty bitmap stays empty while its height is 0, even with a width set, and it saves no
  // bytes at all.
  empty->SetWidth(5);
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(SavedBytes(empty.get()), "");
}

TEST(Bitmaps, CopiesAreIndependentAndHandlesAreAdopted) {
  TOwn<TBitmap> a = SolidBitmap(5, 5, clRed);
  a->SetTransparentColor(clLime);
  TOwn<TBitmap> copy = Make<TBitmap>();
  // The copy gets its own pixels and keeps the transparent colour and pixel format; filling it
  // leaves the source red.
  copy->Assign(a.get());
  copy->Canvas()->Brush()->SetColor(clBlue);
  copy->Canvas()->FillRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(PixelAt(a.get(), 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(copy->TransparentColor(), clLime);
  EXPECT_EQ(copy->PixelFormat(), pf24bit);
  // Assigning null empties the bitmap.
  copy->Assign(nullptr);
  EXPECT_TRUE(copy->Empty());

  // A device-dependent bitmap becomes a DIB section with its pixels.
  HDC screen = GetDC(nullptr);
  // A device-dependent bitmap is filled here, and the test then gives it to the TBitmap.
  HBITMAP ddb = CreateCompatibleBitmap(screen, 6, 4);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, ddb);
  RECT r{0, 0, 6, 4};
  HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
  FillRect(dc, &r, teal);
  DeleteObject(teal);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  TOwn<TBitmap> adopted = Make<TBitmap>();
  adopted->SetHandle(ddb);
  EXPECT_EQ(adopted->Width(), 6);
  EXPECT_EQ(adopted->Height(), 4);
  DIBSECTION ds;
  // GetObject fills a full DIBSECTION only for a DIB section, so this shows that the adopted
  // handle was converted, with its teal pixels kept.
  EXPECT_EQ(GetObjectW(adopted->Handle(), sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(PixelAt(adopted.get(), 5, 3), RGB(0, 128, 128));
}

TEST(Bitmaps, TransparentDrawingLeavesTheTransparentColourOut) {
  TOwn<TBitmap> glyph = SolidBitmap(4, 4, clFuchsia);
  glyph->Canvas()->Brush()->SetColor(clBlue);
  glyph->Canvas()->FillRect(Rect(1, 1, 3, 3));
  EXPECT_EQ(glyph->TransparentMode(), tmAuto);
  // In tmAuto the transparent colour is read from the bottom-left pixel.
  EXPECT_EQ(glyph->TransparentColor(), TColor(RGB(255, 0, 255)));  // the bottom-left pixel

  TOwn<TBitmap> target = SolidBitmap(8, 8, clGreen);
  target->Canvas()->Draw(0, 0, glyph.get());  // opaque
  EXPECT_EQ(PixelAt(target.get(), 0, 0), RGB(255, 0, 255));

  // Transparent is still off above, so the fuchsia was drawn; with it on, fuchsia is left out and
  // the green shows through.
  glyph->SetTransparent(true);
  target = SolidBitmap(8, 8, clGreen);
  target->Canvas()->Draw(0, 0, glyph.get());
  EXPECT_EQ(PixelAt(target.get(), 0, 0), RGB(0, 128, 0));
  EXPECT_EQ(PixelAt(target.get(), 3, 3), RGB(0, 128, 0));
  EXPECT_EQ(PixelAt(target.get(), 1, 2), RGB(0, 0, 255));

  target = SolidBitmap(8, 8, clGreen);
  // Stretching 4 to 8 doubles each pixel: the blue centre (1..2) covers 2..5, so (3,4) is blue,
  // while the corner at (0,7) is left out.
  target->Canvas()->StretchDraw(Rect(0, 0, 8, 8), glyph.get());
  EXPECT_EQ(PixelAt(target.get(), 0, 7), RGB(0, 128, 0));
  EXPECT_EQ(PixelAt(target.get(), 3, 4), RGB(0, 0, 255));

  // A fixed colour: now blue is left out and magenta drawn.
  glyph->SetTransparentColor(clBlue);
  // Setting a colour switches the mode to tmFixed; with the glyph drawn at (2,2), its fuchsia
  // (0,0) is drawn and its blue (1,1) is left out at (3,3).
  EXPECT_EQ(glyph->TransparentMode(), tmFixed);
  target = SolidBitmap(8, 8, clGreen);
  target->Canvas()->Draw(2, 2, glyph.get());
  EXPECT_EQ(PixelAt(target.get(), 2, 2), RGB(255, 0, 255));
  EXPECT_EQ(PixelAt(target.get(), 3, 3), RGB(0, 128, 0));
  // clDefault puts the mode back to tmAuto.
  glyph->SetTransparentColor(clDefault);
  EXPECT_EQ(glyph->TransparentMode(), tmAuto);
}

TEST(Bitmaps, MaskMakesTheColourWhiteAndTheRestBlack) {
  TOwn<TBitmap> b = SolidBitmap(10, 3, clFuchsia);
  b->Canvas()->SetPixels(0, 0, clRed);
  b->Canvas()->SetPixels(9, 2, clBlack);
  b->Canvas()->SetPixels(4, 1, TColor(RGB(254, 0, 255)));  // close is not equal
  // Only pixels exactly equal to the colour turn white; all others turn black and the bitmap
  // becomes 1 bit per pixel.
  b->Mask(clFuchsia);
  EXPECT_EQ(b->PixelFormat(), pf1bit);
  auto* top = static_cast<const std::uint8_t*>(b->ScanLine(0));
  // The first pixel is in the top bit: red pixel 0 is 0 and the fuchsia pixels 1..7 are 1, which
  // gives 0x7F.
  EXPECT_EQ(top[0], 0x7F);  // pixel 0 black, 1..7 white
  EXPECT_EQ(PixelAt(b.get(), 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(b.get(), 5, 0), RGB(255, 255, 255));
  EXPECT_EQ(PixelAt(b.get(), 4, 1), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(b.get(), 9, 2), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(b.get(), 8, 2), RGB(255, 255, 255));
}

TEST(Bitmaps, LoadsBitmapResources) {
  HINSTANCE user32 = GetModuleHandleA("user32.dll");
  TOwn<TBitmap> b = Make<TBitmap>();
  b->LoadFromResourceID(user32, 32760);  // OBM_CHECK
  EXPECT_FALSE(b->Empty());
  // A failed resource load throws EResNotFound and keeps the image that was loaded before.
  EXPECT_THROW(b->LoadFromResourceName(GetModuleHandleW(nullptr), "NO_SUCH_BITMAP"), EResNotFound);
  EXPECT_FALSE(b->Empty());
}

// ---- icons ----

TEST(Icons, ReadsTheImageClosestToTheSystemSizeAndDrawsIt) {
  std::string ico = BuildIco({{16, RGB(0, 0, 255)}, {32, RGB(255, 0, 0)}});
  TOwn<TIcon> icon = Make<TIcon>();
  EXPECT_TRUE(icon->Empty());
  EXPECT_EQ(icon->Handle(), nullptr);
  LoadBytes(icon.get(), ico);
  ASSERT_NE(icon->Handle(), nullptr);
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Height(), 32);
  // Saving gives back exactly the bytes that were loaded, not a rebuilt single image.
  EXPECT_EQ(SavedBytes(icon.get()), ico);
  // An icon cannot be resized, so setting its width throws.
  EXPECT_THROW(icon->SetWidth(16), EInvalidGraphicOperation);

  TOwn<TBitmap> target = SolidBitmap(40, 40, clLime);
  target->Canvas()->Draw(4, 4, icon.get());
  // Drawn at (4,4), (10,10) is icon x=6 in the red opaque half, and (30,10) is icon x=26 in the
  // transparent half, where the lime shows.
  EXPECT_EQ(PixelAt(target.get(), 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(target.get(), 30, 10), RGB(0, 255, 0));  // transparent half

  TOwn<TIcon> copy = Make<TIcon>();
  copy->Assign(icon.get());
  // The copy has its own handle but the same file bytes.
  EXPECT_NE(copy->Handle(), icon->Handle());
  EXPECT_EQ(copy->Width(), 32);
  EXPECT_EQ(SavedBytes(copy.get()), ico);

  TOwn<TIcon> fromHandle = Make<TIcon>();
  fromHandle->SetHandle(CopyIcon(icon->Handle()));
  EXPECT_EQ(fromHandle->Width(), 32);
  // An icon made only from a handle has no file bytes to write, so saving it throws.
  EXPECT_THROW(SavedBytes(fromHandle.get()), EInvalidGraphicOperation);
}

TEST(Icons, RejectsDamagedIconData) {
  std::string ico = BuildIco({{16, RGB(0, 0, 255)}});
  std::string wrongType = ico;
  // Byte 2 is the low byte of the type field, which must be 1; 2 is another type.
  wrongType[2] = 2;
  std::string badOffset = ico;
  // Byte 18 is the low byte of the image offset (6+12). Setting it to 127 makes the 1128-byte
  // image run past the 1150-byte file.
  badOffset[18] = '\x7F';
  std::string tooMany = ico;
  // A count of 9 with one directory entry makes the directory run past the data; the 12-byte
  // prefix cuts the directory itself short.
  tooMany[4] = 9;
  TOwn<TIcon> icon = Make<TIcon>();
  LoadBytes(icon.get(), ico);
  for (const std::string& bytes : {std::string("BM123456789012345678901234"), wrongType, badOffset, tooMany,
                                   ico.substr(0, 12)}) {
    // Each failure keeps the 16-pixel icon loaded before the loop.
    EXPECT_THROW(LoadBytes(icon.get(), bytes), EInvalidGraphic);
    EXPECT_EQ(icon->Width(), 16);
  }
}

// ---- pictures ----

TEST(Pictures, LoadFromFileChoosesTheGraphicByExtension) {
  TempDir dir;
  TOwn<TBitmap> bmp = SolidBitmap(3, 3, clRed);
  bmp->SaveToFile(dir.AnsiPath() + "p.bmp");
  bmp->SaveToFile(dir.AnsiPath() + "upper.BMP");
  WriteFileBytes(dir.File(L"p.ico"), BuildIco({{16, RGB(1, 2, 3)}}));
  WriteFileBytes(dir.File(L"p.xyz"), "whatever");

  TOwn<TPicture> picture = Make<TPicture>();
  picture->OnChange = MakeEvent<&TCounter::Count>(&counter);
  changes = 0;
  // The graphic class is chosen by extension, without regard to case (the .BMP file at 1550), and
  // each load fires OnChange once.
  picture->LoadFromFile(dir.AnsiPath() + "p.bmp");
  EXPECT_TRUE(Is<TBitmap>(picture->Graphic()));
  EXPECT_EQ(picture->Width(), 3);
  EXPECT_EQ(changes, 1);
  picture->LoadFromFile(dir.AnsiPath() + "upper.BMP");
  EXPECT_TRUE(Is<TBitmap>(picture->Graphic()));
  picture->LoadFromFile(dir.AnsiPath() + "p.ico");
  EXPECT_TRUE(Is<TIcon>(picture->Graphic()));
  try {
    // An unknown extension throws with the extension in the message and keeps the icon loaded
    // before.
    picture->LoadFromFile(dir.AnsiPath() + "p.xyz");
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(UTF8Encode(e.Message()), "Unknown picture file extension (.xyz)");
  }
  EXPECT_TRUE(Is<TIcon>(picture->Graphic()));
  EXPECT_THROW(picture->LoadFromFile(dir.AnsiPath() + "missing.bmp"), EFOpenError);

  // Asking for the bitmap replaces the icon; a change to it reaches the picture.
  changes = 0;
  // Bitmap() replaces the icon with an empty bitmap, which fires once, and resizing that bitmap
  // fires again through the picture, which gives 2.
  TBitmap* b = picture->Bitmap();
  EXPECT_TRUE(b->Empty());
  b->SetSize(2, 2);
  EXPECT_EQ(changes, 2);

  TOwn<TPicture> copy = Make<TPicture>();
  copy->Assign(picture.get());
  // Assign copies the graphic into a new object of its own; assigning null clears it.
  EXPECT_NE(copy->Graphic(), picture->Graphic());
  EXPECT_EQ(copy->Width(), 2);
  copy->Assign(nullptr);
  EXPECT_EQ(copy->Graphic(), nullptr);
}
