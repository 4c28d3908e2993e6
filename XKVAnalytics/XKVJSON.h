#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The event context as the post field "data": "{ "key" : value, ... }" with
// one blank inside each bracket, entries in the map's own order. Keys and
// texts are escaped as JSON, so the result is always valid JSON.
class XKVJSON {
public:
    // A null value (no map) gives the empty text; a value that is not a map
    // or a list is rendered as a single value.
    static std::string JSONStringFromDictionary(const nlohmann::ordered_json& map);
    static std::string JSONStringFromArray(const nlohmann::ordered_json& list);

private:
    static std::string _value(const nlohmann::ordered_json& value);
};
