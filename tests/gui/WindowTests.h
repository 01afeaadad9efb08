// The drawing window's tests: each test class registers itself, and one
// main runs them all on the offscreen platform.
#pragma once

#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace quillane::gui::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& WindowTestClasses();

template <typename Test> struct RegisterWindowTest {
    RegisterWindowTest()
    {
        WindowTestClasses().push_back([] { return std::make_unique<Test>(); });
    }
};

// A drawing window of its own host, shown, with a scratch folder; failures
// it reports are collected.
struct WindowUnderTest {
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<cad::BuiltinHost> host;
    std::unique_ptr<DrawingWindow> window;
    QStringList failures;

    // False when the window could not be shown.
    bool Open(int width, int height);
    void Close();
    QString File(const QString& name) const { return folder->filePath(name); }
};

} // namespace quillane::gui::testing
