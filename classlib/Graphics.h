// Colours, fonts, pens, brushes, canvases and the graphic classes:
// bitmaps over DIB sections, icons and the picture with its loader of
// file formats.
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <type_traits>

#include "Classes.h"
#include "SyncObjs.h"

// ---- geometry ----

using TRect = RECT;
using TPoint = POINT;
using TSize = SIZE;

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return TRect{left, top, left + width, top + height}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

// ---- GDI handles ----

struct TGdiObjectDeleter {
  void operator()(void* h) const { DeleteObject(static_cast<HGDIOBJ>(h)); }
};
// Sole ownership of a GDI object (font, pen, brush, bitmap, region).
template <class H> using TGdiHandle = std::unique_ptr<std::remove_pointer_t<H>, TGdiObjectDeleter>;

// A memory context of its own with a bitmap selected, for copying
// between bitmaps.
class TMemoryDC {
 public:
  explicit TMemoryDC(HBITMAP bitmap);
  ~TMemoryDC();
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  HDC Handle() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// ---- colours ----

// 0x00BBGGRR, or a system colour 0xFF0000nn (nn = COLOR_ index).
enum TColor : std::int32_t {
  clBlack = 0x000000,
  clMaroon = 0x000080,
  clGreen = 0x008000,
  clOlive = 0x008080,
  clNavy = 0x800000,
  clPurple = 0x800080,
  clTeal = 0x808000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clRed = 0x0000FF,
  clLime = 0x00FF00,
  clYellow = 0x00FFFF,
  clBlue = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clAqua = 0xFFFF00,
  clLtGray = 0xC0C0C0,
  clDkGray = 0x808080,
  clWhite = 0xFFFFFF,
  clMoneyGreen = 0xC0DCC0,
  clSkyBlue = 0xF0CAA6,
  clCream = 0xF0FBFF,
  clMedGray = 0xA4A0A0,
  clNone = 0x1FFFFFFF,
  clDefault = 0x20000000,
  clSystemColor = -0x1000000,  // 0xFF000000
  clScrollBar = clSystemColor + COLOR_SCROLLBAR,
  clBackground = clSystemColor + COLOR_BACKGROUND,
  clActiveCaption = clSystemColor + COLOR_ACTIVECAPTION,
  clInactiveCaption = clSystemColor + COLOR_INACTIVECAPTION,
  clMenu = clSystemColor + COLOR_MENU,
  clWindow = clSystemColor + COLOR_WINDOW,
  clWindowFrame = clSystemColor + COLOR_WINDOWFRAME,
  clMenuText = clSystemColor + COLOR_MENUTEXT,
  clWindowText = clSystemColor + COLOR_WINDOWTEXT,
  clCaptionText = clSystemColor + COLOR_CAPTIONTEXT,
  clActiveBorder = clSystemColor + COLOR_ACTIVEBORDER,
  clInactiveBorder = clSystemColor + COLOR_INACTIVEBORDER,
  clAppWorkSpace = clSystemColor + COLOR_APPWORKSPACE,
  clHighlight = clSystemColor + COLOR_HIGHLIGHT,
  clHighlightText = clSystemColor + COLOR_HIGHLIGHTTEXT,
  clBtnFace = clSystemColor + COLOR_BTNFACE,
  clBtnShadow = clSystemColor + COLOR_BTNSHADOW,
  clGrayText = clSystemColor + COLOR_GRAYTEXT,
  clBtnText = clSystemColor + COLOR_BTNTEXT,
  clInactiveCaptionText = clSystemColor + COLOR_INACTIVECAPTIONTEXT,
  clBtnHighlight = clSystemColor + COLOR_BTNHIGHLIGHT,
  cl3DDkShadow = clSystemColor + COLOR_3DDKSHADOW,
  cl3DLight = clSystemColor + COLOR_3DLIGHT,
  clInfoText = clSystemColor + COLOR_INFOTEXT,
  clInfoBk = clSystemColor + COLOR_INFOBK,
  clHotLight = clSystemColor + COLOR_HOTLIGHT,
  clGradientActiveCaption = clSystemColor + COLOR_GRADIENTACTIVECAPTION,
  clGradientInactiveCaption = clSystemColor + COLOR_GRADIENTINACTIVECAPTION,
  clMenuHighlight = clSystemColor + COLOR_MENUHILIGHT,
  clMenuBar = clSystemColor + COLOR_MENUBAR,
};

// The RGB value of a colour: system colours resolved with GetSysColor.
COLORREF ColorToRGB(TColor color);
// Names of the colour constants ("clBtnFace"); false when there is none.
bool ColorToIdent(std::int64_t color, AnsiString& ident);
bool IdentToColor(const AnsiString& ident, std::int64_t& color);
// A constant's name, else "$" and eight hex digits.
AnsiString ColorToString(TColor color);
// A constant's name, or a number (decimal, or hex after "$" or "0x");
// EConvertError otherwise.
TColor StringToColor(const AnsiString& text);
const TTypeInfo* TypeInfoOf(TColor*);

// A font's character set: the system's *_CHARSET values.
enum TFontCharset : std::uint8_t {};
// Names of the character-set constants ("GB2312_CHARSET").
bool CharsetToIdent(std::int64_t charset, AnsiString& ident);
bool IdentToCharset(const AnsiString& ident, std::int64_t& charset);
const TTypeInfo* TypeInfoOf(TFontCharset*);

DECLARE_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
DECLARE_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
DECLARE_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
DECLARE_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
             pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
DECLARE_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)

class TBitmap;
class TCanvas;
class TGraphic;

// ---- pens, brushes and fonts ----

// Base of fonts, pens and brushes: OnChange tells the owner (a canvas,
// a control) that the object changed.
class TGraphicsObject : public TPersistent {
  DECLARE_CLASS(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;
  virtual void Changed();
};

class TFont : public TGraphicsObject {
  DECLARE_CLASS(TFont, TGraphicsObject)
 public:
  void Create();
  void Assign(TPersistent* source) override;

  // The face name is UTF-16, so face names outside the code page survive.
  const WideString& Name() const { return name_; }
  void SetName(const WideString& name);
  void SetName(const AnsiString& name) { SetName(AnsiStringToWide(name)); }
  // Height in pixels (negative: character height; positive: cell height).
  int Height() const { return height_; }
  void SetHeight(int height);
  // Size in points, converted with PixelsPerInch.
  int Size() const;
  void SetSize(int size);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset);

  // The font for these attributes, made on first use and kept until a
  // change; the font object owns it.
  HFONT Handle();
  // Takes the attributes of a system font (the handle stays the caller's),
  // e.g. GetStockObject(DEFAULT_GUI_FONT).
  void SetHandle(HFONT font);
  void AssignLogFont(const LOGFONTW& lf);
  LOGFONTW LogFont() const;

  void Changed() override;

 private:
  void SetAll(const LOGFONTW& lf);
  WideString name_;
  int height_ = 0;
  int pixelsPerInch_ = 96;
  TFontStyles style_;
  TFontPitch pitch_ = fpDefault;
  TColor color_ = clWindowText;
  TFontCharset charset_ = TFontCharset(DEFAULT_CHARSET);
  TGdiHandle<HFONT> handle_;
};

class TPen : public TGraphicsObject {
  DECLARE_CLASS(TPen, TGraphicsObject)
 public:
  void Assign(TPersistent* source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  int Width() const { return width_; }
  void SetWidth(int width);
  // The raster operation a canvas applies when drawing with the pen.
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);
  HPEN Handle();
  void Changed() override;

 private:
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  int width_ = 1;
  TPenMode mode_ = pmCopy;
  TGdiHandle<HPEN> handle_;
};

class TBrush : public TGraphicsObject {
  DECLARE_CLASS(TBrush, TGraphicsObject)
 public:
  void Assign(TPersistent* source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  // A pattern (8 x 8) painted instead of the colour; not owned.
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* bitmap);
  HBRUSH Handle();
  void Changed() override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
  TGdiHandle<HBRUSH> handle_;
};

// ---- canvas ----

DECLARE_ENUM(TCanvasStates, csHandleValid, csFontValid, csPenValid, csBrushValid)
using TCanvasState = TSet<TCanvasStates>;
inline constexpr TCanvasState csAllValid{csHandleValid, csFontValid, csPenValid, csBrushValid};
DECLARE_ENUM(TCanvasOrientation, coLeftToRight, coRightToLeft)

using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

// Drawing on a device context with the canvas's font, pen and brush. The
// context is given (SetHandle: owner drawing, painting) or made by a
// descendant in CreateHandle when first needed.
class TCanvas : public TPersistent {
  DECLARE_CLASS(TCanvas, TPersistent)
 public:
  void Create();
  void Destroy() override;

  // The context with the font, pen and brush selected; EInvalidOperation
  // "Canvas does not allow drawing" when there is none.
  HDC Handle();
  // Binds the canvas to a context (0 unbinds it); the canvas's objects are
  // taken out of the previous one first.
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return dc_ != nullptr; }
  TCanvasState State() const { return state_; }
  // Makes the listed parts valid: the context, then the selected objects.
  void RequiredState(TCanvasState required);

  // Serialises drawing from several threads.
  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return lockCount_; }

  TFont* Font() const { return font_; }
  void SetFont(TFont* font) { font_->Assign(font); }
  TPen* Pen() const { return pen_; }
  void SetPen(TPen* pen) { pen_->Assign(pen); }
  TBrush* Brush() const { return brush_; }
  void SetBrush(TBrush* brush) { brush_->Assign(brush); }
  // ExtTextOut options of TextOut and TextRect (ETO_RTLREADING, ...).
  int TextFlags() const { return textFlags_; }
  void SetTextFlags(int flags) { textFlags_ = flags; }
  // Right-to-left when the text flags read right to left and the window
  // origin is moved.
  TCanvasOrientation CanvasOrientation();
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
  TPoint PenPos();
  void SetPenPos(const TPoint& p) { MoveTo(p.x, p.y); }
  TColor Pixels(int x, int y);
  void SetPixels(int x, int y, TColor color);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  void DrawFocusRect(const TRect& r);
  // Draws a graphic at its own size; a transparent bitmap leaves the
  // pixels of its transparent colour alone.
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  // Copies (stretching) a rectangle of another canvas with CopyMode.
  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);

  // 8-bit text in the system code page.
  void TextOut(int x, int y, const AnsiString& text);
  void TextRect(const TRect& r, int x, int y, const AnsiString& text);
  TSize TextExtent(const AnsiString& text);
  int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
  int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

  virtual void Changing();
  virtual void Changed();
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Descendants that own a context make it here (bitmaps, controls).
  virtual void CreateHandle() {}

 private:
  void SelectFont();
  void SelectPen();
  void SelectBrush();
  void DeselectHandles();
  void FontChanged(TObject*);
  void PenChanged(TObject*);
  void BrushChanged(TObject*);

  HDC dc_ = nullptr;
  TCanvasState state_;
  TFont* font_ = nullptr;
  TPen* pen_ = nullptr;
  TBrush* brush_ = nullptr;
  // The context's own objects, put back when ours are taken out.
  HGDIOBJ savedFont_ = nullptr;
  HGDIOBJ savedPen_ = nullptr;
  HGDIOBJ savedBrush_ = nullptr;
  TPoint penPos_{0, 0};
  int textFlags_ = 0;
  TCopyMode copyMode_ = cmSrcCopy;
  TCriticalSection lock_;
  int lockCount_ = 0;
};

// A canvas of its own drawing on a device context it does not own, let go
// of the context when it goes.
class TBoundCanvas {
 public:
  explicit TBoundCanvas(HDC dc) { canvas_->SetHandle(dc); }
  ~TBoundCanvas() { canvas_->SetHandle(nullptr); }
  TBoundCanvas(const TBoundCanvas&) = delete;
  TBoundCanvas& operator=(const TBoundCanvas&) = delete;
  TCanvas* Get() const { return canvas_.get(); }
  TCanvas* operator->() const { return canvas_.get(); }

 private:
  TOwn<TCanvas> canvas_ = Make<TCanvas>();
};

// Draws one plain line of text (no line break, tab, accelerator prefix or
// complex script; no wrapping, ellipsis or right-to-left reading) where
// DrawText with these flags would, but with every glyph at the advance
// that text measurement (DrawText's DT_CALCRECT) reports. Some renderers
// advance glyphs by other widths: Wine draws a small font whose hinting
// table asks for no smoothing with monochrome-hinted advances, so "1.0.0"
// in 11-pixel Tahoma ends two pixels past its measured width. False, with
// nothing drawn, for any other text, flags or text alignment.
bool DrawTextAtMeasuredAdvances(HDC dc, const WideString& text, const RECT& rect, UINT flags);

// ---- graphics ----

// A picture that can draw itself on a canvas and be read from and
// written to a stream in its file format.
class TGraphic : public TPersistent {
  DECLARE_CLASS(TGraphic, TPersistent)
 public:
  virtual void Create() {}
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // 8-bit file names; EFOpenError / EFCreateError.
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName);
  // Streams "Data" in form descriptions (a glyph, an icon): the graphic's
  // file image (BMP, ICO, JPEG) as LoadFromStream reads it.
  void DefineProperties(TFiler& filer) override;

  TNotifyEvent OnChange;

 protected:
  friend class TCanvas;
  // Paints into Rect (stretched to it).
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  virtual void Changed(TObject* sender);
  void ReadData(TStream& stream) { LoadFromStream(stream); }

 private:
  bool transparent_ = false;
};

using TGraphicClass = TClass;

// Makes a graphic of a class derived from TGraphic.
TGraphic* CreateGraphic(TGraphicClass cls);

DECLARE_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
DECLARE_ENUM(TTransparentMode, tmAuto, tmFixed)

class TBitmapCanvas;

// A bitmap held as a DIB section, stored bottom-up: ScanLine[1] -
// ScanLine[0] is minus the row pitch. pfDevice bitmaps hold 32 bits per
// pixel. Loads BMP files of 1, 4, 8, 16, 24 and 32 bits (RLE included)
// and saves in its own format.
class TBitmap : public TGraphic {
  DECLARE_CLASS(TBitmap, TGraphic)
 public:
  // Defined where the image type is complete.
  TBitmap();
  ~TBitmap() override;
  void Destroy() override;
  void Assign(TPersistent* source) override;

  bool Empty() const override { return width_ <= 0 || height_ <= 0; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int width) override { SetSize(width, height_); }
  void SetHeight(int height) override { SetSize(width_, height); }
  // Keeps the picture at the top left; new area is white.
  void SetSize(int width, int height);
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  // Converts the picture to the format.
  void SetPixelFormat(TPixelFormat format);

  // The DIB section (null while empty). Taking it lets the canvas's
  // context go, so the handle can be selected elsewhere.
  HBITMAP Handle();
  bool HandleAllocated() const { return dib_ != nullptr; }
  // Takes ownership of a bitmap (a DDB is converted to a DIB section).
  void SetHandle(HBITMAP bitmap);
  // Row y (0 at the top) of the pixel data; EInvalidGraphicOperation
  // "Scan line index out of range" outside the picture.
  void* ScanLine(int y);
  TCanvas* Canvas();

  TColor TransparentColor() const;
  // clDefault switches back to automatic mode.
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);
  // Turns the picture into a monochrome mask: the colour white, every
  // other colour black.
  void Mask(TColor transparentColor);

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // An RT_BITMAP resource; EResNotFound.
  void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);
  void LoadFromResourceID(HINSTANCE instance, int id);

 protected:
  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  friend class TBitmapCanvas;
  struct TDib;
  HBITMAP ImageHandle() const;
  void ReplaceImage(std::unique_ptr<TDib> image, TPixelFormat format);
  void FreeContext();
  // A packed DIB (header, colour table, pixels); bitsOffset 0 when the
  // pixels follow the colour table.
  void LoadFromPackedDib(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset);
  void CanvasChanged(TObject*) { Changed(this); }

  std::unique_ptr<TDib> dib_;
  int width_ = 0;
  int height_ = 0;
  TPixelFormat pixelFormat_ = pfDevice;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  TBitmapCanvas* canvas_ = nullptr;
};

// The canvas of a bitmap: a memory context with the bitmap selected.
class TBitmapCanvas : public TCanvas {
  DECLARE_CLASS(TBitmapCanvas, TCanvas)
 public:
  void Create(TBitmap* bitmap);
  void Destroy() override;
  // Takes the bitmap out of the context and frees the context.
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* bitmap_ = nullptr;
  HDC memoryDC_ = nullptr;
  HGDIOBJ savedBitmap_ = nullptr;
};

// An icon: ICO file images are read from streams; the handle is owned.
class TIcon : public TGraphic {
  DECLARE_CLASS(TIcon, TGraphic)
 public:
  void Destroy() override;
  void Assign(TPersistent* source) override;

  bool Empty() const override { return handle_ == nullptr && image_.empty(); }
  int Width() const override;
  int Height() const override;
  // Icons keep their size: EInvalidGraphicOperation "Cannot change the size of an icon".
  void SetWidth(int) override;
  void SetHeight(int) override;
  // The icon (0 while empty). Of an ICO file the image closest to the
  // system's icon size is taken.
  HICON Handle() const { return handle_; }
  // Takes ownership of the icon.
  void SetHandle(HICON icon);
  // EInvalidGraphic "Icon image is not valid" for anything but an ICO image.
  void LoadFromStream(TStream& stream) override;
  // Writes the ICO image the icon was read from; an icon given only as a
  // handle has none (EInvalidGraphicOperation).
  void SaveToStream(TStream& stream) override;

 protected:
  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  void NewImage(HICON icon, std::string image);
  HICON handle_ = nullptr;
  std::string image_;  // the ICO file image, when read from one
  int width_ = 0;
  int height_ = 0;
};

// A graphic of any registered format, chosen by the file's extension
// when loading. In form descriptions its "Data" is one byte n, the n
// characters of the graphic's class name, then the graphic's own file
// image (BMP, ICO, JPEG); n = 0 means no graphic.
class TPicture : public TPersistent {
  DECLARE_CLASS(TPicture, TPersistent)
 public:
  void Destroy() override;
  void Assign(TPersistent* source) override;

  TGraphic* Graphic() const { return graphic_; }
  // Keeps a copy of the graphic (null clears the picture).
  void SetGraphic(TGraphic* graphic);
  // The graphic as a bitmap or icon; an empty one of that kind replaces a
  // graphic of another kind.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* bitmap) { SetGraphic(bitmap); }
  TIcon* Icon();
  void SetIcon(TIcon* icon) { SetGraphic(icon); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // EInvalidGraphic "Unknown picture file extension (.ext)" when no
  // format is registered for the extension.
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName);

  // Extensions without or with their dot ("jpg", ".jpg").
  static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description, TGraphicClass cls);
  static void UnregisterGraphicClass(TGraphicClass cls);
  static TGraphicClass FileFormatClass(const AnsiString& extension);

  void DefineProperties(TFiler& filer) override;
  TNotifyEvent OnChange;

 protected:
  virtual void Changed(TObject* sender);

 private:
  void ReplaceGraphic(TGraphic* graphic);
  void ReadData(TStream& stream);
  TGraphic* graphic_ = nullptr;
};

// A cached 8 x 8 two-colour checker pattern (for Brush.Bitmap); owned by
// the library until FinalizeGraphics.
TBitmap* AllocPatternBitmap(TColor background, TColor foreground);

// Unit start-up: registers the graphic classes and the image list for
// form reading and the BMP and ICO formats with the picture loader. The
// shut-down also frees the patterns and the theme services.
void InitializeGraphics();
void FinalizeGraphics();
