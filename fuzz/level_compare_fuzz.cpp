// Holds arbitrary bytes, as a level file read from a developer's folder,
// against a level file as the editor writes one, and against themselves:
// objects with defaults and Y-switch counters, cells, rooms, regions.
#include "Editor/LevelFileComparison.h"
#include "Utilities/Logger.h"
#include "World/LevelCellText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The fixed side of the first comparison: "a" links to "b" and "b" links back through a spout,
// with a Y-switch port and both spout counters, so input differing in a single part can still
// match the rest.
const char* const kWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<Objects>
  <Object name="a">
    <AbsoluteLocation value="2.000000 -4.000000"/>
    <Properties>
      <Property name="Angle" value="0"/>
      <Property name="ConnectedObject0" value="b"/>
      <Property name="Type" value="switch"/>
    </Properties>
  </Object>
  <Object name="b">
    <AbsoluteLocation value="8.000000 -16.000000"/>
    <Properties>
      <Property name="Angle" value="90"/>
      <Property name="ConnectedSpout0" value="a"/>
      <Property name="ConnectedSpoutProbability0" value="1"/>
      <Property name="ConnectedYSwitchPort0" value="left"/>
      <Property name="FirstLeftSpout" value="0"/>
      <Property name="FirstRightSpout" value="1"/>
    </Properties>
  </Object>
  <Room>
    <AbsoluteLocation value="-1.000000 -1.000000"/>
  </Room>
  <Properties>
    <Property name="TimeLimit" value="30"/>
  </Properties>
  <Region tlCell="1,2" brCell="3,4">
    <Properties/>
  </Region>
</Objects>
)";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Torvane::PropertyList defaults;
    // Differs from the "1" that object "b" writes for the same key, so the default and the written
    // value stay distinguishable.
    defaults.setValueForKey("FirstRightSpout", Torvane::Property("2"));
    defaults.setValueForKey("PlatinumType", Torvane::Property("normal"));
    // One entry has no defaults but a location, equal to that of "a"; the other has defaults and
    // no location.
    const Rururuvo::LevelFileComparison comparison(
        {{Torvane::PropertyList(), false, Torvane::Vector2(2.0f, -4.0f)}, {defaults, true, std::nullopt}},
        Torvane::Vector2(3.0f, 3.0f), [](const std::string& cell, Torvane::Vector2& position) {
            Rururuvo::GridCell parsed;
            if (!Rururuvo::parseLevelCell(cell, parsed))
                return false;
            // Half a unit per cell with y negated: x 3, y 4 gives (1.5, -2.0). A cell that fails
            // to parse leaves the position untouched.
            position = Torvane::Vector2(0.5f * static_cast<float>(parsed.x), -0.5f * static_cast<float>(parsed.y));
            return true;
        });
    // Results are dropped, so a run fails only by crashing or through a sanitizer.
    comparison.firstDifference(text, kWritten);
    // Puts the arbitrary bytes on the second side too, which otherwise sees only the fixed text.
    comparison.firstDifference(text, text);
    return 0;
}
