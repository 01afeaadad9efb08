// How a built-in drawing snaps a picked point, by the host's one setting.
#pragma once

#include "cad/model/BuiltinHost.h"

namespace quillane::cad {

class Snapper final : public host::HostSnap {
public:
    explicit Snapper(BuiltinDocument::Impl& impl) : impl_(impl) {}

    bool SnapPoint(host::HostPoint& point, host::HostView& view) override;

private:
    void ToNearestEndPoint(host::HostPoint& point, double tolerance) const;

    BuiltinDocument::Impl& impl_;
};

} // namespace quillane::cad
