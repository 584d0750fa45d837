#include "tests/app/ui/QtTestSupport.h"

// The view tests share one QApplication, made before the first test.
static ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
