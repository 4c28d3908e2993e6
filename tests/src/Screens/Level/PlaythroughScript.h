#pragma once

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A play-through: finger strokes with their times, in the level's own cells
// (the cells objects are placed in), and what the play must reach.
//
//   budget 30          seconds the level has to be won in
//   stars 2            ducks the win must report
//   stroke 1.5 2 34,12 34,40 60,40
//                      finger down at 1.5 s on the first point, drawn
//                      through the others at an even speed over 2 s
//   key 4 0.2 12,30    a stroke that works the level's key object (taps a
//                      lever, leads the fluid to a switch or to a special
//                      duck); the level must not be won without it
namespace Playthrough {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Stroke {
    float start = 0.0f;
    float duration = 0.0f;
    std::vector<Point> points;
    bool key = false;
};

struct Script {
    float budget = 0.0f;
    int stars = -1;
    std::vector<Stroke> strokes;
    std::string error;

    bool ok() const { return error.empty() && budget > 0.0f && stars >= 0; }

    std::vector<size_t> keyStrokes() const
    {
        std::vector<size_t> keys;
        for (size_t i = 0; i < strokes.size(); ++i)
            if (strokes[i].key)
                keys.push_back(i);
        return keys;
    }

    Script without(size_t stroke) const
    {
        Script rest = *this;
        rest.strokes.erase(rest.strokes.begin() + static_cast<std::ptrdiff_t>(stroke));
        return rest;
    }
};

inline Script parseScript(std::istream& in)
{
    Script script;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (word == "budget") {
            words >> script.budget;
        } else if (word == "stars") {
            words >> script.stars;
        } else if (word == "stroke" || word == "key") {
            Stroke stroke;
            stroke.key = word == "key";
            words >> stroke.start >> stroke.duration;
            std::string cell;
            while (words >> cell) {
                Point p;
                char comma = 0;
                std::istringstream pair(cell);
                if (!(pair >> p.x >> comma >> p.y) || comma != ',') {
                    script.error = where + "\"" + cell + "\" is not col,row";
                    return script;
                }
                stroke.points.push_back(p);
            }
            if (stroke.points.empty() || stroke.duration < 0.0f) {
                script.error = where + "a stroke needs a duration and at least one point";
                return script;
            }
            script.strokes.push_back(stroke);
        } else {
            script.error = where + "unknown word \"" + word + "\"";
            return script;
        }
        if (words.fail() && !words.eof()) {
            script.error = where + "bad number";
            return script;
        }
    }
    if (script.error.empty() && !(script.budget > 0.0f && script.stars >= 0))
        script.error = "a script needs a budget and its stars";
    return script;
}

inline Script loadScript(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        Script missing;
        missing.error = "no script " + path;
        return missing;
    }
    return parseScript(in);
}

// Where the finger of a stroke is at time t (strokes are walked at an even
// speed along their points).
inline Point pointAt(const Stroke& stroke, float t)
{
    if (stroke.points.size() == 1 || stroke.duration <= 0.0f)
        return t <= stroke.start ? stroke.points.front() : stroke.points.back();
    std::vector<float> lengths;
    float total = 0.0f;
    for (size_t i = 1; i < stroke.points.size(); ++i) {
        const float dx = stroke.points[i].x - stroke.points[i - 1].x;
        const float dy = stroke.points[i].y - stroke.points[i - 1].y;
        lengths.push_back(std::sqrt(dx * dx + dy * dy));
        total += lengths.back();
    }
    float along = std::min(std::max((t - stroke.start) / stroke.duration, 0.0f), 1.0f) * total;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (along <= lengths[i] || i + 1 == lengths.size()) {
            const float f = lengths[i] > 0.0f ? std::min(along / lengths[i], 1.0f) : 1.0f;
            return Point{stroke.points[i].x + (stroke.points[i + 1].x - stroke.points[i].x) * f,
                         stroke.points[i].y + (stroke.points[i + 1].y - stroke.points[i].y) * f};
        }
        along -= lengths[i];
    }
    return stroke.points.back();
}

} // namespace Playthrough
