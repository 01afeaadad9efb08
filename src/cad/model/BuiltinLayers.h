// A built-in drawing's layer names and its current layer.
#pragma once

#include "host/HostDocument.h"

#include <cstdint>
#include <map>
#include <string>

namespace quillane::cad {

// Layer numbers are 0 or more; host::HostError otherwise.
void CheckLayerNumber(std::int32_t n);

class LayerTable final : public host::HostLayers {
public:
    std::int32_t QueryLayer(std::int32_t n) const override { return names_.count(n) == 0 ? -1 : 0; }
    // An empty name takes the layer's name away again.
    void SetLayerName(std::int32_t n, const std::string& name, std::int32_t) override
    {
        CheckLayerNumber(n);
        if (name.empty()) {
            names_.erase(n);
        } else {
            names_[n] = name;
        }
    }
    std::string LayerName(std::int32_t n) const override
    {
        const auto it = names_.find(n);
        return it == names_.end() ? std::string() : it->second;
    }
    const std::map<std::int32_t, std::string>& Names() const { return names_; }

private:
    std::map<std::int32_t, std::string> names_;
};

class Attributes final : public host::HostCurrentAttributes {
public:
    std::int32_t CurrentLayer() const override { return layer_; }
    void SetCurrentLayer(std::int32_t n) override
    {
        CheckLayerNumber(n);
        layer_ = n;
    }

private:
    std::int32_t layer_ = 0;
};

} // namespace quillane::cad
