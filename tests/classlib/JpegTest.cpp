// JPEG pictures decoded through libjpeg.
#include <gtest/gtest.h>

#include <cstdio>

#include "GraphicsFixtures.h"
#include "Jpeg.h"
#include "TestEnvironment.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// Encodes a picture with libjpeg's compressor: left half red, right half
// blue, or a grey ramp when grey.
std::string EncodeJpeg(int width, int height, bool grey) {
  // The err manager must be attached before jpeg_create_compress. jpeg_set_defaults must follow
  // in_color_space, because it picks the JPEG colour space from it.
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer with malloc and sets out and size when compression
  // finishes.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  // One row buffer of width times components samples is reused for every scanline.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * c.input_components);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < width; ++x) {
      // The ramp runs from 0 at x = 0 to 255 at the last column. For width 64, x = 32 gives 32 *
      // 255 / 63 = 129, the middle grey the grey test expects.
      if (grey) row[x] = static_cast<JSAMPLE>(x * 255 / (width - 1));
      else {
        // For width 32, columns 0 to 15 are red and 16 to 31 are blue.
        const bool left = x < width / 2;
        row[3 * x] = left ? 255 : 0;
        row[3 * x + 1] = 0;
        row[3 * x + 2] = left ? 0 : 255;
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied out before the malloc'd buffer is freed.
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

}  // namespace

TEST(Jpeg, DecodesAKnownPicture) {
  const std::string data = EncodeJpeg(32, 16, false);
  TOwn<TJPEGImage> jpeg = Make<TJPEGImage>();
  EXPECT_TRUE(jpeg->Empty());
  EXPECT_EQ(jpeg->PixelFormat(), jf24Bit);  // a 24-bit screen
  LoadBytes(jpeg.get(), data);
  EXPECT_EQ(jpeg->Width(), 32);
  EXPECT_EQ(jpeg->Height(), 16);
  EXPECT_EQ(jpeg->Bitmap()->PixelFormat(), pf24bit);
  // Tolerances such as 24 allow for the lossy compression at quality 95.
  EXPECT_TRUE(Near(PixelAt(jpeg->Bitmap(), 4, 4), RGB(255, 0, 0), 24));
  EXPECT_TRUE(Near(PixelAt(jpeg->Bitmap(), 28, 12), RGB(0, 0, 255), 24));
  // Saving gives back exactly the bytes that were loaded.
  EXPECT_EQ(SavedBytes(jpeg.get()), data);

  TOwn<TBitmap> target = SolidBitmap(40, 20, clWhite);
  // The picture is drawn at (4,2). Target (8,8) is picture pixel (4,6), red. Column 38 lies past 4
  // + 32 = 36, so it stays white.
  target->Canvas()->Draw(4, 2, jpeg.get());
  EXPECT_TRUE(Near(PixelAt(target.get(), 8, 8), RGB(255, 0, 0), 24));
  EXPECT_EQ(PixelAt(target.get(), 38, 8), RGB(255, 255, 255));
  TOwn<TBitmap> copy = Make<TBitmap>();
  // Assigning to a TBitmap yields the decoded pixels at full size.
  copy->Assign(jpeg.get());
  EXPECT_EQ(copy->Width(), 32);
  EXPECT_TRUE(Near(PixelAt(copy.get(), 28, 12), RGB(0, 0, 255), 24));
}

TEST(Jpeg, GreyPicturesDecodeToEightBitsWithAGreyTable) {
  TOwn<TJPEGImage> jpeg = Make<TJPEGImage>();
  LoadBytes(jpeg.get(), EncodeJpeg(64, 8, true));
  EXPECT_EQ(jpeg->Bitmap()->PixelFormat(), pf8bit);
  EXPECT_TRUE(Near(PixelAt(jpeg->Bitmap(), 0, 3), RGB(0, 0, 0), 12));
  EXPECT_TRUE(Near(PixelAt(jpeg->Bitmap(), 63, 3), RGB(255, 255, 255), 12));
  // The ramp's midpoint encodes 129, so 130 within 12 allows for compression error.
  EXPECT_TRUE(Near(PixelAt(jpeg->Bitmap(), 32, 3), RGB(130, 130, 130), 12));
}

TEST(Jpeg, QuantizesColoursForScreensOfFewColours) {
  const std::string data = EncodeJpeg(32, 16, false);
  TOwn<TJPEGImage> jpeg = Make<TJPEGImage>();
  // The format is chosen before loading, so the first decode is quantized to 8 bits, and the test
  // allows a wider tolerance of 40.
  jpeg->SetPixelFormat(jf8Bit);
  LoadBytes(jpeg.get(), data);
  TBitmap* b = jpeg->Bitmap();
  EXPECT_EQ(b->PixelFormat(), pf8bit);
  EXPECT_TRUE(Near(PixelAt(b, 4, 4), RGB(255, 0, 0), 40));
  EXPECT_TRUE(Near(PixelAt(b, 28, 12), RGB(0, 0, 255), 40));

  // Switching the format decodes the same data again.
  jpeg->SetPixelFormat(jf24Bit);
  EXPECT_EQ(jpeg->Bitmap()->PixelFormat(), pf24bit);
  jpeg->SetPixelFormat(jf8Bit);
  EXPECT_EQ(jpeg->Bitmap()->PixelFormat(), pf8bit);
  EXPECT_EQ(jpeg->Width(), 32);
}

TEST(Jpeg, DamagedDataRaisesAndKeepsThePicture) {
  const std::string data = EncodeJpeg(16, 8, false);
  std::string badFrame = data;
  // The start-of-frame marker's precision byte: libjpeg accepts only 8 bits.
  const std::size_t sof = badFrame.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  badFrame[sof + 4] = 3;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a JPEG", "GIF89a not a jpeg at all"},
      {"empty", ""},
      {"only the start marker", "\xFF\xD8"},
      {"bad frame header", badFrame},
  };
  TOwn<TJPEGImage> jpeg = Make<TJPEGImage>();
  LoadBytes(jpeg.get(), data);
  // After each failed load, the picture still reports the earlier 16-pixel picture and saves its
  // original bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      LoadBytes(jpeg.get(), c.bytes);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      // rfind with position 0 returns 0 only when the message starts with the prefix.
      EXPECT_EQ(UTF8Encode(e.Message()).rfind("JPEG error #", 0), 0u) << UTF8Encode(e.Message());
    }
    EXPECT_EQ(jpeg->Width(), 16);
    EXPECT_EQ(SavedBytes(jpeg.get()), data);
  }

  // A truncated file still gives a picture of its full size.
  const std::string full = EncodeJpeg(128, 64, false);
  LoadBytes(jpeg.get(), full.substr(0, full.size() - 20));
  EXPECT_EQ(jpeg->Width(), 128);
  EXPECT_EQ(jpeg->Height(), 64);
}

TEST(Jpeg, PicturesLoadJpegFilesByExtension) {
  TempDir dir;
  const std::string data = EncodeJpeg(20, 10, false);
  WriteFileBytes(dir.File(L"logo.jpg"), data);
  WriteFileBytes(dir.File(L"logo.JPEG"), data);
  WriteFileBytes(dir.File(L"broken.jpg"), "not a jpeg");
  TOwn<TPicture> picture = Make<TPicture>();
  for (const char* name : {"logo.jpg", "logo.JPEG"}) {
    // Bitmap() first turns the picture into a bitmap, so each load must replace it with a JPEG
    // graphic chosen by the extension, in either case.
    picture->Bitmap();
    picture->LoadFromFile(dir.AnsiPath() + name);
    ASSERT_TRUE(Is<TJPEGImage>(picture->Graphic())) << name;
    EXPECT_EQ(picture->Width(), 20);
  }
  // The failed load raises EInvalidGraphic and leaves the previous JPEG graphic in place.
  EXPECT_THROW(picture->LoadFromFile(dir.AnsiPath() + "broken.jpg"), EInvalidGraphic);
  EXPECT_TRUE(Is<TJPEGImage>(picture->Graphic()));
  EXPECT_EQ(picture->Width(), 20);
}
