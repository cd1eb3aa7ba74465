// List views and tree views through their real windows: items with their
// captions and sub-items, nodes in tree order, and both read from the
// binary data of form descriptions.
#include <gtest/gtest.h>

#include "ComCtrls.h"
#include "Forms.h"
#include "TestEnvironment.h"
#include "ViewTexts.h"

namespace {

// Each test gets a 460 by 340 form, shown in SetUp, so that added controls get real windows. Add
// creates a control owned and parented by the form at 400 by 250.
class ListViews : public testing::Test {
 protected:
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  void SetUp() override {
    form->SetBounds(100, 100, 460, 340);
    form->Show();
  }
  template <class T> T* Add() {
    T* c = New<T>(form.get());
    c->SetParent(form.get());
    c->SetBounds(10, 10, 400, 250);
    return c;
  }
};

// The nodes' texts by absolute index.
std::vector<AnsiString> NodeTexts(const TTreeNodes* nodes) {
  std::vector<AnsiString> texts;
  // Item(i) indexes nodes absolutely, so the list follows tree order, with each node before its
  // children.
  for (int i = 0; i < nodes->Count(); ++i) texts.push_back(nodes->Item(i)->Text());
  return texts;
}

}  // namespace

TEST_F(ListViews, AListViewShowsItsItemsAndFollowsEveryChange) {
  auto* view = Add<TListView>();
  view->SetViewStyle(vsReport);
  view->Columns()->Add()->SetCaption("Name");
  view->Columns()->Add()->SetCaption("Size");
  TListItem* first = view->Items()->Add();
  first->SetCaption("alpha");
  first->SubItems()->Add("12 KB");
  // The third sub-item is kept with the item even though there are only two columns, and it shows
  // once a third column is added.
  first->SubItems()->Add("Text");  // beyond the columns for now
  TListItem* second = view->Items()->Add();
  second->SetCaption("beta");
  second->SubItems()->Add("3 KB");
  HWND h = view->Handle();
  char cls[64] = {};
  GetClassNameA(h, cls, sizeof cls);
  EXPECT_STREQ(cls, "TListView");
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & LVS_REPORT);
  // The expected rows join each item's column texts with "|", two columns here.
  EXPECT_EQ(ListViewRows(h, 2), (std::vector<std::wstring>{L"alpha|12 KB", L"beta|3 KB"}));

  first->SetCaption("gamma");
  // Setting the text with a trailing CR LF leaves one sub-item, "7 KB", in place of "3 KB".
  second->SubItems()->SetText("7 KB\r\n");
  view->Columns()->Items(0)->SetCaption("File");
  EXPECT_EQ(ListViewRows(h, 2), (std::vector<std::wstring>{L"gamma|12 KB", L"beta|7 KB"}));
  EXPECT_EQ(ListViewColumnText(h, 0), L"File");

  // A new column shows the sub-item kept for it.
  view->Columns()->Add()->SetCaption("Kind");
  // The handle is fetched again after the column is added, before the third column is read.
  h = view->Handle();
  EXPECT_EQ(ListViewColumnText(h, 2), L"Kind");
  EXPECT_EQ(ListViewRows(h, 3), (std::vector<std::wstring>{L"gamma|12 KB|Text", L"beta|7 KB|"}));

  // Deleting the first item renumbers the second to 0, so index 1 no longer exists.
  view->Items()->Delete(0);
  EXPECT_EQ(second->Index(), 0);
  EXPECT_EQ(ListViewRows(h, 3), std::vector<std::wstring>{L"beta|7 KB|"});
  EXPECT_THROW(view->Items()->Item(1), EListError);

  // Another view style makes a new window with the same items.
  view->SetViewStyle(vsList);
  HWND list = view->Handle();
  EXPECT_NE(list, h);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LVS_LIST);
  EXPECT_EQ(ListViewRows(list, 3), std::vector<std::wstring>{L"beta|7 KB|"});
  view->Items()->Clear();
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViews, ATreeViewShowsItsNodesInTreeOrderAndFollowsEveryChange) {
  auto* view = Add<TTreeView>();
  TTreeNodes* nodes = view->Items();
  TTreeNode* fruit = nodes->Add(nullptr, "Fruit");
  // Add with a node inserts a sibling of that node at the same level, so Vegetables becomes a
  // root, not a child of Fruit.
  TTreeNode* vegetables = nodes->Add(fruit, "Vegetables");
  nodes->AddChild(fruit, "Apple");
  TTreeNode* pear = nodes->AddChild(fruit, "Pear");
  nodes->AddChild(pear, "Nashi");
  // Absolute positions: every node before its children.
  EXPECT_EQ(NodeTexts(nodes), (std::vector<AnsiString>{"Fruit", "Apple", "Pear", "Nashi", "Vegetables"}));
  // Vegetables has absolute index 4 because Fruit and its three descendants come before it. Pear's
  // Index of 1 counts only Fruit's children.
  EXPECT_EQ(vegetables->AbsoluteIndex(), 4);
  EXPECT_EQ(pear->Index(), 1);
  EXPECT_EQ(pear->Parent(), fruit);
  EXPECT_THROW(nodes->Item(5), EListError);
  HWND h = view->Handle();
  // The outline puts each node's children in parentheses and separates siblings with commas.
  EXPECT_EQ(TreeViewOutline(h), L"Fruit(Apple,Pear(Nashi)),Vegetables");

  nodes->AddChild(vegetables, "Leek");
  pear->SetText("Quince");
  EXPECT_EQ(TreeViewOutline(h), L"Fruit(Apple,Quince(Nashi)),Vegetables(Leek)");
  // Deleting Pear also removes Nashi, leaving four nodes in both the class and the window.
  pear->Delete();
  EXPECT_EQ(TreeViewOutline(h), L"Fruit(Apple),Vegetables(Leek)");
  EXPECT_EQ(nodes->Count(), 4);
  EXPECT_EQ(SendMessageA(h, TVM_GETCOUNT, 0, 0), 4);

  // A new window shows the same nodes.
  view->RecreateWnd();
  EXPECT_NE(view->Handle(), h);
  EXPECT_EQ(TreeViewOutline(view->Handle()), L"Fruit(Apple),Vegetables(Leek)");
  nodes->Clear();
  EXPECT_EQ(nodes->Count(), 0);
  EXPECT_EQ(SendMessageA(view->Handle(), TVM_GETCOUNT, 0, 0), 0);
}

// ---- form descriptions ----

namespace {

// The children's text is wrapped in a frmViews root and read into a fresh form, and each ReadForm
// call builds its own form.
TOwn<TForm> ReadForm(const std::string& children) {
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  TOwn<TReader> reader = Make<TReader>();
  reader->ReadRootComponent(form.get(), ParseFormText("object frmViews: TForm\n" + children + "end\n"));
  return form;
}

// Items "alpha.txt" ("12 KB", "Text") and "beta.bmp" ("3 KB").
const char* kListData =
    "530000000200000000000000FFFFFFFFFFFFFFFF020000000000000009616C70"
    "68612E747874053132204B42045465787400000000FFFFFFFFFFFFFFFF010000"
    "000000000008626574612E626D700433204B42";
// "Fruit" with "Apple" and "Pear" with "Nashi", then "Vegetables".
const char* kTreeData =
    "020000001E000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0000000002000000"
    "0546727569741E000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000"
    "0000054170706C651D000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000"
    "0100000004506561721E000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000"
    "0000000000054E6173686923000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00"
    "000000000000000A566567657461626C6573";

// Three columns are declared with the first 120 wide, and the item data is passed as hex in
// Items.Data.
std::string ListView(const std::string& data) {
  return "object lvFiles: TListView\n Width = 300\n ViewStyle = vsReport\n"
         " Columns = <\n  item\n   Caption = 'Name'\n   Width = 120\n  end\n"
         "  item\n   Caption = 'Size'\n  end\n  item\n   Caption = 'Kind'\n  end>\n"
         " Items.Data = {" + data + "}\nend\n";
}

std::string TreeView(const std::string& data) {
  // Left = 310 places the tree beside the 300-wide list.
  return "object tvKinds: TTreeView\n Left = 310\n Items.Data = {" + data + "}\nend\n";
}

}  // namespace

TEST(ListViewsForms, ItemsAndNodesAreReadFromTheirFormData) {
  TOwn<TForm> form = ReadForm(ListView(kListData) + TreeView(kTreeData));
  auto* list = Cast<TListView>(form->FindComponent("lvFiles"));
  auto* tree = Cast<TTreeView>(form->FindComponent("tvKinds"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(list->Items()->Count(), 2);
  EXPECT_EQ(list->Items()->Item(1)->Caption(), "beta.bmp");
  // The sub-items read from the data come back as text lines, and the Kind column declared in the
  // form shows the second one.
  EXPECT_EQ(list->Items()->Item(0)->SubItems()->Text(), "12 KB\r\nText\r\n");
  EXPECT_EQ(list->Columns()->Items(0)->Width(), 120);
  EXPECT_EQ(NodeTexts(tree->Items()), (std::vector<AnsiString>{"Fruit", "Apple", "Pear", "Nashi", "Vegetables"}));

  form->Show();
  // Once the form is shown, the windows display what was read, with the third column empty for
  // beta.bmp.
  EXPECT_EQ(ListViewRows(list->Handle(), 3), (std::vector<std::wstring>{L"alpha.txt|12 KB|Text", L"beta.bmp|3 KB|"}));
  EXPECT_EQ(ListViewColumnText(list->Handle(), 1), L"Size");
  EXPECT_EQ(TreeViewOutline(tree->Handle()), L"Fruit(Apple,Pear(Nashi)),Vegetables");
}

TEST(ListViewsForms, BrokenItemDataFailsTheForm) {
  const std::string cases[] = {
      ListView(std::string(kListData).substr(0, 100)),                      // an item cut short
      ListView("0C00000001000000000000000000000000000000FFFFFFFF00000000"),        // a negative sub-item count
      TreeView("FFFFFFFF"),                                                 // a negative number of roots
      TreeView("010000000400000000000000"),                                 // a record shorter than its fields
      TreeView(std::string(kTreeData).substr(0, 100)),                      // a node cut short
  };
  for (const std::string& description : cases) {
    // The trace prints the failing description, so each broken case can be told apart when
    // EReadError is not raised.
    SCOPED_TRACE(description);
    EXPECT_THROW(ReadForm(description), EReadError);
  }
}
