/*
 * Answers requests about open drawings by passing them on to the host, keeping no list of its own.
 * Each such request fetches the host through one checked accessor, so after Detach it throws
 * instead of following a null pointer.
 */
#include "cad/model/BuiltinApplication.h"

#include "cad/model/BuiltinInternal.h"

namespace quillane::cad {

std::shared_ptr<host::HostDocument> BuiltinApplication::ActiveDocument() const
{
    return Host().ActiveDocument();
}

std::int32_t BuiltinApplication::Count() const
{
    return static_cast<std::int32_t>(Host().Documents().size());
}

std::shared_ptr<host::HostDocument> BuiltinApplication::Add(const std::string& name)
{
    // A new drawing takes the host's current defaults for scale and units; only the name comes
    // from the caller.
    const ScaleRatio scale = Host().NewDrawingScale();
    return Host().AddDocument(name, scale.numerator, scale.denominator, Host().NewDrawingUnits());
}

std::shared_ptr<host::HostDocument> BuiltinApplication::Item(std::int32_t i) const
{
    const auto& documents = Host().Documents();
    if (i < 0 || static_cast<std::size_t>(i) >= documents.size()) {
        throw host::HostError("drawing " + std::to_string(i) + " out of range (" +
                              std::to_string(documents.size()) + " open)");
    }
    return documents[static_cast<std::size_t>(i)];
}

BuiltinHost& BuiltinApplication::Host() const
{
    if (!host_) {
        HostGone();
    }
    return *host_;
}

} // namespace quillane::cad
