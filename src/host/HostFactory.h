// Creation of host objects: what "new" of a host class does. The tool, the
// definitions and the geometry create every host object through this, so
// none of them knows which host answers.
#pragma once

#include "host/RapidTool.h"

#include <memory>

namespace quillane::host {

class HostFactory {
public:
    virtual ~HostFactory() = default;

    // The running host application; the same application on every call.
    virtual std::shared_ptr<HostApplication> NewApplication() = 0;
    // A tool object of the running host.
    virtual std::shared_ptr<RapidTool> NewRapidTool() = 0;

    virtual std::shared_ptr<HostLine> NewLine() = 0;
    virtual std::shared_ptr<HostCircle> NewCircle() = 0;
    virtual std::shared_ptr<HostArc> NewArc() = 0;
    virtual std::shared_ptr<HostMark> NewMark() = 0;
    virtual std::shared_ptr<HostPolyline> NewPolyline() = 0;
    virtual std::shared_ptr<HostGroup> NewGroup() = 0;
    virtual std::shared_ptr<HostText> NewText() = 0;
};

} // namespace quillane::host
