// The font text form of language files and the dotted property paths.
#include <gtest/gtest.h>

#include "ActnList.h"
#include "LangTestSupport.h"
#include "LxConsts.h"
#include "LxUtils.h"

namespace {

// FontState is a comparable snapshot of a font. The stream operator lets gtest print both sides
// when a check fails.
struct FontState {
  WideString name;
  int size;
  TFontStyles style;
  TFontPitch pitch;
  TColor color;
  int charset;
  bool operator==(const FontState&) const = default;
};

FontState StateOf(const TFont& f) {
  // The charset is stored as an int, so named and numeric charsets compare alike.
  return {f.Name(), f.Size(), f.Style(), f.Pitch(), f.Color(), static_cast<int>(f.Charset())};
}

std::ostream& operator<<(std::ostream& os, const FontState& s) {
  return os << UTF8Encode(s.name) << "," << s.size << ",style " << s.style.Bits() << ",pitch " << int(s.pitch)
            << ",colour " << s.color << ",charset " << s.charset;
}

// StartFont sets only name, size and style. Pitch, colour and charset keep TFont's defaults, which
// the first test records as its start state.
TOwn<TFont> StartFont() {
  TOwn<TFont> font = Make<TFont>();
  font->SetName(WideString(L"Tahoma"));
  font->SetSize(8);
  font->SetStyle({fsUnderline});
  return font;
}

struct ChangeCounter : TObject {
  int changes = 0;
  void Changed(TObject*) { ++changes; }
};

}  // namespace

TEST(LxFontText, FieldsApplyInOrderAndMissingOrUnreadableOnesKeepTheFont) {
  const FontState start{L"Tahoma", 8, {fsUnderline}, fpDefault, clWindowText, DEFAULT_CHARSET};
  struct Case {
    const wchar_t* text;
    FontState expected;
  };
  // Fields are read in the order name, size, style, pitch, colour, charset. An empty style field
  // clears the style, while a missing one keeps it. Style letters are read in either case and
  // unknown letters such as "x" are skipped. ';' also separates fields, spaces are trimmed and
  // extra fields are ignored. An empty name, an unreadable size, pitch 9 and an unknown charset
  // each keep the old value without stopping the parsing. "$00FF0000" is read as clBlue.
  const Case cases[] = {
      {L"Arial,12", {L"Arial", 12, {fsUnderline}, fpDefault, clWindowText, DEFAULT_CHARSET}},
      {L"Arial,12,,2", {L"Arial", 12, {}, fpFixed, clWindowText, DEFAULT_CHARSET}},
      {L"Arial,12,bi", {L"Arial", 12, {fsBold, fsItalic}, fpDefault, clWindowText, DEFAULT_CHARSET}},
      {L"Arial,12,xSbu", {L"Arial", 12, {fsBold, fsUnderline, fsStrikeOut}, fpDefault, clWindowText, DEFAULT_CHARSET}},
      // An unreadable colour ends the parsing: colour and character set stay.
      {L"Arial,12,B,1,clNoSuchColour,GB2312_CHARSET", {L"Arial", 12, {fsBold}, fpVariable, clWindowText, DEFAULT_CHARSET}},
      {L" Courier New ; 10 ;S; 1 ;clRed; 134 ;extra", {L"Courier New", 10, {fsStrikeOut}, fpVariable, clRed, 134}},
      {L",x,I,9,$00FF0000,NO_SUCH_CHARSET", {L"Tahoma", 8, {fsItalic}, fpDefault, clBlue, DEFAULT_CHARSET}},
      {L"", start},
  };
  for (const Case& c : cases) {
    const TOwn<TFont> font = StartFont();
    StringToFont(c.text, font.get());
    EXPECT_EQ(StateOf(*font), c.expected) << UTF8Encode(c.text);
  }
}

TEST(LxFontText, AFontReadFromItsOwnTextWritesTheSameText) {
  const TOwn<TFont> font = StartFont();
  // Style is written as capital letters, pitch as a number, and colour and charset by name.
  const WideString text = L"Tahoma,9,BI,0,clWindowText,DEFAULT_CHARSET";
  StringToFont(text, font.get());
  EXPECT_EQ(FontToString(font.get()), text);

  // A colour without a name is written as "$" hex, and a charset without a name as its number.
  for (const wchar_t* sample : {L"Courier New,14,BIUS,2,clRed,GB2312_CHARSET", L"Arial,8,,1,$00123456,3"}) {
    const TOwn<TFont> other = StartFont();
    StringToFont(sample, other.get());
    EXPECT_EQ(FontToString(other.get()), WideString(sample));
  }
}

TEST(LxFontText, ABaseFontIsCopiedFirstAndTheFontTellsOfItsChangeOnce) {
  const TOwn<TFont> base = StartFont();
  StringToFont(L"Arial,14,B,0,clRed,ANSI_CHARSET", base.get());
  const TOwn<TFont> font = Make<TFont>();
  ChangeCounter counter;
  font->OnChange = MakeEvent<&ChangeCounter::Changed>(&counter);
  // The base is copied first and the text is applied after it. The empty name keeps Arial, and
  // only the size changes, to 10.
  StringToFontEx(L",10", font.get(), base.get());
  EXPECT_EQ(StateOf(*font), (FontState{L"Arial", 10, {fsBold}, fpDefault, clRed, ANSI_CHARSET}));
  // Copying the base and applying the text together raise one change, and the handler is still in
  // place afterwards.
  EXPECT_EQ(counter.changes, 1);
  EXPECT_TRUE(font->OnChange == MakeEvent<&ChangeCounter::Changed>(&counter));
  // With no font the call does nothing and does not throw.
  StringToFontEx(L"Arial", nullptr, base.get());  // no font: nothing happens
}

TEST(LxParentFont, ControlsTakeTheirParentsFontAndOtherComponentsTheirOwnerControls) {
  const TOwn<TWinControl> panel = Make<TWinControl>(nullptr);
  TTestLabel* label = New<TTestLabel>(panel.get());
  // Being owned by the panel is not enough; ParentFontOf needs the label to have a parent.
  EXPECT_FALSE(UsesParentFont(label));
  EXPECT_EQ(ParentFontOf(label), nullptr);
  label->SetParent(panel.get());
  EXPECT_TRUE(UsesParentFont(label));
  EXPECT_EQ(ParentFontOf(label), panel->Font());
  label->SetParentFont(false);
  EXPECT_FALSE(UsesParentFont(label));
  // A TTestGroup gets its owner's font when that owner is a control, and nothing when the owner is
  // a plain component.
  EXPECT_EQ(ParentFontOf(New<TTestGroup>(panel.get())), panel->Font());
  const TOwn<TComponent> plainOwner = Make<TComponent>(nullptr);
  EXPECT_EQ(ParentFontOf(New<TTestGroup>(plainOwner.get())), nullptr);
}

TEST(LxPropertyPath, ReadsValuesAlongDottedPaths) {
  const TOwn<TComponent> owner = Make<TComponent>(nullptr);
  TTestLabel* label = New<TTestLabel>(owner.get());
  label->caption = L"\x6807\x9898";
  TAction* action = New<TAction>(owner.get());
  action->SetName("actGo");
  label->SetAction(action);
  TTestList* list = New<TTestList>(owner.get());
  list->Lines()->Add(L"one");

  EXPECT_EQ(ValueToWide(GetPropValueByPath(label, "Caption", true)), label->caption);
  EXPECT_EQ(ValueToWide(GetPropValueByPath(label, "Font.Name", true)), L"Tahoma");
  // "!Font" reads the whole font in its text form, the same as FontToString.
  EXPECT_EQ(ValueToWide(GetPropValueByPath(label, "!Font", true)), FontToString(label->Font()));
  EXPECT_EQ(ValueToAnsi(GetPropValueByPath(label, "Color", false)), "clWindow");
  EXPECT_EQ(ValueToAnsi(GetPropValueByPath(label, "Action", true)), "actGo");
  // With false, Action comes back as the object's address as an ordinal; with true, as its
  // component name.
  EXPECT_EQ(ValueToOrd(GetPropValueByPath(label, "Action", false)), reinterpret_cast<std::intptr_t>(action));
  EXPECT_EQ(ValueToAnsi(GetPropValueByPath(label, "Visible", true)), "True");
  // A path can pass through several sub-objects before the last property.
  EXPECT_EQ(ValueToAnsi(GetPropValueByPath(list, "Lines.AnsiStrings.Text", true)), "one\r\n");
  TListView* listView = New<TListView>(owner.get());
  listView->Items()->Add()->SetCaption("alpha");
  TTreeView* treeView = New<TTreeView>(owner.get());
  treeView->Items()->Add(nullptr, "root");
  EXPECT_EQ(ValueToAnsi(GetPropValueByPath(listView->Items()->Item(0), "Caption", true)), "alpha");
  EXPECT_EQ(ValueToAnsi(GetPropValueByPath(treeView->Items()->Item(0), "Text", true)), "root");
  // A missing path or a null root gives an empty value rather than throwing.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(GetPropValueByPath(label, "Missing.Name", true)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(GetPropValueByPath(nullptr, "Caption", true)));
}

TEST(LxPropertyPath, WritesValuesByTheRulesOfTheirKindsAndReportsFailures) {
  const TOwn<TComponent> owner = Make<TComponent>(nullptr);
  TTestLabel* label = New<TTestLabel>(owner.get());
  TAction* action = New<TAction>(owner.get());
  action->SetName("actGo");

  SetPropValueByPath(label, "Caption", L"\x6807\x9898", nullptr);
  // Numbers may be negative or "$" hex ("$10" gives 16). Enum names are trimmed, sets are written
  // in brackets, and a component is found by name in the owner.
  SetPropValueByPath(label, "Font.Height", L"-20", nullptr);
  SetPropValueByPath(label, "Color", L"clRed", nullptr);
  SetPropValueByPath(label, "Width", L"$10", nullptr);
  SetPropValueByPath(label, "Align", L" alTop ", nullptr);
  SetPropValueByPath(label, "Anchors", L"[akLeft,akRight]", nullptr);
  SetPropValueByPath(label, "Action", L"actGo", owner.get());
  EXPECT_EQ(label->caption, L"\x6807\x9898");
  EXPECT_EQ(label->Font()->Height(), -20);
  EXPECT_EQ(label->Color(), clRed);
  EXPECT_EQ(label->Width(), 16);
  EXPECT_EQ(label->Align(), alTop);
  EXPECT_EQ(label->Anchors(), (TAnchors{akLeft, akRight}));
  EXPECT_EQ(label->Action(), action);
  // Without an owner a component reference is cleared.
  SetPropValueByPath(label, "Action", L"actGo", nullptr);
  EXPECT_EQ(label->Action(), nullptr);

  EXPECT_THROW(SetPropValueByPath(label, "Missing", L"x", nullptr), EPropertyError);
  // A missing property throws EPropertyError, whether it is the last step of the path or one in
  // the middle.
  EXPECT_THROW(SetPropValueByPath(label, "Missing.Name", L"x", nullptr), EPropertyError);
  // TrySetPropValueByPath returns false on a value it cannot read, and leaves the property
  // unchanged.
  EXPECT_FALSE(TrySetPropValueByPath(label, "Color", L"clNoSuchColour", nullptr));
  EXPECT_EQ(label->Color(), clRed);
  EXPECT_TRUE(TrySetPropValueByPath(label, "Hint", L"h", nullptr));
}

TEST(LxConstTexts, TheTableHoldsEightBitTextsAndTheComponentsCredit) {
  // Words the code page cannot show lose their characters, not the rest.
  EXPECT_EQ(AnsiStringToWide(LxConstText(TLxConstText::Confirm)),
            GetACP() == 936 ? L"\x786E\x8BA4(&O)" : L"?" L"?(&O)");
  const WideString credit = AnsiStringToWide(LxConstText(TLxConstText::AuthorCredit));
  EXPECT_FALSE(credit.empty());
  const TOwn<TComponent> owner = Make<TComponent>(nullptr);
  // Each of the three component classes reports the same credit text as its author.
  for (const TLxComponent* component : std::initializer_list<const TLxComponent*>{
           New<TLxHashLangFileStorage>(owner.get()), New<TLxLangManager>(owner.get()),
           New<TLxLangTranslator>(owner.get())})
    EXPECT_EQ(component->GetComponentInfo().Author, credit) << component->ClassName();
  // Released at shut-down, made again when asked for.
  FreeLxConstTexts();
  // After the texts are freed, the next request builds them again with the same credit.
  EXPECT_EQ(AnsiStringToWide(LxConstText(TLxConstText::AuthorCredit)), credit);
}
