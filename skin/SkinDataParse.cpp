// The skin component's parse of a skin description into elements,
// colours and caption buttons, and the elements derived from them.
#include <algorithm>

#include "ClassesWin.h"
#include "QuickIni.h"
#include "SkinData.h"
#include "SkinDraw.h"

namespace {

// Section that holds the window frame, caption text and menu bar keys read by ReadBorders,
// ReadTitle and ReadMenuBar.
const char* const kPersonality = "Personality";

// Only an upper bound: AtMost(9, 4) gives 4, while smaller values, negatives included, pass
// unchanged.
int AtMost(int value, int limit) { return value > limit ? limit : value; }

void Fill(TBitmap* bitmap, const TRect& rect, TColor colour) {
  bitmap->Canvas()->Brush()->SetColor(colour);
  bitmap->Canvas()->FillRect(rect);
}

// A copy of a bitmap mirrored left to right, 24 bits per pixel.
TOwn<TBitmap> MirroredCopy(TBitmap* source) {
  TOwn<TBitmap> copy = Make<TBitmap>();
  copy->Assign(source);
  copy->SetPixelFormat(pf24bit);
  MirrorHorizontally(copy.get());
  return copy;
}

// Draws one frame of an element with its own margins and tile flag, always as a horizontal strip;
// BuildComboImages draws frame k of each element into the same 50 x 21 cell.
void DrawElement(HDC dc, const TRect& rect, TDataSkinObject& element, int frame, bool transparent) {
  DrawSkinPart(dc, rect, element.Bitmap.get(), element.Margins(), frame, element.FrameCount, transparent,
               element.Tile != 0, false);
}

}  // namespace

// An absent or empty key gives defaultColour. Later readers pass colours read earlier as their
// defaults, so ReadColours must run before them.
TColor TSkinData::ReadColour(const AnsiString& section, const AnsiString& key, TColor defaultColour) const {
  const AnsiString text = ini_->ReadText(section, key, "");
  return text.empty() ? defaultColour : static_cast<TColor>(ParseColourText(text));
}

// The colour changes only when the R, G and B keys are all present and not negative; each value is
// cut to its low byte, so R=300 gives 44. Otherwise the caller's value stays, for example clNone
// in ReadTitle.
void TSkinData::ReadRgbKeys(const AnsiString& section, const AnsiString& name, TColor& colour) const {
  const int r = ini_->ReadNumber(section, name + "R", -1);
  const int g = ini_->ReadNumber(section, name + "G", -1);
  const int b = ini_->ReadNumber(section, name + "B", -1);
  if (r >= 0 && g >= 0 && b >= 0) colour = static_cast<TColor>(RGB(r & 0xFF, g & 0xFF, b & 0xFF));
}

void TSkinData::ParseSkinDescription() {
  // Also a parse that fails part way has changed elements.
  ++generation_;
  // The order matters. ReadColours fills ColorButtonText and ColorButtonFace before the element
  // readers use them as defaults, and FixFrameCounts and the Build steps below need every element
  // already read.
  ReadBorders();
  ReadColours();
  ReadCaptionButtons();
  ReadButtons();
  ReadTitle();

  SkinProgress = ReadProgressElement();
  SkinProgressChunk = ReadElement("Progress.Chunk");
  ReadMenuBar();
  SkinGroupBoxEdge = ReadElement("GroupBoxEdge");
  SkinGroupBox = ReadBoxLabelElement("GroupBox");
  SkinTabs = ReadBorderElement("Tabs", "Border");
  SkinStatusBarEdges = ReadElement("StatusBarEdges");
  SkinTabPane = ReadElement("Tab.Pane");
  if (SkinTabPane) {
    // Each margin of the tab pane is capped at 4 pixels; a LeftWidth of 9 becomes 4.
    SkinTabPane->LeftWidth = AtMost(SkinTabPane->LeftWidth, 4);
    SkinTabPane->TopHeight = AtMost(SkinTabPane->TopHeight, 4);
    SkinTabPane->RightWidth = AtMost(SkinTabPane->RightWidth, 4);
    SkinTabPane->BottomHeight = AtMost(SkinTabPane->BottomHeight, 4);
  }
  SkinToolBars = ReadElement("ToolBars");
  SkinComboButton = ReadBorderElement("ComboButton", "****");
  SkinSunkEdge = ReadElement("SunkEdge");
  // Bitmap2 gets a mirror of the button image as it was read, before BuildComboImages replaces
  // Bitmap with the composed combo strip.
  if (HasImage(SkinComboButton.get()))
    SkinComboButton->Bitmap2 = MirroredCopy(SkinComboButton->Bitmap.get());
  SkinExtraImages = ReadElement("ExtraImages");
  SkinHeaderbar = ReadElement("Headerbar");
  SkinMenuItem = ReadElement("MenuItem");
  SkinMenuBackground = ReadElement("MenuBackground");
  SkinScrollbar = ReadElement("Scrollbar");
  SkinHorzScroll = ReadElement("HorzScroll");
  SkinVertScroll = ReadElement("VertScroll");
  SkinHorzScrollThumb = ReadElement("HorzScrollThumb");
  SkinVertScrollThumb = ReadElement("VertScrollThumb");
  SkinTrackThumbHorz = ReadElement("Trackbar.ThumbHorz");
  SkinTrackThumbVert = ReadElement("Trackbar.ThumbVert");
  SkinTrackThumbLeft = ReadElement("Trackbar.ThumbLeft");
  SkinTrackThumbRight = ReadElement("Trackbar.ThumbRight");
  SkinTrackThumbUp = ReadElement("Trackbar.ThumbUp");
  SkinTrackThumbDown = ReadElement("Trackbar.ThumbDown");
  SkinUpDownHorz = ReadBorderElement("UpDown.Horz", "GlyphImage");
  SkinUpDownVert = ReadBorderElement("UpDown.Vert", "GlyphImage");
  SkinTrack = ReadElement("Track");
  // Without a Track section, the element comes from the executable's TRACK bitmap resource with
  // fixed margins; the vertical track falls back the same way.
  if (!SkinTrack) SkinTrack = LoadResourceElement("TRACK");
  SkinTrackVert = ReadElement("TRACKVERT");
  if (!SkinTrackVert) SkinTrackVert = LoadResourceElement("TRACKVERT");

  // Frame counts are forced only after reading, because BuildComboImages sizes its strip by
  // SkinSunkEdge's count and BuildComboArrow needs the Style 2 that BuildComboImages sets.
  FixFrameCounts();
  BuildComboImages();
  BuildComboArrow();
  // The gradient is built before this skin's form colour is sampled: it
  // blends the form colour that stood before (the system face colour at
  // the first load), which gives the tool bars their look.
  BuildToolbarGradient();
  FormColor = SampleFormColor();
  ButtonFaceBrush.reset(CreateSolidBrush(ColorToRGB(ColorButtonFace)));
  // Only a parse that gets this far clears the no-skin state.
  noSkin_ = false;
}

void TSkinData::ReadBorders() {
  TDataSkinBorder* const sides[] = {SkinBorderLeft.get(), SkinBorderRight.get(), SkinBorderTop.get(),
                                    SkinBorderBottom.get()};
  const char* const names[] = {"Left", "Right", "Top", "Bottom"};
  for (int i = 0; i < 4; ++i) {
    TDataSkinBorder& e = *sides[i];
    const AnsiString side = names[i];
    LoadMemberBitmap(e.Bitmap.get(), ini_->ReadText(kPersonality, side, ""));
    // The two size keys are read as a pair and take their meaning from the side: LeftTopHeight 30
    // becomes the left strip's TopHeight, TopTopHeight 30 the top strip's LeftWidth.
    const int first = ini_->ReadNumber(kPersonality, side + "TopHeight", 0);
    const int second = ini_->ReadNumber(kPersonality, side + "BotHeight", 0);
    // The side strips keep their caption and bottom parts, the top and
    // bottom strips their left and right parts.
    const bool upright = i < 2;
    e.TopHeight = upright ? first : 0;
    e.BottomHeight = upright ? second : 0;
    e.LeftWidth = upright ? 0 : first;
    e.RightWidth = upright ? 0 : second;
    e.FrameCount = ini_->ReadNumber(kPersonality, side + "Frame", 1);
    e.Tile = AtMost(ini_->ReadNumber(kPersonality, side + "Stretch", 1), 1);
    e.Trans = ini_->ReadNumber(kPersonality, side + "Trans", 1);
  }
}

void TSkinData::ReadColours() {
  const char* const section = "Colours";
  ColorWindowText = ReadColour(section, "WindowText", clWindowText);
  ColorButtonFace = ReadColour(section, "ButtonFace", clBtnFace);
  ColorScrollbar = ReadColour(section, "Scrollbar", clScrollBar);
  ColorHilightText = ReadColour(section, "HilightText", clHighlightText);
  ColorHilight = ReadColour(section, "Hilight", clHighlight);
  // Menubar falls back to the ButtonFace just read from this skin, not to the system colour, so it
  // must follow that line.
  ColorMenubar = ReadColour(section, "Menubar", ColorButtonFace);
  ColorMenu = ReadColour(section, "Menu", clMenu);
  ColorMenuText = ReadColour(section, "MenuText", clMenuText);
  ColorButtonText = ReadColour(section, "ButtonText", clBtnText);
  ColorButtonHilight = ReadColour(section, "ButtonHilight", clBtnHighlight);
  ColorButtonLight = ReadColour(section, "Buttonlight", clBtnHighlight);
  ColorButtonShadow = ReadColour(section, "ButtonShadow", clBtnShadow);
  ColorButtonDkShadow = ReadColour(section, "ButtonDkShadow", cl3DDkShadow);
  ColorMenuBarText = ReadColour(section, "MenuBarText", clMenuText);
  ColorTitleTextActive = ReadColour(section, "TitleTextActive", clCaptionText);
  ColorTitleTextNoActive = ReadColour(section, "TitleTextNoActive", clInactiveCaptionText);
}

void TSkinData::ReadCaptionButtons() {
  // Rebuilt on each parse: first the buttons from the description, then exactly three MDI buttons
  // appended at the end, which ReadMdiControls relies on.
  SkinCaptionButtons.clear();
  std::vector<AnsiString> sections = ini_->SectionNames();
  // Keeps sections whose upper-case name starts with BUTTON, except the fixed names Buttons,
  // Button.Radio, Button.CheckBox and Button. A section with Action -1 is dropped too unless it
  // sets Visibility to 0; a missing Visibility counts as -1 here.
  std::erase_if(sections, [&](const AnsiString& s) {
    const AnsiString upper = UpperCase(s);
    return upper == "BUTTONS" || upper == "BUTTON.RADIO" || upper == "BUTTON.CHECKBOX" || upper == "BUTTON" ||
           upper.rfind("BUTTON", 0) != 0 ||
           (ini_->ReadNumber(s, "Action", 0) == -1 && ini_->ReadNumber(s, "Visibility", -1) != 0);
  });

  // Holds the point of the last maximize button with visibility 2 seen so far. Sections are
  // handled in SectionNames order, so a help button only finds a point from a section listed
  // before it.
  bool remembered = false;
  POINT point{};
  for (const AnsiString& s : sections) {
    auto b = std::make_unique<TDataSkinSysButton>(UpperCase(s));
    b->Action = ini_->ReadNumber(s, "Action", 0);
    b->Align = ini_->ReadNumber(s, "Align", 0);
    b->Xcoord = ini_->ReadNumber(s, "Xcoord", 0);
    b->Ycoord = ini_->ReadNumber(s, "Ycoord", 0);
    b->Visibility = ini_->ReadNumber(s, "Visibility", 0);
    b->Visibility1 = ini_->ReadNumber(s, "Visibility1", b->Action == -1 ? -1 : 0);
    b->CombineOp = ini_->ReadNumber(s, "CombineOp", -1);
    b->FrameCount = ini_->ReadNumber(s, "frame", 0);
    LoadMemberBitmap(b->Bitmap.get(), ini_->ReadText(s, "ButtonImage", ""));

    // A help button goes where a maximize button with visibility 2 is.
    if (b->Action == 1 && b->Visibility == 2) {
      point = POINT{b->Xcoord, b->Ycoord};
      remembered = true;
    } else if (b->Action == 4) {
      b->Xcoord = remembered ? point.x : 0;
      b->Ycoord = remembered ? point.y : 0;
    }
    // Without a frame count it is inferred from the image's proportions.
    if (b->FrameCount == 0) {
      b->FrameCount = 6;
      TBitmap* image = b->Bitmap.get();
      if (!image->Empty()) {
        // A width-to-height ratio up to 3.8 means three frames, above it six: 57 x 19 gives 3.0
        // and three frames, 114 x 19 gives 6.0 and six. An empty image keeps six, negative actions
        // always get six, and actions 3 and 11 lose their image.
        b->FrameCount = static_cast<double>(image->Width()) / image->Height() <= 3.8 ? 3 : 6;
        if (b->Action < 0) b->FrameCount = 6;
      }
      if (b->Action == 3 || b->Action == 11) b->Bitmap->Assign(nullptr);
    }
    SkinCaptionButtons.push_back(std::move(b));
  }
  // Actions 7 to 9 become the three MDI buttons; their images and positions come from
  // ReadMdiControls.
  for (int action = 7; action <= 9; ++action) {
    auto b = std::make_unique<TDataSkinSysButton>("MDICONTROLS");
    b->Action = action;
    b->Align = b->Visibility = b->Visibility1 = 100;
    b->FrameCount = 4;
    SkinCaptionButtons.push_back(std::move(b));
  }
  ReadMdiControls();
}

void TSkinData::ReadMdiControls() {
  TOwn<TBitmap> image = Make<TBitmap>();
  LoadMemberBitmap(image.get(), ini_->ReadText("MDICONTROLS", "Image", ""));
  if (image->Empty()) return;
  // The image holds twelve equal columns, four frames for each button. For example, a 192-pixel
  // image gives a = 16: button i copies x 64i to 64i + 64, and Xcoord is 60, 40 and 20 for i = 0,
  // 1, 2.
  const int a = image->Width() / 12, h = image->Height();
  const std::size_t first = SkinCaptionButtons.size() - 3;
  for (int i = 0; i < 3; ++i) {
    TDataSkinSysButton& b = *SkinCaptionButtons[first + i];
    b.Bitmap = NewBitmap(4 * a, h);
    BitBlt(b.Bitmap->Canvas()->Handle(), 0, 0, 4 * a, h, image->Canvas()->Handle(), 4 * a * i, 0, SRCCOPY);
    b.Xcoord = (a + 4) * (3 - i);
  }
}

void TSkinData::ReadButtons() {
  const char* const section = "Buttons";
  TDataSkinButton& b = *SkinButtons;
  b.LeftWidth = ini_->ReadNumber(section, "LeftWidth", 0);
  b.RightWidth = ini_->ReadNumber(section, "RightWidth", 0);
  b.TopHeight = ini_->ReadNumber(section, "TopHeight", 0);
  b.BottomHeight = ini_->ReadNumber(section, "BottomHeight", 0);
  b.Trans = ini_->ReadNumber(section, "Trans", 0);
  b.Tile = ini_->ReadNumber(section, "Tile", 0);
  // Tile above 1 is reset to 0, which DrawSkinPart treats as stretching.
  if (b.Tile > 1) b.Tile = 0;
  LoadMemberBitmap(b.Bitmap.get(), ini_->ReadText(section, "Bitmap", ""));
  LoadMemberBitmap(b.CheckBitmap.get(), ini_->ReadText(section, "CheckButton", ""));
  LoadMemberBitmap(b.RadioBitmap.get(), ini_->ReadText(section, "RadioButton", ""));
  b.NormalColour = static_cast<TColor>(ini_->ReadNumber(section, "NormalColour", -1));
  b.MouseOverColour = static_cast<TColor>(ini_->ReadNumber(section, "MouseOverColour", -1));
  b.PressedColour = static_cast<TColor>(ini_->ReadNumber(section, "PressedColour", -1));
  b.RadioButtonFrame = ini_->ReadNumber(section, "RadioButtonFrame", 0);
  b.CheckButtonFrame = ini_->ReadNumber(section, "CheckButtonFrame", 0);
  // The Has flags record whether each second colour was given at all. ReadColour below falls back
  // to the button text colour, so without these flags a default could not be told apart from a set
  // value.
  b.HasNormalColour2 = !ini_->ReadText(section, "NormalColour2", "").empty();
  b.HasMouseOverColour2 = !ini_->ReadText(section, "MouseOverColour2", "").empty();
  b.HasPressedColour2 = !ini_->ReadText(section, "PressedColour2", "").empty();
  b.NormalColour2 = ReadColour(section, "NormalColour2", ColorButtonText);
  b.MouseOverColour2 = ReadColour(section, "MouseOverColour2", ColorButtonText);
  b.PressedColour2 = ReadColour(section, "PressedColour2", ColorButtonText);
}

void TSkinData::ReadTitle() {
  TDataSkinTitle& t = *SkinTitle;
  LoadMemberBitmap(t.Bitmap.get(), ini_->ReadText(kPersonality, "TextBack", ""));
  t.LeftWidth = ini_->ReadNumber(kPersonality, "TextShift", 0);
  t.TopHeight = ini_->ReadNumber(kPersonality, "TextShiftVert", 0);
  t.RightWidth = ini_->ReadNumber(kPersonality, "TextRightClip", 0);
  t.BottomHeight = 0;
  t.TextAlignment = ini_->ReadNumber(kPersonality, "TextAlignment", 0);
  t.Textbackground = ini_->ReadNumber(kPersonality, "Textbackground", 0);
  t.TXTBackleft = ini_->ReadNumber(kPersonality, "TXTBackleft", 0);
  t.TXTBackRight = ini_->ReadNumber(kPersonality, "TXTBackRight", 0);
  t.FontHeight = ini_->ReadNumber("Fonts", "FontHeight", 14);
  t.ActiveTextColor = clNone;
  t.InActiveTextColor = clNone;
  ReadRgbKeys(kPersonality, "ActiveText", t.ActiveTextColor);
  ReadRgbKeys(kPersonality, "InActiveText", t.InActiveTextColor);
}

void TSkinData::ReadMenuBar() {
  // Cleared first, so a skin without a menuBar key keeps no menu bar from the previous skin.
  SkinMenuBar.reset();
  const AnsiString image = ini_->ReadText(kPersonality, "menuBar", "");
  if (image.empty()) return;
  auto e = std::make_unique<TDataSkinObject>("menuBar");
  LoadMemberBitmap(e->Bitmap.get(), image);
  e->Tile = AtMost(ini_->ReadNumber(kPersonality, "TileMenu", 1), 1);
  e->LeftWidth = ini_->ReadNumber(kPersonality, "TileLeftMenu", 1);
  e->RightWidth = ini_->ReadNumber(kPersonality, "TileRightMenu", 1);
  SkinMenuBar = std::move(e);
}

// The shared first step of the element readers. A section without its image key yields no element,
// so optional elements stay null and callers must test them. Style, margins, Trans and Tile
// default to 0.
template <class E>
std::unique_ptr<E> TSkinData::ReadElementAs(const AnsiString& section, const AnsiString& imageKey) {
  const AnsiString image = ini_->ReadText(section, imageKey, "");
  if (image.empty()) return nullptr;
  auto e = std::make_unique<E>(section);
  LoadMemberBitmap(e->Bitmap.get(), image);
  e->Style = ini_->ReadNumber(section, "Style", 0);
  e->LeftWidth = ini_->ReadNumber(section, "LeftWidth", 0);
  e->RightWidth = ini_->ReadNumber(section, "RightWidth", 0);
  e->TopHeight = ini_->ReadNumber(section, "TopHeight", 0);
  e->BottomHeight = ini_->ReadNumber(section, "BottomHeight", 0);
  e->Trans = ini_->ReadNumber(section, "Trans", 0);
  e->Tile = ini_->ReadNumber(section, "Tile", 0);
  return e;
}

// Frame may stay 0 for elements that FixFrameCounts does not set, such as Progress.Chunk; FrameOf
// in the drawing code then treats it as one frame.
std::unique_ptr<TDataSkinObject> TSkinData::ReadElement(const AnsiString& section) {
  auto e = ReadElementAs<TDataSkinObject>(section, "Image");
  if (!e) return e;
  e->FrameCount = ini_->ReadNumber(section, "Frame", 0);
  if (e->Tile > 1) e->Tile = 0;
  e->NormalColour = static_cast<TColor>(ini_->ReadNumber(section, "NormalColour", -1));
  e->MouseOverColour = static_cast<TColor>(ini_->ReadNumber(section, "MouseOverColour", -1));
  e->PressedColour = static_cast<TColor>(ini_->ReadNumber(section, "PressedColour", -1));
  e->NormalColour2 = ReadColour(section, "NormalColour2", ColorButtonText);
  e->MouseOverColour2 = ReadColour(section, "MouseOverColour2", ColorButtonText);
  e->PressedColour2 = ReadColour(section, "PressedColour2", ColorButtonText);
  return e;
}

// Like ReadElement but with no Frame key, and with a second bitmap read from the key the caller
// names: Border for tabs, GlyphImage for the up-down controls.
std::unique_ptr<TDataSkinBorder> TSkinData::ReadBorderElement(const AnsiString& section, const AnsiString& secondKey) {
  auto e = ReadElementAs<TDataSkinBorder>(section, "Image");
  if (!e) return e;
  if (e->Tile > 1) e->Tile = 0;
  e->NormalColour = static_cast<TColor>(ini_->ReadNumber(section, "NormalColour", -1));
  e->MouseOverColour = static_cast<TColor>(ini_->ReadNumber(section, "MouseOverColour", -1));
  e->PressedColour = static_cast<TColor>(ini_->ReadNumber(section, "PressedColour", -1));
  e->NormalColour2 = ReadColour(section, "NormalColour2", ColorButtonText);
  e->MouseOverColour2 = ReadColour(section, "MouseOverColour2", ColorButtonText);
  e->PressedColour2 = ReadColour(section, "PressedColour2", ColorButtonText);
  LoadMemberBitmap(e->Bitmap2.get(), ini_->ReadText(section, secondKey, ""));
  return e;
}

// The progress image is under the Bitmap key, its colours are not read, and a Tile above 1 becomes
// 1 rather than 0.
std::unique_ptr<TDataSkinBorder> TSkinData::ReadProgressElement() {
  auto e = ReadElementAs<TDataSkinBorder>("Progress", "Bitmap");
  if (e && e->Tile > 1) e->Tile = 1;
  return e;
}

std::unique_ptr<TDataSkinBoxLabel> TSkinData::ReadBoxLabelElement(const AnsiString& section) {
  auto e = ReadElementAs<TDataSkinBoxLabel>(section, "Image");
  if (!e) return e;
  if (e->Tile > 1) e->Tile = 0;
  e->NormalColour = static_cast<TColor>(ini_->ReadNumber(section, "NormalColour", -1));
  e->MouseOverColour = static_cast<TColor>(ini_->ReadNumber(section, "MouseOverColour", -1));
  e->PressedColour = static_cast<TColor>(ini_->ReadNumber(section, "PressedColour", -1));
  e->NormalColour2 = ReadColour(section, "NormalColour2", ColorButtonText);
  e->MouseOverColour2 = ReadColour(section, "MouseOverColour2", ColorButtonText);
  e->PressedColour2 = ReadColour(section, "PressedColour2", ColorButtonText);
  e->BackgroundAlignment = ini_->ReadNumber(section, "BackgroundAlignment", 0);
  e->BackgroundLeftShift = ini_->ReadNumber(section, "BackgroundLeftShift", 0);
  e->BackgroundRightShift = ini_->ReadNumber(section, "BackgroundRightShift", 0);
  return e;
}

// Loads the named bitmap resource from the main module, with 3-pixel margins on every side and one
// stretched frame.
std::unique_ptr<TDataSkinObject> TSkinData::LoadResourceElement(const AnsiString& name) {
  auto e = std::make_unique<TDataSkinObject>(name);
  e->Bitmap->LoadFromResourceName(MainInstance(), name);
  e->LeftWidth = e->TopHeight = e->RightWidth = e->BottomHeight = 3;
  e->Tile = 0;
  e->FrameCount = 1;
  return e;
}

// Overwrites the Frame the description gave with the count that each control's strip layout uses,
// and skips missing elements. The header bar keeps a count it was given, and the scroll thumbs
// read theirs from a FrameCount key, default 3.
void TSkinData::FixFrameCounts() {
  auto set = [](const auto& element, int frames) {
    if (element) element->FrameCount = frames;
  };
  set(SkinButtons, 5);
  set(SkinTitle, 2);
  if (SkinProgress) SkinProgress->FrameCount = SkinProgress->Style != 0 ? 1 : 2;
  set(SkinMenuBar, 2);
  set(SkinGroupBoxEdge, 2);
  set(SkinGroupBox, 1);
  set(SkinTabs, 5);
  set(SkinStatusBarEdges, 3);
  set(SkinTabPane, 1);
  set(SkinToolBars, 5);
  set(SkinComboButton, 4);
  set(SkinSunkEdge, 4);
  set(SkinExtraImages, 5);
  if (SkinHeaderbar && SkinHeaderbar->FrameCount == 0) SkinHeaderbar->FrameCount = 5;
  set(SkinMenuItem, 5);
  set(SkinMenuBackground, 1);
  set(SkinScrollbar, 23);
  set(SkinHorzScroll, 4);
  set(SkinVertScroll, 4);
  set(SkinHorzScrollThumb, ini_->ReadNumber("HorzScrollThumb", "FrameCount", 3));
  set(SkinVertScrollThumb, ini_->ReadNumber("VertScrollThumb", "FrameCount", 3));
  for (const auto* thumb : {&SkinTrackThumbHorz, &SkinTrackThumbVert, &SkinTrackThumbLeft, &SkinTrackThumbRight,
                            &SkinTrackThumbUp, &SkinTrackThumbDown})
    set(*thumb, 5);
  set(SkinUpDownHorz, 8);
  set(SkinUpDownVert, 8);

  // Check and radio strips without a count: by their frames' usual width.
  auto inferred = [](TBitmap* image) {
    // A frame is taken as 13 pixels wide for strips under 16 high and 16 otherwise, with never
    // fewer than 4 frames: 104 x 13 gives 8, 48 x 16 gives 3 and so 4.
    if (image->Empty()) return 4;
    return std::max(image->Width() / (image->Height() < 16 ? 13 : 16), 4);
  };
  TDataSkinButton& b = *SkinButtons;
  if (b.RadioButtonFrame == 0) b.RadioButtonFrame = inferred(b.RadioBitmap.get());
  if (b.CheckButtonFrame == 0) b.CheckButtonFrame = inferred(b.CheckBitmap.get());
}

void TSkinData::BuildComboImages() {
  // Composes both combo pictures. Each frame of the sunk edge gets the combo button drawn at its
  // right end; the same strip is then mirrored for the sunk edge, so there the button lands on the
  // left.
  if (!SkinSunkEdge || !SkinComboButton) return;
  // The button width is the system scroll-arrow width plus 2; 17 gives 19, so the button covers x
  // 31 to 50 of each 50 x 21 cell.
  const int b = GetSystemMetrics(SM_CXHSCROLL) + 2;
  const int frames = SkinSunkEdge->FrameCount;
  TOwn<TBitmap> strip = NewBitmap(50 * frames, 21);
  Fill(strip.get(), Rect(0, 0, 50 * frames, 21), clSkinTransparent);
  TOwn<TBitmap> scratch = NewBitmap(50, 21);
  HDC dc = scratch->Canvas()->Handle();
  for (int k = 1; k <= frames; ++k) {
    Fill(scratch.get(), Rect(0, 0, 50, 21), clSkinTransparent);
    DrawElement(dc, Rect(0, 0, 50, 21), *SkinSunkEdge, k, SkinSunkEdge->Trans != 0);
    const TRect button = Rect(50 - b, 0, 50, 21);
    DrawElement(dc, button, *SkinComboButton, k, true);
    if (SkinExtraImages)
      DrawFrameCentred(dc, button, SkinExtraImages->Bitmap.get(), k, SkinExtraImages->FrameCount, true);
    // Blanks the inside of the edit part to the transparent colour, leaving a 2-pixel edge; with b
    // = 19 the cleared area is x 2 to 30 and y 2 to 18, right and bottom exclusive.
    Fill(scratch.get(), Rect(2, 2, 49 - b, 18), clSkinTransparent);
    BitBlt(strip->Canvas()->Handle(), 50 * (k - 1), 0, 50, 21, dc, 0, 0, SRCCOPY);
  }
  // Style 2 marks the button as holding the composed strip, which BuildComboArrow tests. The
  // margins keep the 2-pixel edge on the left and the button on the right.
  SkinComboButton->Style = 2;
  SkinComboButton->TopHeight = SkinSunkEdge->TopHeight;
  SkinComboButton->BottomHeight = SkinSunkEdge->BottomHeight;
  SkinComboButton->LeftWidth = 2;
  SkinComboButton->RightWidth = b + 2;
  SkinComboButton->Bitmap->Assign(strip.get());
  MirrorHorizontally(strip.get());
  // After the mirror the button sits at the left, so the sunk edge's margins are swapped compared
  // with the combo button's.
  SkinSunkEdge->Bitmap = std::move(strip);
  SkinSunkEdge->LeftWidth = b + 2;
  SkinSunkEdge->RightWidth = 2;
}

void TSkinData::BuildComboArrow() {
  // Made again at each load: nothing of an earlier skin's arrow stays.
  SkinComboArrow = std::make_unique<TDataSkinObject>("ComboxArrow");
  // Without a sunk edge, the arrow is the combo button image itself, with each exact magenta pixel
  // turned into the button face colour.
  if (!SkinSunkEdge) {
    if (!SkinComboButton) return;
    SkinComboArrow->Bitmap->Assign(SkinComboButton->Bitmap.get());
    ReplaceKeyColor(SkinComboArrow->Bitmap.get(), ColorButtonFace);
    SkinComboArrow->FrameCount = SkinComboButton->FrameCount;
    return;
  }
  if (!SkinComboButton || SkinComboButton->Style != 2) return;
  const int frames = SkinSunkEdge->FrameCount;
  TOwn<TBitmap> arrows = NewBitmap(17 * frames, 17);
  // Cuts a 17 x 17 square from each 50-wide frame at x 50k - 19, y 2; frame 1 is cut at x 31,
  // where the button starts when its width is 19.
  for (int k = 1; k <= frames; ++k)
    BitBlt(arrows->Canvas()->Handle(), 17 * (k - 1), 0, 17, 17, SkinComboButton->Bitmap->Canvas()->Handle(),
           50 * k - 19, 2, SRCCOPY);
  SkinComboArrow->Bitmap = std::move(arrows);
  SkinComboArrow->FrameCount = frames;
}

void TSkinData::BuildToolbarGradient() {
  // c is FormColor still holding the earlier sample. The end colour is c with 15 % gray mixed in,
  // and the start is white with 15 % of the button face mixed in.
  const TColor c = FormColor;
  TColor end = BlendColors(clGray, c, 15);
  const TColor start = BlendColors(ColorButtonFace, clWhite, 15);
  const int level = SaturationLevel(c);
  // Above level 110 (every dark colour reports 200), the end is c mixed with white instead, and
  // c's share falls as the level rises: level 255 gives weight 45, 200 gives 54, 111 gives 70.
  if (level > 110) end = BlendColors(c, clWhite, (5625 - 25 * level) / 140 + 50);
  TOwn<TBitmap> gradient = NewBitmap(10, 40);
  GradientFill(gradient->Canvas()->Handle(), Rect(0, 0, 10, 40), start, end, true);
  // The element survives between loads; only its bitmap and frame count are renewed.
  if (!SkinToolbarGradient) SkinToolbarGradient = std::make_unique<TDataSkinObject>("Toolbar");
  SkinToolbarGradient->Bitmap = std::move(gradient);
  SkinToolbarGradient->FrameCount = 1;
}

TColor TSkinData::SampleFormColor() const {
  TBitmap* top = SkinBorderTop->Bitmap.get();
  if (top->Empty()) return ColorButtonFace;
  // Takes the pixel at one third of the width and one third of the first frame's height, so a 300
  // x 60 strip of 2 frames gives pixel (100, 10). The max keeps a zero frame count from dividing
  // by zero.
  const int frameHeight = top->Height() / std::max(SkinBorderTop->FrameCount, 1);
  return top->Canvas()->Pixels(top->Width() / 3, frameHeight / 3);
}
