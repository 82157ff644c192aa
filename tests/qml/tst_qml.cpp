/*
 * Runs the QML test cases under the name orvane_qml, with a QmlTestSetup object preparing the
 * application and each engine.
 */
#include "QmlTestSetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(orvane_qml, QmlTestSetup)
