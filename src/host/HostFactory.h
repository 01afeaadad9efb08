// Creation of host objects: what "new" of a host class does. The tool, the
// definitions and the geometry create every host object through this, so
// none of them knows which host answers.
#pragma once

#include "host/RapidTool.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace quillane::host {

class HostFactory {
public:
    virtual ~HostFactory() = default;

    // The running host application; the same application on every call.
    virtual std::shared_ptr<HostApplication> NewApplication() = 0;
    // A tool object of the running host.
    virtual std::shared_ptr<RapidTool> NewRapidTool() = 0;

    virtual std::shared_ptr<HostLine> NewLine() = 0;
    // `count` new lines at once, as NewLine makes them one by one. A host
    // may make them in one piece of memory, which then stays while any of
    // them is held.
    virtual std::vector<std::shared_ptr<HostLine>> NewLines(std::size_t count)
    {
        std::vector<std::shared_ptr<HostLine>> lines;
        lines.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            lines.push_back(NewLine());
        }
        return lines;
    }
    virtual std::shared_ptr<HostCircle> NewCircle() = 0;
    virtual std::shared_ptr<HostArc> NewArc() = 0;
    virtual std::shared_ptr<HostMark> NewMark() = 0;
    virtual std::shared_ptr<HostPolyline> NewPolyline() = 0;
    virtual std::shared_ptr<HostGroup> NewGroup() = 0;
    virtual std::shared_ptr<HostText> NewText() = 0;
};

} // namespace quillane::host
