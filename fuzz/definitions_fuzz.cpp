// libFuzzer target: arbitrary bytes as an INI file, read through every
// reader of the definitions and then written to, checking that a write
// changes what it should and nothing else.
#include "FakeHost.h"
#include "base/Cp932.h"
#include "definitions/DefinitionError.h"
#include "definitions/ProfileText.h"
#include "definitions/clsCombination.h"
#include "definitions/clsIniEdit.h"
#include "definitions/clsPattern.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quillane;

const std::string& ScratchFile()
{
    static const std::string path = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "quillane-fuzz-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        return folder + "/Fuzz.ini";
    }();
    return path;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// Names as the file matches them: letters without regard to case.
bool SameName(const std::string& a, const std::string& b)
{
    const auto fileA = Utf8ToCp932(a);
    const auto fileB = Utf8ToCp932(b);
    return fileA && fileB ? definitions::SameName(*fileA, *fileB) : a == b;
}

// Every call reads the whole file again, so a few names of each list are
// enough to reach every path while keeping the runs quick.
constexpr std::size_t kProbed = 24;

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// Every value as the first section and key of each name give it.
Values ReadAll(const definitions::clsIniEdit& ini, std::vector<std::string>& sections)
{
    Values values;
    sections.clear();
    ini.GetSectionNames(sections);
    for (std::size_t s = 0; s < sections.size() && s < kProbed; ++s) {
        const std::string& section = sections[s];
        std::vector<std::string> keys;
        ini.GetKeyNames(section, keys);
        if (keys.size() > kProbed) {
            keys.resize(kProbed);
        }
        for (const std::string& key : keys) {
            values[{section, key}] = ini.GetString(section, key, "\x01missing");
            ini.GetInt(section, key, -1);
            ini.EntryLine(section, key);
        }
    }
    return values;
}

void BuildEverything(const std::string& path, const std::vector<std::string>& sections)
{
    testing::FakeFactory factory;
    definitions::clsPattern pattern(factory);
    pattern.SetPatternFilePath(path);
    pattern.SetdMag(1.0);
    pattern.SetdScale(500.0);
    definitions::clsCombination combination(factory);
    combination.SetCombinationFilePath(path);
    combination.SetPatternFilePath(path);
    combination.SetdMag(1.0);
    combination.SetdScale(500.0);
    Check(pattern.Count() == static_cast<std::int32_t>(sections.size()), "pattern count");
    for (std::size_t s = 0; s < sections.size() && s < kProbed; ++s) {
        const std::string& section = sections[s];
        std::vector<std::shared_ptr<host::HostPrimitive>> prims;
        std::vector<std::shared_ptr<host::HostGroup>> groups;
        std::vector<double> widths;
        try {
            pattern.GetPattern(section, prims);
        } catch (const definitions::DefinitionError&) {
            Check(prims.empty(), "a refused pattern left primitives");
        }
        try {
            combination.GetCombination(section, groups, widths);
            Check(groups.size() == widths.size(), "sequence lists of unequal length");
        } catch (const definitions::DefinitionError&) {
            Check(groups.empty() && widths.empty(), "a refused kind left a sequence");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = ScratchFile();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::abort();
        }
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    definitions::clsIniEdit ini;
    ini.SetIniFilePath(path);
    std::vector<std::string> sections;
    const Values before = ReadAll(ini, sections);
    BuildEverything(path, sections);

    // Write to the first listed entry (or a new one) and check that exactly
    // that value changed.
    std::string section = sections.empty() ? "New" : sections.front();
    std::string key = "Fresh";
    if (!before.empty()) {
        section = before.begin()->first.first;
        key = before.begin()->first.second;
    }
    if (ini.WriteString(section, key, "written 1") == 0) {
        return 0; // a name that cannot be written as it was read
    }
    Check(ini.GetString(section, key, "") == "written 1", "write did not read back");
    std::vector<std::string> after;
    Values changed = ReadAll(ini, after);
    Check(after.size() >= sections.size(), "a write lost a section");
    for (const auto& [where, value] : before) {
        if (SameName(where.first, section) && SameName(where.second, key)) {
            continue;
        }
        const auto it = changed.find(where);
        Check(it != changed.end() && it->second == value, "a write changed another entry");
    }
    return 0;
}
