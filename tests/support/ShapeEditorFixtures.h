#pragma once

// A recording stand-in for the control around a shape editor, and fixture shapes.

#include "controls/ShapeEditHost.h"
#include "synth/WaveData.h"

#include <functional>
#include <utility>
#include <vector>

namespace vn::test
{
// The first point parameter's host index in the fixtures (any value works).
constexpr int firstPointParameter = 453;

struct SentParameter
{
    int index;
    float value;
    bool operator== (const SentParameter& o) const { return index == o.index && value == o.value; }
};

struct PostedText
{
    int id;
    juce::String text;
};

// The texts posted with one event id, in order.
inline std::vector<juce::String> textsWithId (const std::vector<PostedText>& texts, int id)
{
    std::vector<juce::String> out;
    for (const auto& t : texts)
        if (t.id == id)
            out.push_back (t.text);
    return out;
}

class RecordingShapeHost : public ShapeEditHost
{
public:
    void sendParameter (int parameterIndex, float value) override
    {
        sent.push_back ({ parameterIndex, value });
        if (onSend)
            onSend();
    }
    void postText (int eventId, const juce::String& text) override { texts.push_back ({ eventId, text }); }
    uint32_t millisecondCounter() override { return now; }
    void repaintShape() override { ++repaints; }
    void hideCursor() override { cursorHidden = true; ++hides; }
    void restoreCursor() override { cursorHidden = false; }
    void setCursorScreenPosition (int x, int y) override { cursorMoves.emplace_back (x, y); }

    std::vector<juce::String> textsOf (int id) const { return textsWithId (texts, id); }
    void clear()
    {
        sent.clear();
        texts.clear();
        cursorMoves.clear();
        repaints = 0;
    }

    std::vector<SentParameter> sent;
    std::vector<PostedText> texts;
    std::vector<std::pair<int, int>> cursorMoves;
    std::function<void()> onSend;
    uint32_t now = 100000;
    int repaints = 0;
    int hides = 0;
    bool cursorHidden = false;
};

struct FixturePoint
{
    int slot;
    int x;
    float y;
    int type;
};

inline void putPoints (WavePoints& shape, std::initializer_list<FixturePoint> points)
{
    for (const auto& p : points)
    {
        shape.x[p.slot] = p.x;
        shape.y[p.slot] = p.y;
        shape.type[p.slot] = p.type;
    }
}

// The points of a shape (type above 0) as (slot, x, y, type), in slot order.
inline std::vector<FixturePoint> pointsOf (const WavePoints& shape)
{
    std::vector<FixturePoint> out;
    for (int i = 0; i < WavePoints::numPoints; ++i)
        if (shape.type[i] > 0)
            out.push_back ({ i, shape.x[i], shape.y[i], shape.type[i] });
    return out;
}
} // namespace vn::test
