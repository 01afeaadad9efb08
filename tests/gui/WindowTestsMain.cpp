// Runs every registered drawing window test class; fails when any fails.
#include "GuiFixture.h"
#include "WindowTests.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace quillane::gui::testing {

std::vector<TestFactory>& WindowTestClasses()
{
    static std::vector<TestFactory> classes;
    return classes;
}

} // namespace quillane::gui::testing

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir config;
    quillane::gui::testing::InstallFontAliasesIn(config);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int failed = 0;
    for (const auto& make : quillane::gui::testing::WindowTestClasses()) {
        const auto test = make();
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
