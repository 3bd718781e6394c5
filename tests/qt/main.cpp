// The desktop program's tests run in one QApplication, on the offscreen platform in CI.
#include <gtest/gtest.h>

#include <QApplication>

#include "PrivateHome.h"

namespace {
QtMessageHandler standardHandler = nullptr;

// The offscreen platform tells of every window what it cannot do (size hints, raising).
void quieter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (standardHandler) standardHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Also when the tests are listed at build time: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    standardHandler = qInstallMessageHandler(quieter);
    PrivateHome home;
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
