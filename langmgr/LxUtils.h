// The text form of fonts used by language files, the parent-font and
// dotted property-path routines of the language manager.
#pragma once

#include "Controls.h"
#include "LxStrUtils.h"

// "Name,Size,Style,Pitch,Colour,Charset", for example
// "Tahoma,9,BI,0,clWindowText,DEFAULT_CHARSET".
WideString FontToString(TFont* font);
// Sets the font to Base (when given), then applies the fields of the text
// (separated by "," or ";"); missing trailing fields keep their
// attributes and a field that cannot be read ends the parsing quietly.
// The font's change notification runs once, at the end.
void StringToFontEx(const WideString& text, TFont* font, TFont* base);
inline void StringToFont(const WideString& text, TFont* font) { StringToFontEx(text, font, nullptr); }
// The letters B, I, U, S of the styles present, in that order.
WideString FontStyleToText(TFontStyles style);
// Each of the four letters present anywhere, in either case.
TFontStyles TextToFontStyle(const WideString& text);

// The control has a parent and takes its font.
bool UsesParentFont(const TControl* control);
// The font of a control's parent, or of a non-control's owner when that
// owner is a control; none otherwise.
TFont* ParentFontOf(const TComponent* component);

// The value of a dotted property path ("Font.Name", "!Font" for a font's
// text form, "Text" of a string list or tree node, "Caption" of a list
// item); empty when a step is missing. With PreferStrings a component
// reference reads as the component's name and other values as text.
TValue GetPropValueByPath(TObject* object, const AnsiString& path, bool preferStrings);
// Writes a dotted property path; class-typed properties take the
// component of that name among Owner's components. Raises on a missing
// step or a value the property cannot take.
void SetPropValueByPath(TObject* object, const AnsiString& path, const WideString& value, TComponent* owner);
bool TrySetPropValueByPath(TObject* object, const AnsiString& path, const WideString& value, TComponent* owner);
