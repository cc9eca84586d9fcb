// The main() of every test program. The tests run as on a build machine
// without a desktop, also when they are started on one: a program that a
// test starts works in the terminal instead of opening a window that waits
// for a click. A test that wants a display names one itself.

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
