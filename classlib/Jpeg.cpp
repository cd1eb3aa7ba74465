/*
 * Decodes JPEG data with libjpeg into an in-memory BMP file image, which TJPEGImage loads into its
 * TBitmap. The original bytes are kept for saving and for decoding again when the pixel format
 * changes. libjpeg errors travel through setjmp and longjmp: JpegErrorExit formats the message and
 * jumps back into JpegStep, and TJpegDecoder::Run turns that into EInvalidGraphic. Compressed data
 * comes from a memory source that supplies a fake end marker past the end, so truncated input
 * decodes as far as it goes. The decompressor is created before the source is attached and is
 * destroyed only when creation succeeded.
 */
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace {

// libjpeg ends on an error by calling error_exit, which must not return:
// it jumps back into the step that made the call. No C++ exception ever
// passes through libjpeg's frames.
struct TJpegError {
  // Must stay the first member: cinfo->err points at it, and JpegErrorExit casts that pointer back
  // to the whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  // The text is saved in the struct before the jump, because Run reads it after the libjpeg frames
  // are gone.
  err->pub.format_message(cinfo, err->message);
  // Lands in JpegStep's setjmp. The value 1 makes setjmp return nonzero there.
  std::longjmp(err->jump, 1);
}

// Warnings, including the end-of-file warning from FillInputBuffer, arrive here and are dropped,
// so decoding carries on.
void JpegOutputMessage(j_common_ptr) {}  // warnings are not shown

// Source of compressed data in memory, as a 6b data source manager.
struct TJpegSource {
  jpeg_source_mgr pub;
  const JOCTET* data;
  std::size_t size;
};

// The data is attached before decoding starts, so there is nothing to set up.
void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  // Past the end: a fake end-of-image marker, as libjpeg's own file source does.
  static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
  // Only a warning is raised, so error_exit is not called and the rest of the picture can still
  // decode.
  WARNMS(cinfo, JWRN_JPEG_EOF);
  // The marker is static, so the pointer stays valid after this function returns.
  cinfo->src->next_input_byte = eoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  // libjpeg may ask to skip zero or a negative count, and both are ignored.
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // Example: with 10 bytes left and count 12, 10 are used up, leaving 2. The fake marker then
  // supplies 2 bytes, the loop ends because 2 > 2 is false, and both bytes are skipped.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Runs one step of libjpeg calls; false when libjpeg reported an error.
// The step may hold nothing that needs destruction, since an error jumps
// over its frames back to here.
template <class F> [[gnu::noinline]] bool JpegStep(TJpegError& err, F& step) {
  // setjmp returns 0 on the direct call. It returns 1 when JpegErrorExit jumps back, which
  // abandons the rest of the step.
  if (setjmp(err.jump)) return false;
  step();
  return true;
}

// A decompressor over JPEG data, destroyed with the object.
class TJpegDecoder {
 public:
  explicit TJpegDecoder(const std::string& data) {
    // The error manager is installed before jpeg_create_decompress, because creation itself can
    // report errors through it.
    cinfo_.err = jpeg_std_error(&err_.pub);
    err_.pub.error_exit = &JpegErrorExit;
    err_.pub.output_message = &JpegOutputMessage;
    // Run throws if creation fails. created_ is set only after it succeeds, so the destructor
    // calls jpeg_destroy_decompress only on a created struct.
    Run([this] { jpeg_create_decompress(&cinfo_); });
    created_ = true;
    source_.pub.init_source = &InitSource;
    source_.pub.fill_input_buffer = &FillInputBuffer;
    source_.pub.skip_input_data = &SkipInputData;
    source_.pub.resync_to_restart = &jpeg_resync_to_restart;
    source_.pub.term_source = &TermSource;
    // The source reads the string's bytes in place, so that string must outlive the decoder. In
    // DecodeToBmp it does.
    source_.pub.next_input_byte = reinterpret_cast<const JOCTET*>(data.data());
    source_.pub.bytes_in_buffer = data.size();
    // Attached after jpeg_create_decompress, which zeroes the struct apart from its error manager.
    cinfo_.src = &source_.pub;
  }
  ~TJpegDecoder() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
  }
  TJpegDecoder(const TJpegDecoder&) = delete;
  TJpegDecoder& operator=(const TJpegDecoder&) = delete;

  // Runs libjpeg calls; their error becomes EInvalidGraphic.
  template <class F> void Run(F step) {
    // msg_code and message are read from err_, which lives in this object and survives the jump.
    if (!JpegStep(err_, step))
      throw EInvalidGraphic(Format("JPEG error #%d: %s", {err_.pub.msg_code, static_cast<const char*>(err_.message)}));
  }

  jpeg_decompress_struct& Info() { return cinfo_; }

 private:
  jpeg_decompress_struct cinfo_{};
  TJpegError err_{};
  TJpegSource source_{};
  bool created_ = false;
};

// Adobe's CMYK JPEGs store the inks inverted.
void CmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr) {
  // A stored value is inverted ink, scaled by K. Example: Y=200 with K=128 gives blue 200*128/255
  // = 100, and K=255 keeps 200.
  const unsigned k = cmyk[3];
  bgr[0] = static_cast<std::uint8_t>(cmyk[2] * k / 255);
  bgr[1] = static_cast<std::uint8_t>(cmyk[1] * k / 255);
  bgr[2] = static_cast<std::uint8_t>(cmyk[0] * k / 255);
}

void Put16(std::vector<std::uint8_t>& v, unsigned x) {
  // Low byte first, as BMP fields are little-endian.
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Decodes to a BMP file image: 24 bits, or 8 bits with a colour table for
// grey pictures and quantized colours.
std::vector<std::uint8_t> DecodeToBmp(const std::string& data, bool quantize) {
  TJpegDecoder decoder(data);
  jpeg_decompress_struct& c = decoder.Info();
  decoder.Run([&c, quantize] {
    // TRUE makes data holding only tables, with no image, an error.
    jpeg_read_header(&c, TRUE);
    // Grey stays grey and becomes 8-bit indexed with a grey ramp. CMYK and YCCK come out as CMYK
    // for CmykToBgr, and every other space comes out as RGB.
    if (c.jpeg_color_space == JCS_GRAYSCALE) c.out_color_space = JCS_GRAYSCALE;
    else if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) c.out_color_space = JCS_CMYK;
    else c.out_color_space = JCS_RGB;
    if (quantize) {
      c.quantize_colors = TRUE;
      // libjpeg picks the colours itself and reports how many it used in actual_number_of_colors.
      c.desired_number_of_colors = 256;
    }
    jpeg_start_decompress(&c);
  });

  // Grey output is stored as indexed even without quantizing.
  const bool indexed = c.quantize_colors || c.out_color_space == JCS_GRAYSCALE;
  const unsigned width = c.output_width, height = c.output_height;
  const unsigned bitCount = indexed ? 8 : 24;
  // BMP rows are padded to multiples of 4 bytes. Width 5 gives (120+31)/32*4 = 16 bytes at 24 bits
  // and (40+31)/32*4 = 8 bytes at 8 bits.
  const std::uint64_t stride64 = ((std::uint64_t(width) * bitCount + 31) / 32) * 4;
  // Pixel data is capped at 256 MiB. The 64-bit stride keeps the product from wrapping.
  if (stride64 * height > (256u << 20)) throw EInvalidGraphic("JPEG image is too large");
  const std::size_t stride = static_cast<std::size_t>(stride64);
  std::vector<RGBQUAD> table;
  if (c.quantize_colors) {
    for (int i = 0; i < c.actual_number_of_colors; ++i) {
      JSAMPLE s[4];
      // The colormap has one row per output component, indexed by colour number.
      for (int k = 0; k < c.out_color_components; ++k) s[k] = c.colormap[k][i];
      std::uint8_t bgr[3];
      if (c.out_color_components == 1) bgr[0] = bgr[1] = bgr[2] = s[0];
      else if (c.out_color_components == 4) CmykToBgr(s, bgr);
      else bgr[0] = s[2], bgr[1] = s[1], bgr[2] = s[0];
      table.push_back(RGBQUAD{bgr[0], bgr[1], bgr[2], 0});
    }
  } else if (indexed) {
    // Grey value v maps to palette entry v, so the samples can be copied in as indices.
    for (int i = 0; i < 256; ++i)
      table.push_back(RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0});
  }

  // A 14-byte file header, a 40-byte BITMAPINFOHEADER and 4 bytes per table entry. A grey picture
  // gives 14+40+1024 = 1078.
  const std::uint32_t headerBytes = 14 + 40 + static_cast<std::uint32_t>(table.size() * 4);
  std::vector<std::uint8_t> bmp;
  bmp.reserve(headerBytes + stride * height);
  // The two bytes "BM" as a little-endian word.
  Put16(bmp, 0x4D42);
  Put32(bmp, static_cast<std::uint32_t>(headerBytes + stride * height));
  // The two reserved words.
  Put32(bmp, 0);
  Put32(bmp, headerBytes);
  // Header size, width and height. A positive height means the rows are stored bottom-up.
  for (std::uint32_t v : {40u, width, height}) Put32(bmp, v);
  Put16(bmp, 1);
  Put16(bmp, bitCount);
  // No compression, the size of the pixel data, zero resolution, the number of colours used (the
  // table size), and zero important colours.
  for (std::uint32_t v : {0u, static_cast<std::uint32_t>(stride * height), 0u, 0u,
                          static_cast<std::uint32_t>(table.size()), 0u})
    Put32(bmp, v);
  for (const RGBQUAD& q : table) bmp.insert(bmp.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  // Zero-fills the pixel area, so the row padding stays zero.
  bmp.resize(headerBytes + stride * height, 0);

  // One row of samples with output_components per pixel: 1 when indexed, 3 for RGB, 4 for CMYK.
  std::vector<JSAMPLE> row(std::size_t(width) * c.output_components);
  std::uint8_t* const pixels = bmp.data() + headerBytes;
  JSAMPLE* const rowData = row.data();
  decoder.Run([&c, pixels, rowData, stride, height, indexed] {
    while (c.output_scanline < c.output_height) {
      // output_scanline is read before jpeg_read_scanlines advances it, so scanline 0 lands in BMP
      // row height-1.
      std::uint8_t* out = pixels + (height - 1 - c.output_scanline) * stride;  // bottom-up
      JSAMPROW rows[1] = {rowData};
      jpeg_read_scanlines(&c, rows, 1);
      // Indexed samples are colour numbers or grey levels and are copied as they are.
      if (indexed) {
        for (unsigned x = 0; x < c.output_width; ++x) out[x] = rowData[x];
      } else if (c.out_color_space == JCS_CMYK) {
        for (unsigned x = 0; x < c.output_width; ++x) CmykToBgr(rowData + 4 * x, out + 3 * x);
      } else {
        for (unsigned x = 0; x < c.output_width; ++x) {
          // RGB samples are written in BGR order.
          out[3 * x] = rowData[3 * x + 2];
          out[3 * x + 1] = rowData[3 * x + 1];
          out[3 * x + 2] = rowData[3 * x];
        }
      }
    }
    // The step captures only references, pointers and plain values, so JpegStep's rule against
    // objects needing destruction holds.
    jpeg_finish_decompress(&c);
  });
  return bmp;
}

bool ScreenHasFewColors() {
  HDC dc = GetDC(nullptr);
  // Bits per pixel times planes gives the screen's colour depth.
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return bits <= 8;
}

}  // namespace

IMPLEMENT_CLASS(TJPEGImage)

void TJPEGImage::Create() {
  TGraphic::Create();
  bitmap_ = New<TBitmap>();
  // The format is chosen once, from the screen at creation.
  pixelFormat_ = ScreenHasFewColors() ? jf8Bit : jf24Bit;
}

void TJPEGImage::Destroy() {
  FreeAndNil(bitmap_);
  TGraphic::Destroy();
}

void TJPEGImage::Assign(TPersistent* source) {
  // Assigning to itself changes nothing.
  if (source == this) return;
  if (!source) {
    data_.clear();
    // A null source empties both the data and the bitmap.
    bitmap_->Assign(nullptr);
    Changed(this);
    return;
  }
  if (auto* j = Cast<TJPEGImage>(source)) {
    data_ = j->data_;
    pixelFormat_ = j->pixelFormat_;
    // The decoded bitmap is copied too, so no decoding runs.
    bitmap_->Assign(j->bitmap_);
    Changed(this);
    return;
  }
  // Other sources are left to TGraphic's handling.
  TGraphic::Assign(source);
}

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format) {
  if (format == pixelFormat_) return;
  pixelFormat_ = format;
  // With no data yet, only the setting changes. It applies at the next load.
  if (data_.empty()) return;
  std::vector<std::uint8_t> bmp = DecodeToBmp(data_, pixelFormat_ == jf8Bit);
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  stream->SetBytes(bmp.data(), bmp.size());
  bitmap_->LoadFromStream(*stream);
  Changed(this);
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  // Reads from the stream's current position to its end.
  const std::int64_t size = stream.Size() - stream.Position();
  // Input is capped at 64 MiB, and a position past the end is refused.
  if (size < 0 || size > (64 << 20)) throw EInvalidGraphic("JPEG image is too large");
  std::string data(static_cast<std::size_t>(size), '\0');
  if (size > 0) stream.ReadBuffer(data.data(), static_cast<std::int32_t>(size));
  // Decoding happens before anything is replaced, so a decoding error leaves the old data and
  // bitmap in place.
  std::vector<std::uint8_t> bmp = DecodeToBmp(data, pixelFormat_ == jf8Bit);
  TOwn<TMemoryStream> decoded = Make<TMemoryStream>();
  decoded->SetBytes(bmp.data(), bmp.size());
  bitmap_->LoadFromStream(*decoded);
  // The bytes are kept only after the bitmap has loaded.
  data_ = std::move(data);
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream& stream) {
  // An empty image writes nothing.
  if (!data_.empty()) stream.WriteBuffer(data_.data(), static_cast<std::int32_t>(data_.size()));
}

// The decoded bitmap is stretched to fill rect.
void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) { canvas->StretchDraw(rect, bitmap_); }

void InitializeJpeg() {
  RegisterClasses({TJPEGImage::StaticClass()});
  // Both extensions map to the same class.
  TPicture::RegisterFileFormat("jpg", "JPEG Image File", TJPEGImage::StaticClass());
  TPicture::RegisterFileFormat("jpeg", "JPEG Image File", TJPEGImage::StaticClass());
}

void FinalizeJpeg() { TPicture::UnregisterGraphicClass(TJPEGImage::StaticClass()); }
