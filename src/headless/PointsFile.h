// Points files: the points of one legend line, one a line, as the `draw`
// command and the desktop program's import read them. Failures are
// std::runtime_error naming the file (and the line where there is one).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quillane::headless {

using FilePoints = std::vector<std::array<double, 2>>;

// Reads a points file: one point a line, "X Y" or "X,Y"; blank lines and
// lines starting with '#' passed over. With `swapXY` each line is read
// northing first (a survey list's X Y in a plane rectangular system) and
// the point is (second, first).
FilePoints ReadPointsFile(const std::string& path, bool swapXY = false);

// Refuses, naming `source`, points of which the window would keep fewer
// than two (a legend line needs two) or more than one line takes, so that a
// caller can check a line before it picks any of it.
void CheckPickable(const std::string& source, const FilePoints& points);

} // namespace quillane::headless
