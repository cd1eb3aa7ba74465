// The Unicode library and the viewer's controls are started once for all
// tests of this executable.
#include <gtest/gtest.h>

#include "UcStartup.h"
#include "UcViewerCtrls.h"

namespace {
class ViewerEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    StartUnicodeLibrary();
    InitializeUcViewerCtrls();
  }
  void TearDown() override { StopUnicodeLibrary(); }
};
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ViewerEnvironment);
}  // namespace
