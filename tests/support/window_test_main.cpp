#include "tests/support/window_test_main.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "tests/support/data_home.h"

int RunWindowTests(int argc, char** argv, bool deploySkin) {
    testing::InitGoogleTest(&argc, argv);
    TemporaryDataHome dataHome;
    // Each test closes the windows it opened; that must not end the run.
    return RunWithWindows(argc, argv,
                          {.fatalErrorBox = false, .deploySkin = deploySkin, .quitOnLastWindowClosed = false},
                          [] { return RUN_ALL_TESTS(); });
}
