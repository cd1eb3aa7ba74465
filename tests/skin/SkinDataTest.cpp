// The skin component read from form descriptions with its package: the
// authored skin as parsed, crafted descriptions for the parser's rules
// and derived elements, and the component's loading rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "../portable/LzhTestEncoder.h"
#include "ClassesWin.h"
#include "Forms.h"
#include "SkinData.h"
#include "SkinDraw.h"
#include "SkinManager.h"
#include "SkinReader.h"
#include "SkinWindowSupport.h"
#include "TestEnvironment.h"

namespace {

// Copies an RCDATA resource of the test program into a string of exactly its bytes.
std::string Resource(const char* name) {
  TOwn<TResourceStream> r = Make<TResourceStream>(MainInstance(), name, RT_RCDATA);
  return std::string(static_cast<const char*>(r->Memory()), static_cast<std::size_t>(r->Size()));
}

// The four bytes of v in memory order, which is little-endian on Windows, matching how the size
// fields are read.
std::string Int32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A form holding one skin component with the given package (none when
// empty) and extra property lines.
TOwn<TComponent> ReadForm(const std::string& package, const std::string& properties = "") {
  // The SkinStream value is written as hex: a 4-byte length, then the package. An empty package
  // gives just a zero length; a 3-byte package, for example, becomes 8 hex digits of length
  // followed by 6 digits of data.
  std::string text = "object Form1: TComponent\n  object SkinData1: TSkinData\n    Active = True\n" + properties;
  text += "    SkinStream = {" + BinToHex(Int32(static_cast<std::int32_t>(package.size())).data(), 4) +
          BinToHex(package.data(), package.size()) + "}\n  end\nend\n";
  TOwn<TComponent> root = Make<TComponent>(nullptr);
  TOwn<TReader> reader = Make<TReader>();
  // The text is read as if streamed from a form, so the component's loading runs as it would for a
  // real form.
  reader->ReadRootComponent(root.get(), ParseFormText(text));
  return root;
}

TSkinData* SkinOf(const TOwn<TComponent>& form) { return Cast<TSkinData>(form->FindComponent("SkinData1")); }

// A 24-bit bitmap of one colour, saved in BMP file form, as the package members are stored.
std::string Bmp(int w, int h, TColor colour) {
  TOwn<TBitmap> b = Make<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  TOwn<TMemoryStream> s = Make<TMemoryStream>();
  b->SaveToStream(*s);
  return std::string(static_cast<const char*>(s->Memory()), static_cast<std::size_t>(s->Size()));
}

// A package of version 20000 from named members.
std::string Package(const std::vector<std::pair<std::string, std::string>>& members, std::int32_t version = 20000) {
  // The image is laid out as: the version, the byte length of the name list, eight zero bytes, the
  // names each ending in CRLF, one 4-byte size per member in the same order, then the members back
  // to back. For one member 'a' of 5 bytes, the name list is 3 bytes and the size field holds 5.
  // The image is then compressed.
  std::string names, sizes, data;
  for (const auto& [name, bytes] : members) {
    names += name + "\r\n";
    sizes += Int32(static_cast<std::int32_t>(bytes.size()));
    data += bytes;
  }
  const std::string image = Int32(version) + Int32(static_cast<std::int32_t>(names.size())) + std::string(8, '\0') +
                            names + sizes + data;
  return lzhtest::Pack(image);
}

// Closes the message boxes of the main thread while alive and keeps
// what the first one said, and whether a watched window was enabled
// while it was open.
class MessageBoxCloser {
 public:
  // The thread is declared last, so watched_ and stop_ are set before Run first reads them.
  explicit MessageBoxCloser(HWND watched = nullptr) : watched_(watched), thread_([this] { Run(); }) {}
  // Stops the polling and waits for the thread; a box opened after this stays open.
  ~MessageBoxCloser() {
    stop_ = true;
    thread_.join();
  }
  std::wstring text, caption;
  bool watchedEnabled = true;

 private:
  void Run() {
    while (!stop_) {
      EnumThreadWindows(
          MainThreadID,
          [](HWND w, LPARAM self) -> BOOL __attribute__((stdcall)) {
            wchar_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            // Sixteen characters hold the dialog class name '#32770'; windows of other classes and
            // hidden dialogs are skipped.
            if (std::wstring(cls) != L"#32770" || !IsWindowVisible(w)) return TRUE;
            auto* closer = reinterpret_cast<MessageBoxCloser*>(self);
            wchar_t buf[256] = {};
            // The box's text is read from its item 0xFFFF and its title from the window text. Each
            // is kept only if nothing was recorded before, so the first box seen wins.
            GetDlgItemTextW(w, 0xFFFF, buf, 256);
            if (closer->text.empty()) closer->text = buf;
            GetWindowTextW(w, buf, 256);
            if (closer->caption.empty()) closer->caption = buf;
            // Sampled while the box is up, so it tells whether the watched window was disabled
            // under it.
            if (closer->watched_) closer->watchedEnabled = IsWindowEnabled(closer->watched_) != FALSE;
            // Posted rather than sent, so this thread never waits on the main thread.
            PostMessageW(w, WM_COMMAND, IDOK, 0);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(this));
      Sleep(20);
    }
  }
  HWND watched_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Reads a package into the component as its "SkinStream" would.
void LoadPackage(TSkinData& skin, const std::string& package) {
  // The same 4-byte length prefix that the SkinStream value has.
  const std::string value = Int32(static_cast<std::int32_t>(package.size())) + package;
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  stream->SetBytes(value.data(), value.size());
  skin.ReadSkinStream(*stream);
}

// The window's caption buttons that stand for no element the skin holds
// (addresses are only compared).
int StaleCaptionButtons(const TSkinForm& skinner, const TSkinData& skin) {
  const auto& held = skin.SkinCaptionButtons;
  int stale = 0;
  // A button is stale when its Element's address matches no element the skin holds; two buttons
  // pointing at freed elements give 2.
  for (const auto& button : skinner.CaptionButtons())
    stale += std::none_of(held.begin(), held.end(), [&](const auto& e) { return e.get() == &button->Element; });
  return stale;
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // Reflected CRC-32 starting from all ones: each bit shifts right, and 0u - (crc & 1u) is
    // either all ones or zero, so the polynomial is XORed in only when a 1 was shifted out. The
    // result is inverted at the end.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

// Lets EXPECT_EQ compare rectangles such as Margins() by their four edges.
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST(SkinData, AuthoredSkinAsTheMainFormReadsIt) {
  TOwn<TComponent> form = ReadForm(Resource("VELQUIN_SKN"));
  TSkinData* skin = SkinOf(form);
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->Active());
  EXPECT_FALSE(skin->NoSkin());
  EXPECT_EQ(skin->SkinControls, TSkinData::kDefaultSkinControls) << "already without xcMenuItem";
  EXPECT_EQ(skin->SkinControls.Bits(), 0x1FFFFBu);
  EXPECT_EQ(skin->Options.Bits(), 0x48u);
  EXPECT_EQ(skin->SkinStore(), "(none)");

  const TDataSkinButton& buttons = *skin->SkinButtons;
  // Margins are left, top, right, bottom.
  EXPECT_EQ(buttons.Margins(), Rect(8, 9, 8, 9)) << "Rightwidth is found as RightWidth";
  EXPECT_EQ(buttons.Trans, 1);
  EXPECT_EQ(buttons.FrameCount, 5);
  EXPECT_EQ(buttons.CheckButtonFrame, 12);
  EXPECT_EQ(buttons.RadioButtonFrame, 8);
  EXPECT_TRUE(buttons.HasMouseOverColour2);
  EXPECT_EQ(buttons.MouseOverColour2, static_cast<TColor>(RGB(0, 0, 128)));
  EXPECT_EQ(buttons.Bitmap->Width(), 150);

  ASSERT_EQ(skin->SkinCaptionButtons.size(), 8u);
  // The expected Action of each of the eight caption buttons, in order.
  const int actions[] = {0, 1, 2, 1, 3, 7, 8, 9};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(skin->SkinCaptionButtons[i]->Action, actions[i]) << i;
  for (std::size_t i = 0; i < 4; ++i) {
    const TDataSkinSysButton& b = *skin->SkinCaptionButtons[i];
    EXPECT_EQ(b.Name, "BUTTON" + std::to_string(i));
    EXPECT_EQ(b.FrameCount, 6);
    EXPECT_EQ(b.Bitmap->Width(), 126);
    EXPECT_EQ(b.Bitmap->Height(), 21);
  }
  EXPECT_TRUE(skin->SkinCaptionButtons[4]->Bitmap->Empty());
  EXPECT_EQ(skin->SkinCaptionButtons[1]->Visibility1, 2);
  for (std::size_t i = 5; i < 8; ++i) {
    const TDataSkinSysButton& mdi = *skin->SkinCaptionButtons[i];
    EXPECT_EQ(mdi.FrameCount, 4);
    EXPECT_EQ(mdi.Visibility, 100);
    EXPECT_EQ(mdi.Bitmap->Width(), 64) << "four 16-pixel frames of the 192-pixel image";
    // Xcoord counts down in steps of 20: 60, 40 and 20 for buttons 5, 6 and 7.
    EXPECT_EQ(mdi.Xcoord, 20 * (8 - static_cast<int>(i)));
  }

  EXPECT_EQ(skin->ColorButtonFace, static_cast<TColor>(RGB(235, 233, 237)));
  EXPECT_EQ(skin->ColorMenubar, static_cast<TColor>(RGB(235, 233, 237)));
  EXPECT_EQ(skin->ColorHilight, static_cast<TColor>(RGB(51, 94, 168)));
  EXPECT_EQ(skin->ColorTitleTextNoActive, static_cast<TColor>(RGB(210, 210, 220)));

  const TDataSkinBorder& left = *skin->SkinBorderLeft;
  EXPECT_EQ(left.Margins(), Rect(0, 26, 0, 4));
  EXPECT_EQ(left.FrameCount, 2);
  EXPECT_EQ(left.Trans, 1);
  EXPECT_EQ(left.Tile, 1);
  EXPECT_EQ(skin->SkinBorderTop->Margins(), Rect(12, 0, 12, 0));
  EXPECT_EQ(skin->SkinBorderTop->Trans, 0);
  // Each caption frame is the strip's height divided by its frame count.
  EXPECT_EQ(skin->SkinBorderTop->Bitmap->Height() / skin->SkinBorderTop->FrameCount, 26) << "the caption height";
  EXPECT_EQ(skin->SkinTitle->FrameCount, 2);
  EXPECT_EQ(skin->SkinTitle->LeftWidth, 24);
  EXPECT_EQ(skin->SkinTitle->RightWidth, 80);
  EXPECT_EQ(skin->SkinTitle->FontHeight, 14);
  EXPECT_EQ(skin->SkinTitle->ActiveTextColor, clNone);

  // Each listed element must exist, have a non-empty image and have the given frame count.
  struct Frames {
    const char* name;
    const TDataSkinObject* element;
    int frames;
  };
  const Frames frames[] = {
      {"MenuItem", skin->SkinMenuItem.get(), 5},        {"MenuBackground", skin->SkinMenuBackground.get(), 1},
      {"Tabs", skin->SkinTabs.get(), 5},                {"Tab.Pane", skin->SkinTabPane.get(), 1},
      {"ComboButton", skin->SkinComboButton.get(), 4},  {"Scrollbar", skin->SkinScrollbar.get(), 23},
      {"HorzScroll", skin->SkinHorzScroll.get(), 4},    {"VertScrollThumb", skin->SkinVertScrollThumb.get(), 3},
      {"ExtraImages", skin->SkinExtraImages.get(), 5},  {"Progress", skin->SkinProgress.get(), 2},
      {"Progress.Chunk", skin->SkinProgressChunk.get(), 1}, {"Headerbar", skin->SkinHeaderbar.get(), 5},
      {"StatusBarEdges", skin->SkinStatusBarEdges.get(), 3}, {"Trackbar.ThumbHorz", skin->SkinTrackThumbHorz.get(), 5},
      {"UpDown.Vert", skin->SkinUpDownVert.get(), 8},   {"TRACK", skin->SkinTrack.get(), 1},
      {"ComboxArrow", skin->SkinComboArrow.get(), 4},   {"Toolbar", skin->SkinToolbarGradient.get(), 1},
  };
  for (const Frames& f : frames) {
    ASSERT_NE(f.element, nullptr) << f.name;
    EXPECT_EQ(f.element->FrameCount, f.frames) << f.name;
    EXPECT_FALSE(f.element->Bitmap->Empty()) << f.name;
  }
  EXPECT_EQ(skin->SkinTabs->NormalColour, clNotGiven);
  EXPECT_FALSE(skin->SkinUpDownVert->Bitmap2->Empty()) << "the glyph image";
  // Sections this skin lacks leave these elements null.
  EXPECT_EQ(skin->SkinMenuBar, nullptr);
  EXPECT_EQ(skin->SkinGroupBox, nullptr);
  EXPECT_EQ(skin->SkinSunkEdge, nullptr);
  EXPECT_EQ(skin->SkinToolBars, nullptr);

  // The track falls back to the program's bitmap.
  EXPECT_EQ(skin->SkinTrack->Bitmap->Width(), 16);
  EXPECT_EQ(skin->SkinTrack->Margins(), Rect(3, 3, 3, 3));
  EXPECT_EQ(skin->SkinTrackVert->Bitmap->Height(), 16);

  // Derived pictures: the mirrored combo button, the arrow without magenta,
  // the form colour, and the tool-bar gradient made before it was sampled.
  TBitmap* combo = skin->SkinComboButton->Bitmap.get();
  TBitmap* mirrored = skin->SkinComboButton->Bitmap2.get();
  ASSERT_EQ(mirrored->Width(), combo->Width());
  EXPECT_EQ(mirrored->PixelFormat(), pf24bit);
  // Every fifth column of row 8: column x of the mirror must equal column width - 1 - x of the
  // original.
  for (int x = 0; x < combo->Width(); x += 5)
    EXPECT_EQ(mirrored->Canvas()->Pixels(x, 8), combo->Canvas()->Pixels(combo->Width() - 1 - x, 8)) << x;
  TBitmap* arrow = skin->SkinComboArrow->Bitmap.get();
  ASSERT_EQ(combo->Canvas()->Pixels(0, 0), clFuchsia) << "the combo button's corner is transparent";
  // The arrow copies the combo button, with the magenta corner turned to the button face colour
  // and other pixels unchanged.
  EXPECT_EQ(arrow->Canvas()->Pixels(0, 0), skin->ColorButtonFace);
  EXPECT_EQ(arrow->Canvas()->Pixels(8, 8), combo->Canvas()->Pixels(8, 8));
  // The form colour is the caption strip's pixel at (40, 8).
  EXPECT_EQ(skin->FormColor, skin->SkinBorderTop->Bitmap->Canvas()->Pixels(40, 8));
  TBitmap* gradient = skin->SkinToolbarGradient->Bitmap.get();
  EXPECT_EQ(gradient->Width(), 10);
  EXPECT_EQ(gradient->Height(), 40);
  // The first band is the button face blended with white at 15.
  EXPECT_EQ(gradient->Canvas()->Pixels(5, 0), BlendColors(skin->ColorButtonFace, clWhite, 15));
  const TColor before = clBtnFace;  // a component's form colour before its first skin
  const int level = SaturationLevel(before);
  // The end colour is recomputed from clBtnFace, the form colour before this component's first
  // skin. Above level 110 the white share is (5625 - 25 * level) / 140 + 50; for level 150 that is
  // 1875 / 140 = 13, plus 50 gives 63. At or below 110, gray is blended in at 15.
  const TColor end = level > 110 ? BlendColors(before, clWhite, (5625 - 25 * level) / 140 + 50)
                                 : BlendColors(clGray, before, 15);
  // The last band is within one step of the end colour.
  const COLORREF last = static_cast<COLORREF>(gradient->Canvas()->Pixels(5, 39));
  // Compares the three colour bytes one by one, allowing a difference of 1.
  for (int shift : {0, 8, 16}) EXPECT_LE(std::abs(int((last >> shift) & 0xFF) - int((end >> shift) & 0xFF)), 1);
  EXPECT_NE(skin->ButtonFaceBrush, nullptr);
  EXPECT_EQ(skin->MenuImages()->Count(), 4);
}

TEST(SkinData, AuthoredPackageDecodesToTheImageItsToolPacked) {
  const std::string package = Resource("VELQUIN_SKN");
  unsigned size = 0, crc = 0;
  // The manifest gives the unpacked size in decimal and its CRC in hex; both fields must be read.
  ASSERT_EQ(std::sscanf(Resource("VELQUIN_MANIFEST").c_str(), "unpacked %u %x", &size, &crc), 2);
  TOwn<TMemoryStream> source = Make<TMemoryStream>();
  source->SetBytes(package.data(), package.size());
  TOwn<TMemoryStream> image = Make<TMemoryStream>();
  TSkinReader::UnpackStream(*source, *image);
  const std::string bytes(static_cast<const char*>(image->Memory()), static_cast<std::size_t>(image->Size()));
  // The decoded image must have the size and CRC the manifest records.
  EXPECT_EQ(bytes.size(), size);
  EXPECT_EQ(Crc32(bytes), crc);
}

TEST(SkinData, TestPatternSkinHasTheAuthoredSkinsShape) {
  TOwn<TComponent> authored = ReadForm(Resource("VELQUIN_SKN"));
  TOwn<TComponent> pattern = ReadForm(Resource("PATTERN_SKN"));
  TSkinData* a = SkinOf(authored);
  TSkinData* p = SkinOf(pattern);
  ASSERT_FALSE(p->NoSkin());
  ASSERT_EQ(p->SkinCaptionButtons.size(), a->SkinCaptionButtons.size());
  for (std::size_t i = 0; i < a->SkinCaptionButtons.size(); ++i)
    EXPECT_EQ(p->SkinCaptionButtons[i]->FrameCount, a->SkinCaptionButtons[i]->FrameCount) << i;
  // The same three elements are compared through member pointers: the widths of their images and
  // their margins.
  for (auto member : {&TSkinData::SkinMenuItem, &TSkinData::SkinScrollbar, &TSkinData::SkinHorzScrollThumb}) {
    EXPECT_EQ((p->*member)->Bitmap->Width(), (a->*member)->Bitmap->Width());
    EXPECT_EQ((p->*member)->Margins(), (a->*member)->Margins());
  }
  // One flat colour per frame: the caption's two frames differ.
  TBitmap* top = p->SkinBorderTop->Bitmap.get();
  // Row 13 of the first caption frame against row 13 of the second, 26 rows lower.
  EXPECT_NE(top->Canvas()->Pixels(60, 13), top->Canvas()->Pixels(60, 26 + 13));
  // Inside one frame every pixel has the same colour, so (60, 13) and (30, 20) agree.
  EXPECT_EQ(top->Canvas()->Pixels(60, 13), top->Canvas()->Pixels(30, 20));
}

TEST(SkinData, CaptionButtonsAndFrameCountsFromACraftedDescription) {
  const std::string ini =
      "[Personality]\r\nTop=top.bmp\r\nTopFrame=2\r\n"
      "[Buttons]\r\nCheckButton=check.bmp\r\nRadioButton=radio.bmp\r\nTile=2\r\n"
      "[Button.Radio]\r\nAction=0\r\n"
      "[ButtonA]\r\nAction=1\r\nVisibility=2\r\nXcoord=40\r\nYcoord=6\r\nButtonImage=narrow.bmp\r\n"
      "[ButtonB]\r\nAction=-1\r\nVisibility=0\r\nButtonImage=narrow.bmp\r\n"
      "[ButtonC]\r\nAction=-1\r\nVisibility=3\r\n"
      "[ButtonD]\r\nAction=3\r\nButtonImage=narrow.bmp\r\n"
      "[ButtonE]\r\nAction=4\r\nframe=2\r\nButtonImage=wide.bmp\r\n"
      "[ButtonF]\r\nAction=11\r\nframe=3\r\nButtonImage=narrow.bmp\r\n"
      "[Tab.Pane]\r\nImage=pane.bmp\r\nLeftWidth=6\r\nTopHeight=2\r\nRightWidth=5\r\nBottomHeight=4\r\n"
      "[Progress]\r\nBitmap=pane.bmp\r\nTile=2\r\nStyle=1\r\n"
      "[MenuItem]\r\nImage=pane.bmp\r\nTile=2\r\nFrame=9\r\nLeftWidth=3 ; remark\r\nLeftWidth=7\r\n"
      "[Headerbar]\r\nImage=pane.bmp\r\n"
      "[HorzScrollThumb]\r\nImage=pane.bmp\r\nFrameCount=2\r\n"
      "[ExtraImages]\r\nImage=PANE.BMP\r\n"
      "[Scrollbar]\r\nImage=pane.BMP\r\n"
      "[Track]\r\nImage=pane.bmp\r\nFrame=2\r\n";
  // Every image the description names is a member; pane.bmp serves several sections.
  const std::string package =
      Package({{"skin.ini", ini}, {"top.bmp", Bmp(30, 20, clRed)}, {"check.bmp", Bmp(65, 13, clWhite)},
               {"radio.bmp", Bmp(26, 13, clWhite)}, {"narrow.bmp", Bmp(63, 21, clBlue)},
               {"wide.bmp", Bmp(126, 21, clBlue)}, {"pane.bmp", Bmp(40, 40, clGray)}});
  TOwn<TComponent> form = ReadForm(package);
  TSkinData* skin = SkinOf(form);
  ASSERT_FALSE(skin->NoSkin());

  // Button.Radio and ButtonC (action -1, shown) are not caption buttons.
  ASSERT_EQ(skin->SkinCaptionButtons.size(), 5u + 3u);
  const auto& b = skin->SkinCaptionButtons;
  EXPECT_EQ(b[0]->Name, "BUTTONA");
  EXPECT_EQ(b[0]->FrameCount, 3) << "63 / 21 is at most 3.8";
  EXPECT_EQ(b[1]->FrameCount, 6) << "a negative action";
  EXPECT_EQ(b[1]->Visibility1, -1);
  EXPECT_EQ(b[2]->FrameCount, 3);
  EXPECT_TRUE(b[2]->Bitmap->Empty()) << "the icon button's image goes";
  EXPECT_EQ(b[3]->FrameCount, 2);
  // ButtonE gives no position of its own, yet it takes ButtonA's Xcoord 40 and Ycoord 6.
  EXPECT_EQ(b[3]->Xcoord, 40) << "the help button takes the maximize button's place";
  EXPECT_EQ(b[3]->Ycoord, 6);
  EXPECT_FALSE(b[4]->Bitmap->Empty()) << "a frame count was given";
  EXPECT_TRUE(b[5]->Bitmap->Empty()) << "no MDICONTROLS image";

  // Check box: 65 / 13 = 5 frames. Radio: 26 / 13 = 2, raised to the minimum of 4.
  EXPECT_EQ(skin->SkinButtons->CheckButtonFrame, 5) << "65 / 13";
  EXPECT_EQ(skin->SkinButtons->RadioButtonFrame, 4) << "at least 4";
  // The same Tile=2 ends as 0 for Buttons and MenuItem but as 1 for Progress.
  EXPECT_EQ(skin->SkinButtons->Tile, 0);
  // LeftWidth 6 and RightWidth 5 are given, yet both sides come out as 4; TopHeight 2 and
  // BottomHeight 4 stay.
  EXPECT_EQ(skin->SkinTabPane->Margins(), Rect(4, 2, 4, 4));
  EXPECT_EQ(skin->SkinProgress->Tile, 1);
  EXPECT_EQ(skin->SkinProgress->FrameCount, 1) << "a styled progress bar";
  EXPECT_EQ(skin->SkinMenuItem->Tile, 0);
  // Frame=9 is given, yet MenuItem has 5 frames.
  EXPECT_EQ(skin->SkinMenuItem->FrameCount, 5);
  EXPECT_EQ(skin->SkinMenuItem->LeftWidth, 0) << "the first key counts, and its remark spoils it";
  // Headerbar has no frame key and gets 5.
  EXPECT_EQ(skin->SkinHeaderbar->FrameCount, 5);
  EXPECT_EQ(skin->SkinHorzScrollThumb->FrameCount, 2);
  EXPECT_TRUE(skin->SkinExtraImages->Bitmap->Empty()) << "names are looked up lower-cased";
  EXPECT_TRUE(skin->SkinScrollbar->Bitmap->Empty()) << "but the extension must be .bmp";
  EXPECT_EQ(skin->SkinTrack->FrameCount, 2);
  // Track keeps its own 40-pixel image, while the vertical track, given nothing, takes the
  // program's bitmap.
  EXPECT_EQ(skin->SkinTrack->Bitmap->Width(), 40);
  EXPECT_EQ(skin->SkinTrackVert->Bitmap->Width(), 4) << "from the program's bitmap";
  // The form colour comes from the red top.bmp.
  EXPECT_EQ(skin->FormColor, clRed);
  EXPECT_EQ(skin->ColorButtonFace, clBtnFace) << "no Colours section";
  // There is no ComboButton section, so no arrow is derived.
  EXPECT_EQ(skin->SkinComboArrow->FrameCount, 0);
  EXPECT_TRUE(skin->SkinComboArrow->Bitmap->Empty());
}

TEST(SkinData, SunkEdgeAndComboButtonAreComposedIntoStrips) {
  const std::string ini =
      "[SunkEdge]\r\nImage=sunk.bmp\r\nLeftWidth=2\r\nTopHeight=3\r\nRightWidth=2\r\nBottomHeight=1\r\n"
      "[ComboButton]\r\nImage=combo.bmp\r\nTrans=1\r\n";
  const std::string package = Package(
      {{"skin.ini", ini}, {"sunk.bmp", Bmp(40, 10, clLime)}, {"combo.bmp", Bmp(68, 17, clBlue)}});
  TOwn<TComponent> form = ReadForm(package);
  TSkinData* skin = SkinOf(form);
  // b is the system's horizontal scroll arrow width plus 2.
  const int b = GetSystemMetrics(SM_CXHSCROLL) + 2;

  TDataSkinBorder& combo = *skin->SkinComboButton;
  EXPECT_EQ(combo.Style, 2);
  // The combo button takes the sunk edge's margins, with b added to the right one.
  EXPECT_EQ(combo.Margins(), Rect(2, 3, b + 2, 1));
  ASSERT_EQ(combo.Bitmap->Width(), 200);
  // The composed strip is 200 x 21, and the frames start every 50 columns.
  ASSERT_EQ(combo.Bitmap->Height(), 21);
  TCanvas* strip = combo.Bitmap->Canvas();
  // Pixels are read in the second frame, which starts at column 50.
  EXPECT_EQ(strip->Pixels(50 + 1, 10), clLime) << "the sunk edge's frame";
  EXPECT_EQ(strip->Pixels(50 + 10, 10), clFuchsia) << "the inner area";
  // Going b / 2 left from that frame's right end lands on the button.
  EXPECT_EQ(strip->Pixels(50 + 50 - b / 2, 10), clBlue) << "the button";

  TDataSkinObject& sunk = *skin->SkinSunkEdge;
  EXPECT_EQ(sunk.LeftWidth, b + 2);
  EXPECT_EQ(sunk.RightWidth, 2);
  // The sunk edge holds the mirror image, so column x of the strip is found at column 199 - x.
  EXPECT_EQ(sunk.Bitmap->Canvas()->Pixels(200 - 1 - (50 + 1), 10), clLime) << "mirrored";
  EXPECT_EQ(sunk.Bitmap->Canvas()->Pixels(200 - 1 - (50 + 50 - b / 2), 10), clBlue);

  TDataSkinObject& arrow = *skin->SkinComboArrow;
  EXPECT_EQ(arrow.FrameCount, 4);
  EXPECT_EQ(arrow.Bitmap->Width(), 68);
  EXPECT_EQ(arrow.Bitmap->Height(), 17);
  // The arrow's second 17-column frame at (8, 8) matches the strip's second frame at 19 columns
  // from its right end and 2 rows down.
  EXPECT_EQ(arrow.Bitmap->Canvas()->Pixels(17 + 8, 8), strip->Pixels(100 - 19 + 8, 2 + 8));
}

// The arrow is derived from the combo button of each load: a skin
// without one leaves no arrow from the skin loaded before.
TEST(SkinData, TheComboArrowComesFromTheSkinLoadedLast) {
  TOwn<TSkinData> skin = Make<TSkinData>(nullptr);
  auto load = [&](const std::string& package) { LoadPackage(*skin, package); };
  const std::string withCombo =
      Package({{"skin.ini", "[ComboButton]\r\nImage=combo.bmp\r\n"}, {"combo.bmp", Bmp(68, 17, clBlue)}});
  const std::pair<const char*, std::string> without[] = {
      {"no combo button", Package({{"skin.ini", "[Buttons]\r\n"}})},
      {"a sunk edge only",
       Package({{"skin.ini", "[SunkEdge]\r\nImage=sunk.bmp\r\n"}, {"sunk.bmp", Bmp(40, 10, clLime)}})},
  };
  // Each round loads a skin with a combo button first, so there is an arrow to lose.
  for (const auto& [name, package] : without) {
    load(withCombo);
    ASSERT_FALSE(skin->SkinComboArrow->Bitmap->Empty());
    load(package);
    EXPECT_FALSE(skin->NoSkin()) << name;
    EXPECT_TRUE(skin->SkinComboArrow->Bitmap->Empty()) << name;
  }
}

// The tool-bar gradient is built before the skin's form colour is
// sampled from its caption strip: it blends the form colour that stood
// before, the system face colour for a component's first skin. A skin
// with a red caption tints the tool bars only from the next load on.
TEST(SkinData, TheToolBarGradientBlendsTheFormColourThatStoodBefore) {
  const std::string red =
      Package({{"skin.ini", "[Personality]\r\nTop=top.bmp\r\n"}, {"top.bmp", Bmp(30, 20, clRed)}});
  const std::string plain = Package({{"skin.ini", "[Buttons]\r\n"}});
  auto bottom = [](const TSkinData& skin) {
    return static_cast<COLORREF>(skin.SkinToolbarGradient->Bitmap->Canvas()->Pixels(5, 39));
  };
  // Red must exceed both green and blue by more than 40.
  auto redTinted = [](COLORREF c) { return GetRValue(c) - GetGValue(c) > 40 && GetRValue(c) - GetBValue(c) > 40; };
  TOwn<TSkinData> skin = Make<TSkinData>(nullptr);
  TOwn<TSkinData> other = Make<TSkinData>(nullptr);
  LoadPackage(*skin, red);
  LoadPackage(*other, plain);
  EXPECT_EQ(skin->FormColor, clRed);
  // On the first load the gradient blends clBtnFace, just as the other component's plain skin
  // does, and not this skin's red caption.
  EXPECT_EQ(bottom(*skin), bottom(*other)) << "the first skin's own caption does not tint it";
  EXPECT_FALSE(redTinted(bottom(*skin)));
  LoadPackage(*skin, red);
  // The second load blends the red form colour left by the first.
  EXPECT_TRUE(redTinted(bottom(*skin)));
  LoadPackage(*skin, plain);
  EXPECT_TRUE(redTinted(bottom(*skin))) << "the red caption of the skin before";
  // Without a caption image the form colour falls back to the button face, but the gradient was
  // already made from red.
  EXPECT_EQ(skin->FormColor, skin->ColorButtonFace);
}

// A skin loaded at run time over a skinned window fails part way through
// its caption buttons (an image that is no bitmap). The user is told so,
// and the window, repainted while the message is up, no longer has the
// caption buttons whose elements the load freed. Afterwards the window
// stays skinned without caption buttons, new windows are not skinned
// with the component, and a load that succeeds gives the buttons back.
TEST(SkinData, ALoadFailingPartWayLeavesNoWindowWithTheElementsItFreed) {
  const std::string pattern = Resource("PATTERN_SKN");
  TSkinReader reader;
  TOwn<TMemoryStream> source = Make<TMemoryStream>();
  source->SetBytes(pattern.data(), pattern.size());
  ASSERT_TRUE(reader.ReadPackage(*source));
  std::vector<std::pair<std::string, std::string>> members;
  // Every member is copied in order; only max.bmp is swapped below.
  for (const AnsiString& name : reader.Names()) {
    TOwn<TMemoryStream> member = Make<TMemoryStream>();
    reader.ExtractMember(name, *member);
    // The maximize button, the second caption button, is damaged.
    members.emplace_back(name, name == "max.bmp" ? std::string("not a bitmap")
                                                 : std::string(static_cast<const char*>(member->Memory()),
                                                               static_cast<std::size_t>(member->Size())));
  }
  TempDir dir;
  // Both files go in one temporary folder: the damaged package, and the intact one for the final
  // load.
  WriteFileBytes(dir.File(L"broken.skn"), Package(members));
  WriteFileBytes(dir.File(L"pattern.skn"), pattern);

  TOwn<TComponent> holder = ReadForm(pattern);
  TSkinData* skin = SkinOf(holder);
  TOwn<TForm> form = MakeForm(bsSingle, 120, 120, 300, 160);
  TSkinForm* s = ShowSkinned(form.get());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->SkinData(), skin);
  ASSERT_FALSE(s->CaptionButtons().empty());
  const HWND w = form->Handle();
  // Kept before the load empties the list.
  const TRect close = s->CaptionButtons().front()->Bounds;
  // While the user is told, the window is repainted from inside the
  // box's message loop, and none of its caption buttons may stand for an
  // element the skin no longer holds (freed memory is held back in this
  // test program, so no new element takes a freed one's address).
  struct TUnderBox {
    TSkinForm* skinner;
    TSkinData* skin;
    bool seen = false;
    int stale = 0;
  } under{s, skin};
  // The timer callback cannot capture, so it reaches the record through this static, which is
  // cleared after the load.
  static TUnderBox* current = nullptr;
  current = &under;
  // A thread timer with no window: it fires from any message loop of this thread, the message
  // box's included.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) __attribute__((stdcall)) {
    HWND box = FindWindowExA(nullptr, nullptr, "#32770", nullptr);
    // Skips dialogs that belong to other threads.
    while (box && GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId())
      box = FindWindowExA(nullptr, box, "#32770", nullptr);
    if (!box || !IsWindowVisible(box) || !current) return;
    TUnderBox& u = *current;
    u.seen = true;
    // Forces a frame repaint while the box is up, then counts the buttons that point at elements
    // the skin no longer holds.
    RedrawWindow(u.skinner->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    u.stale += StaleCaptionButtons(*u.skinner, *u.skin);
    // Closing the box lets the load return.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  // The load runs and shows its box before SetSkinFile returns, so the timer is needed only until
  // here.
  skin->SetSkinFile(dir.AnsiPath() + "broken.skn");
  KillTimer(nullptr, timer);
  current = nullptr;
  EXPECT_TRUE(under.seen);
  EXPECT_EQ(under.stale, 0);
  EXPECT_TRUE(skin->NoSkin());
  EXPECT_TRUE(s->CaptionButtons().empty());

  // The skin change queued after the load runs; the frame is painted on,
  // the caption plain where the close button was (each column of the
  // caption strip has one colour).
  PumpMessages(400);
  ASSERT_EQ(SkinManager->FindSkinForm(w), s);
  EXPECT_TRUE(s->CaptionButtons().empty());
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  const Image shot = SaveWindowScreenshot(w, "skin-failed-load");
  // Column 200 of row 13 is compared with frame 1 of the two-frame top strip at (60, 13).
  EXPECT_EQ(shot.At(200, 13), FramePixel(skin->SkinBorderTop->Bitmap.get(), 1, 2, true, 60, 13));
  const int x = (close.left + close.right) / 2;
  // Row 1 must lie above the button; otherwise the comparison below would compare the button with
  // itself.
  ASSERT_GT(close.top, 1);
  // The middle of the old close button matches row 1 of its column, so no button is drawn there.
  EXPECT_EQ(shot.At(x, (close.top + close.bottom) / 2), shot.At(x, 1));
  TOwn<TForm> later = MakeForm(bsSingle, 500, 120, 200, 100);
  later->Show();
  SetForegroundWindow(later->Handle());
  PumpMessages(400);
  // A form shown after the failure gets no skinner from this component.
  EXPECT_EQ(SkinManager->FindSkinForm(later->Handle()), nullptr);

  skin->SetSkinFile(dir.AnsiPath() + "pattern.skn");
  EXPECT_FALSE(skin->NoSkin());
  // The successful load gives the buttons back later, so the test waits up to two seconds for
  // them.
  ASSERT_TRUE(PumpUntil([&] { return !s->CaptionButtons().empty(); }, 2000));
  EXPECT_EQ(StaleCaptionButtons(*s, *skin), 0);
}

TEST(SkinData, LoadingRules) {
  // No package: Active is dropped after loading.
  TOwn<TComponent> empty = ReadForm("");
  EXPECT_FALSE(SkinOf(empty)->Active());
  EXPECT_TRUE(SkinOf(empty)->NoSkin());
  EXPECT_EQ(SkinOf(empty)->StoredPackage()->Size(), 0);

  // Without the main menu, the system menu is not skinned either.
  TOwn<TComponent> noMenu = ReadForm("", "    SkinControls = [xcPopupMenu, xcMenuItem, xcSystemMenu, xcEdit]\n");
  // The set names no main menu, so xcSystemMenu is removed and the rest stay.
  EXPECT_EQ(SkinOf(noMenu)->SkinControls, (TSkinControlTypes{xcPopupMenu, xcMenuItem, xcEdit}));

  // Another version: the user is told in the class library's message
  // box, which keeps every window of the program disabled while it is
  // open, and nothing is skinned.
  TOwn<TForm> open(NewForm<TForm>(nullptr)), active(NewForm<TForm>(nullptr));
  // One form is watched to see whether it is disabled under the box; the other is made active.
  open->SetBounds(50, 50, 200, 100);
  open->Show();
  active->SetBounds(300, 50, 200, 100);
  active->Show();
  SetForegroundWindow(active->Handle());
  {
    // The closer lives only for this block; its destructor stops it before the enable check below.
    MessageBoxCloser closer(open->Handle());
    // Version 20001 instead of the 20000 the earlier loads use.
    TOwn<TComponent> other = ReadForm(Package({{"skin.ini", "[Buttons]\r\n"}}, 20001));
    EXPECT_TRUE(SkinOf(other)->NoSkin());
    EXPECT_FALSE(SkinOf(other)->Active());
    EXPECT_EQ(closer.text, L"此文件版本不同\r请升级新版本 !");
    EXPECT_EQ(closer.caption, AnsiStringToWide(Application->Title()));
    EXPECT_FALSE(closer.watchedEnabled);
  }
  // Once the box is closed, the watched form is enabled again.
  EXPECT_TRUE(IsWindowEnabled(open->Handle()));

  // A damaged size field: the user is told the decoder's message, and the
  // form still loads, unskinned.
  std::string damaged = Resource("VELQUIN_SKN");
  // Overwrites one byte of the package's header.
  damaged[3] = 0x70;
  // A second closer, for the rest of the test.
  MessageBoxCloser closer;
  TOwn<TComponent> broken = ReadForm(damaged);
  EXPECT_TRUE(SkinOf(broken)->NoSkin());
  EXPECT_FALSE(SkinOf(broken)->Active());
  EXPECT_EQ(closer.text, L"LZH : Unpacked size exceeds what the packed data can hold");
  EXPECT_EQ(closer.caption, AnsiStringToWide(Application->Title()));
}

TEST(SkinData, StreamedPropertiesAndSkin3rdRows) {
  TOwn<TComponent> form = ReadForm(
      "", "    DisableTag = 98\n    Options = [xoMenuBG]\n    SkinFormtype = sfDialog\n    Version = 'x'\n"
          "    SkinStore = 'y'\n    MenuUpdate = False\n    Skin3rd.Strings = (\n      'TFoo=edit'\n      'TBar=nil')\n");
  TSkinData* skin = SkinOf(form);
  EXPECT_EQ(skin->DisableTag, 98);
  EXPECT_EQ(skin->Options, TSkinOptions{xoMenuBG});
  EXPECT_EQ(skin->SkinFormtype, sfDialog);
  // The streamed Version and SkinStore are ignored; both read back the component's own values.
  EXPECT_EQ(skin->Version(), "4.6.02.09");
  EXPECT_EQ(skin->SkinStore(), "(none)");
  EXPECT_FALSE(skin->MenuUpdate);
  EXPECT_EQ(skin->Skin3rd()->Text(), "TFoo=edit\r\nTBar=nil\r\n");
  EXPECT_TRUE(skin->Active()) << "only the main form's component drops it";

  // The default rows: 124, of 121 classes.
  TOwn<TSkinData> fresh = Make<TSkinData>(nullptr);
  TStrings* rows = fresh->Skin3rd();
  ASSERT_EQ(rows->Count(), 124);
  EXPECT_EQ(rows->Strings(0), "TCategoryButtons=scrollbar");
  std::map<AnsiString, std::set<AnsiString>> byKind;
  std::set<AnsiString> rowSet;
  for (int i = 0; i < rows->Count(); ++i) {
    rowSet.insert(rows->Strings(i));
    // Rows are grouped by lower-cased kind with lower-cased names, so rows differing only in case
    // count once.
    byKind[LowerCase(rows->ValueFromIndex(i))].insert(LowerCase(rows->Names(i)));
  }
  EXPECT_EQ(rowSet.size(), 121u) << "three rows appear twice";
  // These fourteen counts add up to 121, one per distinct row.
  const std::map<AnsiString, std::size_t> counts = {
      {"combobox", 37}, {"edit", 26},    {"panel", 22},      {"scrollbar", 10}, {"radiogroup", 7},
      {"bitbtn", 3},    {"checkbox", 3}, {"checkgroup", 3},  {"speedbutton", 3}, {"groupbox", 2},
      {"radiobutton", 2}, {"button", 1}, {"menubtn", 1},     {"pngbitbtn", 1}};
  for (const auto& [kind, n] : counts) EXPECT_EQ(byKind[kind].size(), n) << kind;
  // Rows checked with their exact case.
  for (const char* row : {"TComboboxex=combobox", "TControlBar=Panel", "TDBCtrlGrid=scrollbar",
                          "TDBLookupCombobox=Combobox", "TPngBitBtn=pngbitbtn", "TcxButton=bitbtn",
                          "TRzMenuButton=menubtn", "TLMDCheckGroup=CheckGroup"})
    EXPECT_TRUE(rowSet.count(row)) << row;
}

TEST(SkinData, SkinStreamLayoutAndSkinFile) {
  const std::string package = Resource("VELQUIN_SKN");
  TOwn<TSkinData> skin = Make<TSkinData>(nullptr);
  TOwn<TMemoryStream> stream = Make<TMemoryStream>();
  // The stream holds the package's 4-byte length followed by the package; writing it back must
  // give the same bytes.
  const std::string value = Int32(static_cast<std::int32_t>(package.size())) + package;
  stream->SetBytes(value.data(), value.size());
  skin->ReadSkinStream(*stream);
  EXPECT_FALSE(skin->NoSkin());
  TOwn<TMemoryStream> written = Make<TMemoryStream>();
  skin->WriteSkinStream(*written);
  EXPECT_EQ(std::string(static_cast<const char*>(written->Memory()), static_cast<std::size_t>(written->Size())), value);

  TempDir dir;
  WriteFileBytes(dir.File(L"velquin.skn"), package);
  TOwn<TSkinData> fromFile = Make<TSkinData>(nullptr);
  // A missing file leaves the component without a skin.
  fromFile->SetSkinFile(dir.AnsiPath() + "missing.skn");
  EXPECT_TRUE(fromFile->NoSkin());
  fromFile->SetSkinFile(dir.AnsiPath() + "velquin.skn");
  EXPECT_FALSE(fromFile->NoSkin());
  EXPECT_EQ(fromFile->SkinCaptionButtons.size(), 8u);
  // After a file load, the stored package is as large as the file.
  EXPECT_EQ(fromFile->StoredPackage()->Size(), static_cast<std::int64_t>(package.size()));

  // Loading again replaces the elements of the last load.
  const TDataSkinObject* before = fromFile->SkinMenuItem.get();
  // LoadSkin loads again and makes new element objects.
  ASSERT_TRUE(fromFile->LoadSkin());
  EXPECT_NE(fromFile->SkinMenuItem.get(), before);
  EXPECT_EQ(fromFile->SkinCaptionButtons.size(), 8u);
}

TEST(SkinData, FormSkinVetoAndAppIcon) {
  TOwn<TSkinData> skin = Make<TSkinData>(nullptr);
  struct Case {
    const char* className;
    bool fastReport;
    bool skinned;
  };
  // Each row gives a class name, whether xcFastReport is added to SkinControls, and the expected
  // answer.
  const Case cases[] = {{"SysMonthCal32", false, false}, {"TfrPreview", false, true}, {"TfrPreview", true, false},
                        {"TFrame", true, true},           {"TfrmSkype_Main", true, false}};
  for (const Case& c : cases) {
    skin->SkinControls = c.fastReport ? TSkinData::kDefaultSkinControls + TSkinControlTypes{xcFastReport}
                                      : TSkinData::kDefaultSkinControls;
    bool doSkin = true;
    // The handle is only recorded; AskedWindow returns it.
    skin->AskFormSkin(reinterpret_cast<HWND>(0x1234), c.className, doSkin);
    EXPECT_EQ(doSkin, c.skinned) << c.className << " " << c.fastReport;
  }
  EXPECT_EQ(skin->AskedWindow(), reinterpret_cast<HWND>(0x1234));

  // With a handler, only the handler decides.
  struct Handler : TObject {
    AnsiString seen;
    void FormSkin(TObject*, const AnsiString& name, bool& doSkin) {
      seen = name;
      doSkin = name != "Refused";
    }
  } handler;
  // With a handler set, SysMonthCal32, which the table above refuses, is skinned.
  skin->OnFormSkin = MakeEvent<&Handler::FormSkin>(&handler);
  for (const char* name : {"SysMonthCal32", "Refused"}) {
    bool doSkin = true;
    skin->AskFormSkin(nullptr, name, doSkin);
    EXPECT_EQ(handler.seen, name);
    EXPECT_EQ(doSkin, AnsiString(name) != "Refused");
  }

  // The application's small icon on magenta.
  const HWND app = Application->Handle();
  // The application's small icon is swapped for the standard one and put back after the capture.
  const HICON old = reinterpret_cast<HICON>(SendMessageW(app, WM_SETICON, ICON_SMALL,
                                                         reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_APPLICATION))));
  skin->CaptureAppIcon();
  SendMessageW(app, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(old));
  TBitmap* icon = skin->AppIcon();
  EXPECT_EQ(icon->Width(), GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(icon->Height(), GetSystemMetrics(SM_CYSMICON));
  EXPECT_TRUE(icon->Transparent());
  EXPECT_EQ(icon->TransparentColor(), clFuchsia);
  // Some but not all pixels are magenta, so the icon is drawn over a magenta background.
  int magenta = 0;
  for (int y = 0; y < icon->Height(); ++y)
    for (int x = 0; x < icon->Width(); ++x) magenta += icon->Canvas()->Pixels(x, y) == clFuchsia;
  EXPECT_GT(magenta, 0);
  EXPECT_LT(magenta, icon->Width() * icon->Height());
}
