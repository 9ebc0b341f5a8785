// A second source file of the runner's probe program, so that KLV_TEST_SOURCES has a choice.
#include <gtest/gtest.h>

TEST(RunnerProbeOther, Passes) { SUCCEED(); }
