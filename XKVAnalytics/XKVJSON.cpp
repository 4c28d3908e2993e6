/*
 * Renders a JSON value as text by walking it: the map and list writers call _value for each entry,
 * and it calls them again for nested ones, so the recursion goes as deep as the data. Numbers
 * print as the library dumps them, booleans as 1 or 0.
 */
#include "XKVJSON.h"

namespace {

// Bytes that are not valid UTF-8 become the replacement character; the library's default handler
// would throw instead.
std::string quoted(const std::string& text)
{
    return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

std::string XKVJSON::JSONStringFromDictionary(const nlohmann::ordered_json& map)
{
    if (map.is_null())
        return std::string();
    if (!map.is_object())
        return _value(map);
    std::string text = "{ ";
    size_t left = map.size();
    for (auto it = map.begin(); it != map.end(); ++it) {
        text += quoted(it.key()) + " : " + _value(it.value());
        // left reaches 0 at the last entry, which gets a blank in place of the comma.
        text += --left > 0 ? ", " : " ";
    }
    return text + " }";
}

std::string XKVJSON::JSONStringFromArray(const nlohmann::ordered_json& list)
{
    if (list.is_null())
        return std::string();
    if (!list.is_array())
        return _value(list);
    std::string text = "[ ";
    size_t left = list.size();
    for (const auto& element : list) {
        text += _value(element);
        text += --left > 0 ? ", " : " ";
    }
    return text + " ]";
}

std::string XKVJSON::_value(const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object:
        return JSONStringFromDictionary(value);
    case nlohmann::ordered_json::value_t::array:
        return JSONStringFromArray(value);
    case nlohmann::ordered_json::value_t::string:
        return quoted(value.get<std::string>());
    case nlohmann::ordered_json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case nlohmann::ordered_json::value_t::null:
        return "null";
    case nlohmann::ordered_json::value_t::binary:
        return quoted(std::string(value.get_binary().begin(), value.get_binary().end()));
    default:
        return value.dump();
    }
}
