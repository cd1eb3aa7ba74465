// The object model: two-phase lifetime, metaclasses, published members,
// ownership, free notification and watches over a call that may free.
#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "FreedMemory.h"

namespace {

// Shared log that the Create and Destroy overrides of TBaseThing append to; it outlives each test,
// so every test that checks it clears it first.
std::vector<std::string> journal;

// Declared as an enumeration whose value names the property functions read and write as text, such
// as "frPlum"; TFruits is a set of these values.
DECLARE_ENUM(TFruit, frApple, frPear, frPlum)
using TFruits = TSet<TFruit>;

// A component that logs its Create and Destroy through the virtual Describe, so a test can see
// which override ran during those phases; it also keeps a Link that is cleared on free
// notification.
class TBaseThing : public TComponent {
  DECLARE_CLASS(TBaseThing, TComponent)
 public:
  void Create(TComponent* owner) override {
    TComponent::Create(owner);
    journal.push_back(std::string("create ") + Describe());
  }
  // The line is logged before the base Destroy runs, while Name still holds its value, which is
  // why the journal reads "destroy derived Thing1".
  void Destroy() override {
    journal.push_back(std::string("destroy ") + Describe() + " " + Name());
    TComponent::Destroy();
  }
  virtual const char* Describe() const { return "base"; }
  int Size() const { return size_; }
  void SetSize(int v) { size_ = v; }
  AnsiString Label;
  WideString Title;
  TFruit Fruit = frApple;
  TFruits Basket;
  TNotifyEvent OnPing;
  TComponent* Link = nullptr;
  int LinkNotices = 0;

 protected:
  // The base runs first. Link is cleared and counted only when the removed component is the one
  // Link points to, so removals of other components go unnoticed.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == Link) {
      Link = nullptr;
      ++LinkNotices;
    }
  }

 private:
  // Storage rule for Size: zero is not stored, and any other value is.
  bool IsSizeStored() const { return size_ != 0; }
  int size_ = 0;
};

// Published in this order. The order test expects these properties after the inherited Name and
// Tag.
BEGIN_PUBLISHED(TBaseThing)
  PUBLISH_STORED(Size, &TBaseThing::Size, &TBaseThing::SetSize, &TBaseThing::IsSizeStored)
  PUBLISH(Label, &TBaseThing::Label, &TBaseThing::Label)
  PUBLISH(Title, &TBaseThing::Title, &TBaseThing::Title)
  PUBLISH(Fruit, &TBaseThing::Fruit, &TBaseThing::Fruit)
  PUBLISH(Basket, &TBaseThing::Basket, &TBaseThing::Basket)
  PUBLISH(OnPing, &TBaseThing::OnPing, &TBaseThing::OnPing)
  PUBLISH(Link, &TBaseThing::Link, &TBaseThing::Link)
END_PUBLISHED

class TDerivedThing : public TBaseThing {
  DECLARE_CLASS(TDerivedThing, TBaseThing)
 public:
  const char* Describe() const override { return "derived"; }
  void Ping(TObject* sender) { pinged = sender; }
  TObject* pinged = nullptr;
  AnsiString Extra;
};

// Redeclaring Label with no setter keeps the inherited entry in its place but makes it read-only
// for TDerivedThing alone.
BEGIN_PUBLISHED(TDerivedThing)
  PUBLISH(Extra, &TDerivedThing::Extra, &TDerivedThing::Extra)
  PUBLISH(Label, &TDerivedThing::Label, nullptr)  // re-declared read-only
  PUBLISH_METHOD(TDerivedThing, Ping)
END_PUBLISHED

}  // namespace

TEST(ObjectModel, VirtualCallsDuringCreateAndDestroyReachTheMostDerivedClass) {
  // Create and Destroy are virtual calls on an object that already exists, so Describe answers
  // "derived" in both of them.
  journal.clear();
  TDerivedThing* t = New<TDerivedThing>(nullptr);
  t->SetName("Thing1");
  Free(t);
  EXPECT_EQ(journal, (std::vector<std::string>{"create derived", "destroy derived Thing1"}));
}

TEST(ObjectModel, MetaclassNamesAncestryAndCreationByName) {
  RegisterClasses({TDerivedThing::StaticClass()});
  // Lookup by name ignores case: the lowercase spelling finds the registered class, and an unknown
  // name gives nullptr.
  TClass cls = GetClass("tderivedthing");
  ASSERT_EQ(cls, TDerivedThing::StaticClass());
  EXPECT_STREQ(cls->ClassName(), "TDerivedThing");
  EXPECT_EQ(cls->ClassParent(), TBaseThing::StaticClass());
  EXPECT_TRUE(cls->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TBaseThing::StaticClass()->InheritsFrom(cls));
  // The ancestry check matches a class name anywhere up the parent chain, also ignoring case.
  EXPECT_TRUE(cls->ClassNameInAncestry("tpersistent"));
  EXPECT_EQ(GetClass("TNoSuchThing"), nullptr);

  journal.clear();
  // Creating through the metaclass runs the virtual Create, so the journal gets exactly one
  // "create derived".
  TOwn<TComponent> c(CreateComponent(cls, nullptr));
  EXPECT_TRUE(Is<TDerivedThing>(c.get()));
  EXPECT_EQ(journal, std::vector<std::string>{"create derived"});
  // TStream cannot be instantiated: NewInstance on its metaclass throws EAbstractError.
  EXPECT_THROW(TStream::StaticClass()->NewInstance(), EAbstractError);
}

TEST(ObjectModel, PublishedPropertiesInDeclarationOrderWithRedeclarationInPlace) {
  std::vector<std::string> names;
  // Inherited properties come first, then the class's own. The redeclared Label is listed once, at
  // its base position, and Extra comes last.
  for (const TPropInfo* p : TDerivedThing::StaticClass()->Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Size", "Label", "Title", "Fruit", "Basket", "OnPing",
                                             "Link", "Extra"}));
  // Lookup ignores case. Only the derived Label lost its setter; the base class's entry still has
  // one.
  EXPECT_EQ(GetPropInfo(TDerivedThing::StaticClass(), "label")->Set, nullptr);
  EXPECT_NE(GetPropInfo(TBaseThing::StaticClass(), "Label")->Set, nullptr);
}

TEST(ObjectModel, PropertiesReadAndWrittenByName) {
  TOwn<TDerivedThing> t = Make<TDerivedThing>(nullptr);
  // Writing by name goes through SetSize, and the stored flag follows IsSizeStored: 42 is stored,
  // 0 is not.
  SetOrdProp(t.get(), GetPropInfo(t.get(), "Size"), 42);
  EXPECT_EQ(t->Size(), 42);
  EXPECT_TRUE(IsStoredProp(t.get(), GetPropInfo(t.get(), "Size")));
  SetOrdProp(t.get(), GetPropInfo(t.get(), "Size"), 0);
  EXPECT_FALSE(IsStoredProp(t.get(), GetPropInfo(t.get(), "Size")));

  SetPropValueText(t.get(), GetPropInfo(t.get(), "Fruit"), "frPlum");
  EXPECT_EQ(t->Fruit, frPlum);
  EXPECT_EQ(GetPropValueText(t.get(), GetPropInfo(t.get(), "Fruit")), "frPlum");
  // Set text is accepted with spaces after commas and written back without them. A name outside
  // the enumeration throws EPropertyConvertError.
  SetPropValueText(t.get(), GetPropInfo(t.get(), "Basket"), "[frApple, frPlum]");
  EXPECT_EQ(t->Basket, (TFruits{frApple, frPlum}));
  EXPECT_EQ(GetPropValueText(t.get(), GetPropInfo(t.get(), "Basket")), "[frApple,frPlum]");
  EXPECT_THROW(SetPropValueText(t.get(), GetPropInfo(t.get(), "Fruit"), "frKiwi"), EPropertyConvertError);

  // The wide string keeps both non-ASCII characters, and an AnsiString property reads back as the
  // same wide text.
  SetWideStrProp(t.get(), GetPropInfo(t.get(), "Title"), L"\x4E2D\x6587");
  EXPECT_EQ(t->Title, L"\x4E2D\x6587");
  SetStrProp(t.get(), GetPropInfo(t.get(), "Extra"), "abc");
  EXPECT_EQ(GetWideStrProp(t.get(), GetPropInfo(t.get(), "Extra")), L"abc");
  // Label has no setter in TDerivedThing, so writing it through this class's property info throws.
  EXPECT_THROW(SetStrProp(t.get(), GetPropInfo(t.get(), "Label"), "x"), EPropertyError);

  // The published Ping is found by name in any case. Its signature matches OnPing's type, so
  // pairing its code with the object gives an event equal to MakeEvent of Ping.
  const TMethodEntry* m = t->ClassType()->FindMethod("ping");
  ASSERT_NE(m, nullptr);
  const TPropInfo* onPing = GetPropInfo(t.get(), "OnPing");
  EXPECT_EQ(m->Signature, onPing->PropType);
  SetMethodProp(t.get(), onPing, TMethod{m->Code, t.get()});
  t->OnPing(t.get());
  EXPECT_EQ(t->pinged, t.get());
  EXPECT_EQ(t->OnPing, MakeEvent<&TDerivedThing::Ping>(t.get()));
}

TEST(ObjectModel, OwnerFreesOwnedComponentsNewestFirst) {
  journal.clear();
  TBaseThing* owner = New<TBaseThing>(nullptr);
  owner->SetName("Owner");
  for (const char* n : {"A", "B", "C"}) New<TDerivedThing>(owner)->SetName(n);
  EXPECT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->FindComponent("b")->Name(), "B");
  // The duplicate name throws, but the new component stays owned and unnamed. That is the "destroy
  // derived " entry with an empty name, freed first because it is the newest.
  EXPECT_THROW(New<TDerivedThing>(owner)->SetName("A"), EComponentError);
  journal.clear();
  // The owner logs its own line before the base Destroy frees what it owns, so "destroy base
  // Owner" comes first, followed by the newest-first order: unnamed, C, B, A.
  Free(owner);
  EXPECT_EQ(journal, (std::vector<std::string>{"destroy base Owner", "destroy derived ", "destroy derived C",
                                               "destroy derived B", "destroy derived A"}));
}

TEST(ObjectModel, FreeNotificationAcrossOwnersAndNotificationWithinOneOwner) {
  TOwn<TBaseThing> formA = Make<TBaseThing>(nullptr);
  TOwn<TBaseThing> formB = Make<TBaseThing>(nullptr);
  auto* watcher = New<TBaseThing>(formA.get());
  auto* sibling = New<TBaseThing>(formA.get());
  auto* foreign = New<TBaseThing>(formB.get());
  watcher->Link = foreign;
  // watcher and foreign have different owners, so watcher hears of foreign's freeing only because
  // it asked through FreeNotification.
  foreign->FreeNotification(watcher);
  Free(foreign);
  EXPECT_EQ(watcher->Link, nullptr);
  EXPECT_EQ(watcher->LinkNotices, 1);

  // Components of one owner hear of each other through the owner.
  watcher->Link = sibling;
  // No FreeNotification here: sibling shares formA as owner, so the notice reaches watcher through
  // that owner.
  Free(sibling);
  EXPECT_EQ(watcher->Link, nullptr);
  EXPECT_EQ(watcher->LinkNotices, 2);
}

TEST(ObjectModel, WatchesLearnThatTheirComponentWentAndEndInAnyOrder) {
  const TFreedMemoryHeld held;
  TOwn<TBaseThing> owner = Make<TBaseThing>(nullptr);
  auto* thing = New<TBaseThing>(owner.get());
  {
    // Two watches on one component, nested as in nested handler calls; a single Free must mark
    // both as Gone.
    const TFreeWatch outer(*thing);
    const TFreeWatch inner(*thing);
    Free(thing);  // as a handler inside nested calls would
    EXPECT_TRUE(inner.Gone());
    EXPECT_TRUE(outer.Gone());
  }
  // Freed with its owner too; one that ended first is not written to.
  thing = New<TBaseThing>(owner.get());
  // early and late are ended before the component goes, and in a different order from their
  // creation; only kept is still around to be told when the owner frees thing.
  auto early = std::make_unique<TFreeWatch>(*thing);
  const TFreeWatch kept(*thing);
  auto late = std::make_unique<TFreeWatch>(*thing);
  EXPECT_FALSE(kept.Gone());
  early.reset();
  late.reset();
  FreedMemoryWritten();
  owner.reset();
  EXPECT_TRUE(kept.Gone());
  // When the owner frees thing, no ended watch may be written to.
  EXPECT_FALSE(FreedMemoryWritten());
}
