// Runs every registered drawing window test class; fails when any fails.
#include "GuiFixture.h"
#include "WindowTests.h"

#include <QApplication>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace quillane::gui::testing {

std::vector<TestFactory>& WindowTestClasses()
{
    static std::vector<TestFactory> classes;
    return classes;
}

bool WindowUnderTest::Open(int width, int height)
{
    folder = std::make_unique<QTemporaryDir>();
    host = std::make_unique<cad::BuiltinHost>();
    window = std::make_unique<DrawingWindow>(*host);
    failures.clear();
    window->SetFailureReport([this](const QString& m) { failures << m; });
    // Every question of a drawing's setup (a map in metres asks the scale)
    // answered with what is proposed.
    window->SetSetupQuestion(
        [](DrawingSetupDialog::Purpose, const DrawingSetup& proposal) { return proposal; });
    window->resize(width, height);
    window->show();
    return folder->isValid() && QTest::qWaitForWindowExposed(window.get());
}

void WindowUnderTest::Close()
{
    window.reset();
    host.reset();
    folder.reset();
}

} // namespace quillane::gui::testing

namespace {

// Whether `test` has the test function of `argument` ("name" or "name:data").
bool HasFunction(const QObject& test, const char* argument)
{
    const QByteArray name = QByteArray(argument).split(':').front();
    const QMetaObject* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.parameterCount() == 0 &&
            method.name() == name) {
            return true;
        }
    }
    return false;
}

// The test functions of `test` as QtTest finds them: private slots without
// parameters, other than the set-up and clean-up ones and the data tables.
QList<QByteArray> TestFunctions(const QObject& test)
{
    static const QList<QByteArray> kFrame{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QList<QByteArray> functions;
    const QMetaObject* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private &&
            method.parameterCount() == 0 && !kFrame.contains(method.name()) &&
            !method.name().endsWith("_data")) {
            functions << method.name();
        }
    }
    return functions;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir config;
    quillane::gui::testing::InstallFontAliasesIn(config);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::vector<std::unique_ptr<QObject>> tests;
    for (const auto& make : quillane::gui::testing::WindowTestClasses()) {
        tests.push_back(make());
    }
    // QtTest's own -functions lists one class and ends the program: the list
    // of every class is made here.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-functions") {
            for (const auto& test : tests) {
                for (const QByteArray& function : TestFunctions(*test)) {
                    std::printf("%s()\n", function.constData());
                }
            }
            return 0;
        }
    }
    // A test function named on the command line ("name" or "name:data")
    // goes to the classes that have it, and only those run, so that ctest
    // can run each function on its own. Other arguments go to every class.
    std::vector<bool> isFunction(static_cast<std::size_t>(argc), false);
    for (int i = 1; i < argc; ++i) {
        for (const auto& test : tests) {
            isFunction[static_cast<std::size_t>(i)] =
                isFunction[static_cast<std::size_t>(i)] || HasFunction(*test, argv[i]);
        }
    }
    const bool chosen = std::find(isFunction.begin(), isFunction.end(), true) != isFunction.end();
    int failed = 0;
    for (const auto& test : tests) {
        std::vector<char*> arguments{argv[0]};
        bool named = false;
        for (int i = 1; i < argc; ++i) {
            if (!isFunction[static_cast<std::size_t>(i)]) {
                arguments.push_back(argv[i]);
            } else if (HasFunction(*test, argv[i])) {
                arguments.push_back(argv[i]);
                named = true;
            }
        }
        if (chosen && !named) {
            continue;
        }
        failed +=
            QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data()) != 0 ? 1
                                                                                                : 0;
    }
    return failed == 0 ? 0 : 1;
}
