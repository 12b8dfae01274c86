// The COM client suites run in a single-threaded apartment, as a script host does.
#include <gtest/gtest.h>

#include "ComClientKit.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vantry::comkit::ApartmentScope apartment;
    if (!apartment.ok()) return 2;
    return RUN_ALL_TESTS();
}
