// UTF-16 text on a class-library canvas.
#pragma once

#include "Graphics.h"

// Draws with the canvas's font, brush and text flags, no clipping, and
// moves the pen to the end of the text.
void WideCanvasTextOut(TCanvas& canvas, int x, int y, const WideString& text);
TSize WideCanvasTextExtent(TCanvas& canvas, const WideString& text);
int WideCanvasTextWidth(TCanvas& canvas, const WideString& text);
int WideCanvasTextHeight(TCanvas& canvas, const WideString& text);
