// The drawing window's tests: each test class registers itself, and one
// main runs them all on the offscreen platform.
#pragma once

#include <QObject>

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

} // namespace quillane::gui::testing
