/*
 * Converts fonts to and from a comma- or semicolon-separated text form, finds parent fonts, and
 * reads and writes properties named by dotted paths through runtime type information.
 * StringToFontEx splits the text with ExtractToken and passes each trimmed field, by its position,
 * to ApplyFontField. The path routines recurse one segment at a time through class-typed
 * properties and handle special cases only at the final segment. TrySetPropValueByPath wraps the
 * setter and turns a std::exception into false.
 */
#include "LxUtils.h"

#include "ComCtrls.h"

namespace {

const TLxCharSet kFontFieldSeparators = MakeCharSet(",;");

// An 8-bit decimal or hex number, as the library reads integers.
bool TryWideToInt(const WideString& text, int& value) { return TryStrToInt(WideStringToAnsi(text), value); }

// Applies field Index (0-based) of a font text; raises when the field
// cannot be read and the parsing must end.
void ApplyFontField(TFont& font, int index, const WideString& field) {
  int number = 0;
  // A field that is empty or cannot be read is skipped, so the font keeps that attribute from the
  // base or from before.
  switch (index) {
    case 0:
      if (!field.empty()) font.SetName(field);
      break;
    case 1:
      if (!field.empty() && TryWideToInt(field, number)) font.SetSize(number);
      break;
    // Applied even when the field is empty, so an empty style field clears every style taken from
    // the base.
    case 2: font.SetStyle(TextToFontStyle(field)); break;
    case 3:
      if (!field.empty() && TryWideToInt(field, number) && number >= fpDefault && number <= fpFixed)
        font.SetPitch(static_cast<TFontPitch>(number));
      break;
    case 4:
      if (!field.empty()) font.SetColor(StringToColor(WideStringToAnsi(field)));
      break;
    case 5: {
      std::int64_t charset = 0;
      if (field.empty()) break;
      // A charset identifier is tried first, then a number in 0..255, which is the form
      // FontToString writes when no identifier exists.
      if (IdentToCharset(WideStringToAnsi(field), charset)) font.SetCharset(static_cast<TFontCharset>(charset));
      else if (TryWideToInt(field, number) && number >= 0 && number <= 255)
        font.SetCharset(static_cast<TFontCharset>(number));
      break;
    }
    default: break;  // fields after the sixth are read and ignored
  }
}

}  // namespace

// Uses the same letters that TextToFontStyle reads, so a style survives the round trip.
WideString FontStyleToText(TFontStyles style) {
  WideString text;
  if (style.Contains(fsBold)) text += WideChar('B');
  if (style.Contains(fsItalic)) text += WideChar('I');
  if (style.Contains(fsUnderline)) text += WideChar('U');
  if (style.Contains(fsStrikeOut)) text += WideChar('S');
  return text;
}

TFontStyles TextToFontStyle(const WideString& text) {
  TFontStyles style;
  for (const WideChar c : text) {
    switch (c) {
      case 'B': case 'b': style.Include(fsBold); break;
      case 'I': case 'i': style.Include(fsItalic); break;
      case 'U': case 'u': style.Include(fsUnderline); break;
      case 'S': case 's': style.Include(fsStrikeOut); break;
      default: break;
    }
  }
  return style;
}

WideString FontToString(TFont* font) {
  AnsiString charset;
  // A charset without an identifier is written as its number.
  if (!CharsetToIdent(font->Charset(), charset)) charset = IntToStr(font->Charset());
  return WideFormat(WIDE("%s,%d,%s,%d,%s,%s"), {font->Name(), font->Size(), FontStyleToText(font->Style()),
                                               static_cast<int>(font->Pitch()), ColorToString(font->Color()), charset});
}

void StringToFontEx(const WideString& text, TFont* font, TFont* base) {
  if (!font) return;
  // The handler is detached so that each field's setter stays silent. It is restored and Changed
  // runs once, even after an exception.
  const TNotifyEvent handler = font->OnChange;
  font->OnChange.Clear();
  try {
    if (base) font->Assign(base);
    const auto length = static_cast<int>(text.size());
    int pos = 1;
    // The loop ends once pos passes the length. "Arial," therefore yields only one field, while in
    // "Arial,,B" the empty size field keeps the size.
    for (int index = 0; pos <= length; ++index)
      ApplyFontField(*font, index, Trim(ExtractToken(text, pos, kFontFieldSeparators)));
  } catch (const std::exception&) {
    // The fields applied so far stay.
  }
  font->OnChange = handler;
  font->Changed();
}

// All three must hold: a control, a parent, and ParentFont set.
bool UsesParentFont(const TControl* control) { return control && control->Parent() && control->ParentFont(); }

// A control without a parent gives null; its owner is not consulted.
TFont* ParentFontOf(const TComponent* component) {
  if (auto* control = Cast<TControl>(const_cast<TComponent*>(component)))
    return control->Parent() ? control->Parent()->Font() : nullptr;
  auto* owner = component ? Cast<TControl>(component->Owner()) : nullptr;
  return owner ? owner->Font() : nullptr;
}

// ---- dotted property paths ----

namespace {

// The first segment and the rest of a dotted path.
std::pair<AnsiString, AnsiString> SplitFirstSegment(const AnsiString& path) {
  const std::size_t dot = path.find('.');
  if (dot == AnsiString::npos) return {path, AnsiString()};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

// Gives null when the property is missing or is not class-typed.
TObject* ObjectOfPathStep(TObject* object, const AnsiString& name) {
  const TPropInfo* prop = GetPropInfo(object, name);
  return prop && prop->Kind() == TTypeKind::tkClass ? GetObjectProp(object, prop) : nullptr;
}

}  // namespace

// For "Font.Name", "Font" is resolved here and "Name" is read from the font object. "!Font" reads
// the object's Font property and returns its whole text form. For an integer property with an
// identifier mapping, the identifier text is returned instead of the number.
TValue GetPropValueByPath(TObject* object, const AnsiString& path, bool preferStrings) {
  if (!object) return {};
  const auto [first, rest] = SplitFirstSegment(path);
  if (!rest.empty()) {
    TObject* next = ObjectOfPathStep(object, first);
    return next ? GetPropValueByPath(next, rest, preferStrings) : TValue();
  }
  if (auto* strings = Cast<TStrings>(object); strings && SameText(path, "Text")) return strings->Text();
  if (auto* item = Cast<TListItem>(object); item && SameText(path, "Caption")) return item->Caption();
  if (auto* node = Cast<TTreeNode>(object); node && SameText(path, "Text")) return node->Text();
  if (path == "!Font") {
    auto* font = Cast<TFont>(ObjectOfPathStep(object, "Font"));
    return font ? TValue(FontToString(font)) : TValue();
  }
  const TPropInfo* prop = GetPropInfo(object, path);
  if (!prop) return {};
  if (prop->Kind() == TTypeKind::tkClass) {
    TObject* held = GetObjectProp(object, prop);
    // Without preferStrings, the referenced object's address is returned as a 64-bit integer.
    if (!preferStrings) return TValue(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(held)));
    auto* component = Cast<TComponent>(held);
    return component ? TValue(component->Name()) : TValue();
  }
  AnsiString ident;
  const bool named = (prop->Kind() == TTypeKind::tkInteger || prop->Kind() == TTypeKind::tkInt64) &&
                     prop->PropType->IntToIdent && prop->PropType->IntToIdent(GetOrdProp(object, prop), ident);
  if (named) return TValue(ident);
  if (prop->Kind() == TTypeKind::tkWString) return TValue(GetWideStrProp(object, prop));
  return preferStrings ? TValue(GetPropValueText(object, prop)) : prop->Get(object);
}

// Nested steps pass a null owner, so a class-typed property below the first segment is always set
// to null. At the top level, an empty name also sets null.
void SetPropValueByPath(TObject* object, const AnsiString& path, const WideString& value, TComponent* owner) {
  if (!object) throw EPropertyError(Format("Property %s does not exist", {path}));
  const auto [first, rest] = SplitFirstSegment(path);
  if (!rest.empty()) {
    TObject* next = ObjectOfPathStep(object, first);
    if (!next) throw EPropertyError(Format("Property %s does not exist", {first}));
    return SetPropValueByPath(next, rest, value, nullptr);
  }
  const TPropInfo* prop = GetPropInfo(object, path);
  if (!prop) throw EPropertyError(Format("Property %s does not exist", {path}));
  switch (prop->Kind()) {
    case TTypeKind::tkLString:
    // Both 8-bit and wide string properties are written through the wide setter.
    case TTypeKind::tkWString: SetWideStrProp(object, prop, value); break;
    case TTypeKind::tkClass: {
      const AnsiString name = WideStringToAnsi(value);
      SetObjectProp(object, prop, owner && !name.empty() ? owner->FindComponent(name) : nullptr);
      break;
    }
    // Every other kind is converted from text by the library's text setter.
    default: SetPropValueText(object, prop, WideStringToAnsi(value));
  }
}

// Only std::exception is caught; anything else still propagates.
bool TrySetPropValueByPath(TObject* object, const AnsiString& path, const WideString& value, TComponent* owner) {
  try {
    SetPropValueByPath(object, path, value, owner);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
