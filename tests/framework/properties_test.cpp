#include <gtest/gtest.h>
#include "IQVNFramework.h"
#include "RecordingLog.h"
TEST(Smoke, Creates) {
  qvn_test::RecordingLog log;
  BootModeCreateParam param{};
  param.Log = &log;
  IQVNFramework* fw = nullptr;
  ASSERT_NE(0, CreateQVNFramework(&fw, &param));
  EXPECT_EQ(0, fw->QVNF_Release());
}
