// A form description: the text reader, then the form reader onto
// components with every kind of property, nested objects, collections,
// string lists, binary and defined properties, references and handlers.
#include "FormText.h"
#include "FuzzSupport.h"

namespace {

// Three names, so an enumeration property of this type may hold only 0 to 2, and the matching set
// only its three low bits.
DECLARE_ENUM(TFuzzShade, fsLight, fsDark, fsGrey)
using TFuzzShades = TSet<TFuzzShade>;

// Published fields with both read and write access, filled from a nested object block in the
// description.
class TFuzzNested : public TPersistent {
  DECLARE_CLASS(TFuzzNested, TPersistent)
 public:
  AnsiString Name;
  int Size = 0;
};
BEGIN_PUBLISHED(TFuzzNested)
  PUBLISH(Name, &TFuzzNested::Name, &TFuzzNested::Name)
  PUBLISH(Size, &TFuzzNested::Size, &TFuzzNested::Size)
END_PUBLISHED

class TFuzzItem : public TCollectionItem {
  DECLARE_CLASS(TFuzzItem, TCollectionItem)
 public:
  WideString Label;
  int Code = 0;
};
BEGIN_PUBLISHED(TFuzzItem)
  PUBLISH(Label, &TFuzzItem::Label, &TFuzzItem::Label)
  PUBLISH(Code, &TFuzzItem::Code, &TFuzzItem::Code)
END_PUBLISHED

class TFuzzPart : public TComponent {
  DECLARE_CLASS(TFuzzPart, TComponent)
 public:
  // The owned objects are created here because their properties are published with no setter. The
  // reader fills these existing instances, and Destroy frees them before the base class.
  void Create(TComponent* owner) override {
    TComponent::Create(owner);
    nested = New<TFuzzNested>();
    items = New<TCollection>(TFuzzItem::StaticClass());
    lines = New<TStringList>();
  }
  void Destroy() override {
    Free(nested);
    Free(items);
    Free(lines);
    TComponent::Destroy();
  }
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    // Both defined properties have empty write handlers, so they are only ever read.
    filer.DefineBinaryProperty("Blob", MakeEvent<&TFuzzPart::ReadBlob>(this), TStreamProc(), false);
    filer.DefineProperty("Values", MakeEvent<&TFuzzPart::ReadValues>(this), TWriterProc(), false);
  }
  void ReadBlob(TStream& s) {
    // Takes the whole binary stream. ReadBuffer is skipped for an empty blob, so no zero-length
    // read is made into an empty buffer.
    blob.resize(static_cast<std::size_t>(s.Size()));
    if (!blob.empty()) s.ReadBuffer(blob.data(), static_cast<std::int32_t>(blob.size()));
  }
  // A list of any values, read by their kind.
  void ReadValues(TReader& reader) {
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
      // Every branch consumes one value, so the loop always advances; default skips any other
      // kind. Only strings are kept, and the rest are read and dropped.
      switch (reader.NextValue()) {
        case TValueType::vaString: values.push_back(reader.ReadWideString()); break;
        case TValueType::vaInt: reader.ReadInteger(); break;
        case TValueType::vaTrue:
        case TValueType::vaFalse: reader.ReadBoolean(); break;
        case TValueType::vaIdent: reader.ReadIdent(); break;
        default: reader.SkipValue();
      }
    }
    reader.ReadListEnd();
  }

  TFuzzNested* nested = nullptr;
  TCollection* items = nullptr;
  TStringList* lines = nullptr;
  std::string blob;
  std::vector<WideString> values;
  TFuzzPart* link = nullptr;
  WideString title;
  AnsiString ansi;
  TFuzzShade shade = fsLight;
  TFuzzShades shades;
  WideChar mark = 0;
  char letter = 0;
  double ratio = 0;
  bool flag = false;
  long long big = 0;
  TNotifyEvent OnPoke;
};
// Nested, Items and Lines have no setter and are read into the instances made in Create. Link
// refers to another component, and OnPoke binds a form method.
BEGIN_PUBLISHED(TFuzzPart)
  PUBLISH(Nested, &TFuzzPart::nested, nullptr)
  PUBLISH(Items, &TFuzzPart::items, nullptr)
  PUBLISH(Lines, &TFuzzPart::lines, nullptr)
  PUBLISH(Link, &TFuzzPart::link, &TFuzzPart::link)
  PUBLISH(Title, &TFuzzPart::title, &TFuzzPart::title)
  PUBLISH(Ansi, &TFuzzPart::ansi, &TFuzzPart::ansi)
  PUBLISH(Shade, &TFuzzPart::shade, &TFuzzPart::shade)
  PUBLISH(Shades, &TFuzzPart::shades, &TFuzzPart::shades)
  PUBLISH(Mark, &TFuzzPart::mark, &TFuzzPart::mark)
  PUBLISH(Letter, &TFuzzPart::letter, &TFuzzPart::letter)
  PUBLISH(Ratio, &TFuzzPart::ratio, &TFuzzPart::ratio)
  PUBLISH(Flag, &TFuzzPart::flag, &TFuzzPart::flag)
  PUBLISH(Big, &TFuzzPart::big, &TFuzzPart::big)
  PUBLISH(OnPoke, &TFuzzPart::OnPoke, &TFuzzPart::OnPoke)
END_PUBLISHED

class TFuzzForm : public TComponent {
  DECLARE_CLASS(TFuzzForm, TComponent)
 public:
  TFuzzPart* First = nullptr;
  TFuzzPart* Second = nullptr;
  // PartPoke has the TNotifyEvent signature, while WrongSignature does not, so a description that
  // binds it to OnPoke should fail.
  void PartPoke(TObject*) {}
  void WrongSignature(TMessage&) {}
};
BEGIN_PUBLISHED(TFuzzForm)
  PUBLISH_FIELD(TFuzzForm, First)
  PUBLISH_FIELD(TFuzzForm, Second)
  PUBLISH_METHOD(TFuzzForm, PartPoke)
  PUBLISH_METHOD(TFuzzForm, WrongSignature)
END_PUBLISHED

const bool registered = [] {
  // Registered once per process, before the first input, so the reader can find these classes by
  // name.
  RegisterClasses({TFuzzPart::StaticClass(), TFuzzItem::StaticClass(), TFuzzForm::StaticClass()});
  return true;
}();

// Whatever a description says, an enumeration holds one of its values and
// a set only elements of its type.
void CheckOrdinals(const TComponent* component) {
  for (const TPropInfo* prop : GetPropList(component)) {
    if (prop->Kind() == TTypeKind::tkEnumeration) {
      const std::int64_t value = GetOrdProp(component, prop);
      // For TFuzzShade, with three names, any value from 0 to 2 passes and 3 fails.
      fuzz::Check(value >= 0 && value < std::int64_t(prop->PropType->EnumNames.size()), "enumeration in range");
    } else if (prop->Kind() == TTypeKind::tkSet) {
      const std::int64_t bits = GetOrdProp(component, prop);
      const std::size_t elements = prop->PropType->ElementType->EnumNames.size();
      // With 3 elements, bits 0b101 pass and 0b1000 fails. The shift is checked only below 64,
      // where it is defined.
      fuzz::Check(elements >= 64 || (bits >> elements) == 0, "set of its elements");
    }
  }
}

void CheckNames(const TFormObject& object) {
  fuzz::Check(!object.name.empty() && !object.className.empty() && object.line > 0, "objects are named");
  // Recurses so that every nested object must have a name, a class name and a line.
  for (const TFormObject& child : object.children) CheckNames(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TFormObject description;
  try {
    description = ParseFormText(text);
  } catch (const EParserError&) {
    // Text that does not parse is a normal outcome. Only a parse that succeeds goes on to the
    // reader.
    return 0;
  }
  CheckNames(description);

  // The form has no owner; components read from the description are owned by it and are freed with
  // it.
  TOwn<TFuzzForm> form = Make<TFuzzForm>(nullptr);
  try {
    TOwn<TReader> reader = Make<TReader>();
    reader->ReadRootComponent(form.get(), description);
  } catch (const Exception&) {
    // A description that does not fit the classes fails as a whole;
    // what was made so far goes with the form.
    return 0;
  }
  CheckOrdinals(form.get());
  // Checks the form's own properties and then those of each component it owns.
  for (int i = 0; i < form->ComponentCount(); ++i) CheckOrdinals(form->Components(i));
  return 0;
}
