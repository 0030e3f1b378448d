/*
 * Starts the program's modules once, after GoogleTest has taken its own flags, then runs the
 * tests.
 */
#include <gtest/gtest.h>

#include "frontend/startup.h"

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    ostrelin::initializeAll({});
    return RUN_ALL_TESTS();
}
