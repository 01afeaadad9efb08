// Scratch folders and definition files for tests that run the tool or the
// command on real files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace quillane::testing {

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh empty folder for one test.
inline std::filesystem::path FreshFolder(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillane-test-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A fresh empty folder for the test running now: `prefix` and the test's
// name, the '/' of a parametrised test's name made '-'.
inline std::filesystem::path FreshFolderForThisTest(const std::string& prefix)
{
    std::string name = prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return FreshFolder(name);
}

// The small definitions of the tool and command tests.
inline const std::filesystem::path kTestDefinitions =
    std::filesystem::path(QUILLANE_SOURCE_DIR) / "tests/replay/definitions";

// Copies Pattern.ini and Combination.ini from `from` into `to` (created when
// missing), as the program folder of one run.
inline void CopyDefinitions(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    for (const char* name : {"Pattern.ini", "Combination.ini"}) {
        std::filesystem::copy_file(from / name, to / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

} // namespace quillane::testing
