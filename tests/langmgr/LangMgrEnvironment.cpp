// The Unicode library and the language manager are started once for all
// tests of this executable and stopped in the programs' order.
#include <gtest/gtest.h>

#include "LangTestSupport.h"
#include "LxStartup.h"
#include "UcStartup.h"

namespace {
class LangMgrEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    StartUnicodeLibrary();
    StartLanguageManager();
    RegisterClasses({TTestLabel::StaticClass(), TTestGroup::StaticClass(), TTestList::StaticClass(),
                     TfrmLangTest::StaticClass(), TfrmLangOther::StaticClass(), TfrmLangViews::StaticClass(),
                     TfrmConfirm::StaticClass(), TfrmBadLanguage::StaticClass()});
  }
  void TearDown() override {
    StopUnicodeLibrary();
    StopLanguageManager();
  }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new LangMgrEnvironment);
}  // namespace
