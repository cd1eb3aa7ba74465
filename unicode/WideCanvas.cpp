/*
 * Draws and measures UTF-16 text on a TCanvas. It first brings the canvas handle, font and brush
 * into a valid state, then calls the GDI text routines directly. Drawing goes through
 * ExtTextOutWideOrAnsi; measuring always uses the wide extent call.
 */
#include "WideCanvas.h"

#include "WideSysUtils.h"

void WideCanvasTextOut(TCanvas& canvas, int x, int y, const WideString& text) {
  canvas.Changing();
  canvas.RequiredState({csHandleValid, csFontValid, csBrushValid});
  // On a right-to-left canvas the start point moves right by the text width plus one.
  if (canvas.CanvasOrientation() == coRightToLeft) x += WideCanvasTextWidth(canvas, text) + 1;
  ExtTextOutWideOrAnsi(canvas.Handle(), x, y, static_cast<UINT>(canvas.TextFlags()), nullptr, text.c_str(),
                       static_cast<UINT>(text.size()), nullptr);
  canvas.MoveTo(x + WideCanvasTextWidth(canvas, text), y);
  canvas.Changed();
}

TSize WideCanvasTextExtent(TCanvas& canvas, const WideString& text) {
  canvas.RequiredState({csHandleValid, csFontValid});
  // The wide measure also on the 8-bit platform, where it exists too.
  TSize size{0, 0};
  GetTextExtentPoint32W(canvas.Handle(), text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

int WideCanvasTextWidth(TCanvas& canvas, const WideString& text) { return WideCanvasTextExtent(canvas, text).cx; }

int WideCanvasTextHeight(TCanvas& canvas, const WideString& text) { return WideCanvasTextExtent(canvas, text).cy; }
