#pragma once

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/SpriteBatch.h"
#include "Math/AABB.h"
#include "Utilities/Logger.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace GUITest {

using Torvane::FingerInfo;
using Torvane::FocusEvent;
using Torvane::Vector2;
using Torvane::Widget;

inline const char* focusName(FocusEvent event)
{
    static const char* const names[] = {"DOWN", "ENTERED", "LEFT", "MOVED", "STAYED", "UP", "LOST"};
    return names[event];
}

// Everything the manager tells widgets and the handler, in order, as text
// lines such as "7 acceptDown 1" or "focus 7 DOWN".
struct CallLog {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    void clear() { lines.clear(); }
};

// A widget whose answers to the finger questions are set by the test.
class ProbeWidget : public Widget {
public:
    ProbeWidget(CallLog& log, int id, Vector2 position, Vector2 size)
        : Widget(id, Torvane::WT_CANVAS, position, size, Torvane::WO_PORTRAIT, 1), mLog(log)
    {
    }

    bool acceptDown = true;
    bool acceptEntered = true;
    bool letGoMoved = false;
    bool letGoStayed = false;
    bool letGoLeft = true;
    // update() returns `reports`, after writing writeFloat1 into valFloat1
    // when that is not negative; `seen` is the record as it arrived.
    bool reports = false;
    float writeFloat1 = -1.0f;
    Torvane::Widget::WidgetActionRet seen;
    int updates = 0;
    int draws = 0;
    int resets = 0;

    bool acceptNewFingerDown(int id, FingerInfo*) override { return _log("acceptDown", id, acceptDown); }
    bool acceptNewFingerEntered(int id, FingerInfo*) override { return _log("acceptEntered", id, acceptEntered); }
    bool releaseFingerMoved(int id, FingerInfo*) override { return _log("moved", id, letGoMoved); }
    bool releaseFingerStayed(int id, FingerInfo*) override { return _log("stayed", id, letGoStayed); }
    bool releaseFingerLeft(int id, FingerInfo*) override { return _log("left", id, letGoLeft); }
    void releaseFingerUp(int id, FingerInfo*) override { _log("up", id, true); }
    void notifyFingerLost(int id, FingerInfo*) override { _log("lost", id, true); }
    void reset() override { ++resets; }
    void draw(Torvane::SpriteBatch*) override { ++draws; }

    bool update(float, WidgetActionRet& ret) override
    {
        ++updates;
        seen = ret;
        if (writeFloat1 >= 0.0f)
            ret.valFloat1 = writeFloat1;
        return reports;
    }

private:
    bool _log(const char* what, int fingerId, bool answer)
    {
        mLog.add(std::string(getName()) + " " + what + " " + std::to_string(fingerId));
        return answer;
    }

    CallLog& mLog;
};

// Records handleFocus and handleEvent; an optional hook runs inside handleEvent.
class RecordingHandler : public Torvane::WidgetManagerEventHandler {
public:
    explicit RecordingHandler(CallLog& log) : mLog(log) {}

    void handleFocus(Widget* widget, FocusEvent event) override
    {
        mLog.add(std::string("focus ") + widget->getName() + " " + focusName(event));
    }

    void handleEvent(int id, const Widget::WidgetActionRet& ret, Widget* widget) override
    {
        events.push_back(Event{id, ret, widget});
        if (onEvent)
            onEvent(id);
    }

    struct Event {
        int id;
        Widget::WidgetActionRet ret;
        Widget* widget;
    };
    std::vector<Event> events;
    std::function<void(int)> onEvent;

private:
    CallLog& mLog;
};

// The vertices a batch collected, by layer (every texture of the layer together).
inline std::map<int, std::vector<Torvane::PositionTextureColorVert>> layerVerts(const Torvane::SpriteBatch& batch)
{
    std::map<int, std::vector<Torvane::PositionTextureColorVert>> out;
    for (const auto& layer : batch.getDrawActions()) {
        for (const Torvane::SpriteBatch::DrawAction* action : layer.second)
            out[layer.first].insert(out[layer.first].end(), action->verts.begin(), action->verts.end());
    }
    return out;
}

inline Torvane::AABB boxOf(const std::vector<Torvane::PositionTextureColorVert>& verts)
{
    Torvane::AABB box;
    for (const auto& vert : verts)
        box.expandToInclude(vert.position);
    return box;
}

// Keeps the manager's debug lines out of the test output.
class QuietLog {
public:
    QuietLog() : mSaved(Torvane::Logger::mMinimalSeverityToLog)
    {
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
    }
    ~QuietLog() { Torvane::Logger::mMinimalSeverityToLog = mSaved; }

private:
    int32_t mSaved;
};

} // namespace GUITest
