/*
 * Runs the linked GoogleTest suites under a QCoreApplication, with the network library alive
 * throughout.
 */
#include "core/net/network_library.h"
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    pellucor::NetworkLibrary network; // before any thread starts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
