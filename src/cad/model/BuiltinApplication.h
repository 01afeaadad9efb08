// The built-in host's application object: the open drawings and the
// active one, as the tool window reaches them.
#pragma once

#include "cad/model/BuiltinHost.h"

namespace quillane::cad {

class BuiltinApplication final : public host::HostApplication, private host::HostDocuments {
public:
    explicit BuiltinApplication(BuiltinHost& host) : host_(&host) {}

    // Cuts the application loose from a host that is shutting down.
    void Detach() { host_ = nullptr; }

    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }
    host::HostDocuments& Documents() override { return *this; }
    std::shared_ptr<host::HostDocument> ActiveDocument() const override;

private:
    std::int32_t Count() const override;
    std::shared_ptr<host::HostDocument> Add(const std::string& name) override;
    std::shared_ptr<host::HostDocument> Item(std::int32_t i) const override;

    BuiltinHost& Host() const;

    BuiltinHost* host_;
    bool visible_ = false;
};

} // namespace quillane::cad
