#pragma once

#include "Math/Vector2.h"
#include "Math/Rect.h"
#include "Utilities/Color.h"

#include <map>
#include <string>

namespace Torvane {

// Named tuning values read from the tuning file ("name;type;value" lines
// after a header line), written straight into the variables objects bind to
// them, again on every reload.
class ValueTweaker {
public:
    enum ValueDataType {
        VDT_STRING = 0,
        VDT_INT = 1,
        VDT_FLOAT = 2,
        VDT_VECTOR2 = 3,
        VDT_RECT = 4,
        VDT_COLOR = 5,
    };

    class TweakableValue {
    public:
        // Each reader parses only a value of its own type; others give the default.
        int asInt() const;
        float asFloat() const;
        Vector2 asVector2() const;
        Rect asRect() const;
        Color asColor() const;

        void removeMappingForOwner(void* owner);
        void _fireMappings();

        ValueDataType mType = VDT_STRING;
        std::map<void*, void*> mMappings;
        std::string mValue;
    };

    // The tuning file is a few lines; anything near this is not one.
    static constexpr unsigned long MAX_FILE_SIZE = 1024ul * 1024ul;

    // A file-system path, not a content name. A file that is missing, not a
    // regular file or above MAX_FILE_SIZE is logged and ignored.
    static void loadFromFile(std::string path);
    // A new name is created; an existing one of the same type takes the text
    // and updates its variables; one of another type stays as it is.
    static void setTweakableValue(std::string name, std::string value, ValueDataType type);
    // Binds only when the name exists with the matching type; the variable
    // takes the value at once.
    static void mapTweakableValue(std::string name, int* variable, void* owner);
    static void mapTweakableValue(std::string name, float* variable, void* owner);
    static void mapTweakableValue(std::string name, Vector2* variable, void* owner);
    static void removeMappingsForOwner(void* owner);
    static ValueDataType dataTypeFromWord(const std::string& word);
    // Forgets every value; for tests.
    static void reset();

    static std::map<std::string, TweakableValue> mTweakables;

private:
    static void _map(const std::string& name, void* variable, void* owner, ValueDataType type,
                     const char* typeName);
};

} // namespace Torvane
