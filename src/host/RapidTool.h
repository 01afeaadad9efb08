// The host's tool object and the events it raises to the running tool.
#pragma once

#include "host/HostDocument.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillane::host {

// The one thing a long computation needs of the tool: a prompt line to show
// its progress in.
class PromptSink {
public:
    virtual ~PromptSink() = default;
    virtual void SetPrompt(std::string_view text) = 0;
};

// The events of the tool object, delivered to the tool that started it.
class ToolEvents {
public:
    virtual ~ToolEvents() = default;
    virtual void Connect(HostView& vw) = 0;
    virtual void DisConnect(HostView& vw) = 0;
    virtual void IsSnapOperation(bool& bSnap) = 0;
    virtual void LButtonDown(HostView& vw, HostPoint& DownPoint) = 0;
    virtual void LButtonDblck(HostView& vw, HostPoint& DownPoint) = 0;
    virtual void KeyDown(HostView& vw, std::int16_t KeyCode, std::int16_t Shift) = 0;
    virtual void BackOperation(HostView& vw) = 0;
    virtual void MouseMove(HostView& vw, HostPoint& MovePoint) = 0;
    virtual void RubberDisp(HostView& vw) = 0;
};

class RapidTool : public PromptSink {
public:
    // Binds the tool's events to `events` (none to unbind).
    virtual void SetEvents(ToolEvents* events) = 0;

    // Events begin: the host raises Connect in the active drawing's view
    // before StartTool returns.
    virtual void StartTool() = 0;
    // The tool ends: the host raises DisConnect.
    virtual void EndTool() = 0;
    virtual void SetToolName(const std::string& name) = 0;
    virtual void InitView(std::int32_t mode, HostView& view) = 0;
    virtual void AddMark(std::int32_t kind, const HostPoint& point, HostDocument& document) = 0;
    virtual void RemoveLastMark() = 0;
    virtual void ClearMarks() = 0;
    virtual void ShowRubber(HostPrimitive& primitive) = 0;
};

} // namespace quillane::host
