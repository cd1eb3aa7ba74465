// The Unicode library, the language manager and the viewer's controls and
// window are started once for all tests of this executable.
#include <gtest/gtest.h>

#include "BrevlonForm.h"
#include "LxStartup.h"
#include "UcStartup.h"
#include "UcViewerCtrls.h"

namespace {
class ViewerEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    StartUnicodeLibrary();
    StartLanguageManager();
    InitializeUcViewerCtrls();
    RegisterClasses({TfrmBrevlon::StaticClass()});
  }
  void TearDown() override {
    StopUnicodeLibrary();
    StopLanguageManager();
  }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ViewerEnvironment);
}  // namespace
