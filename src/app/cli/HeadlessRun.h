// The headless run of the tool window lies below the front ends
// (headless/HeadlessRun.h), where the map sheet's legend table draws its
// samples too; the commands know it by its old name.
#pragma once

#include "headless/HeadlessRun.h"

namespace quillane::cli {

using headless::HeadlessRun;

} // namespace quillane::cli
