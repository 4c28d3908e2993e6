/*
 * Keeps one process-wide table of named, typed values that can be loaded from a tuning file and
 * are pushed into bound variables. loadFromFile feeds each usable line to setTweakableValue, which
 * creates an entry or updates one of the same type and then writes to its bound variables.
 * mapTweakableValue binds a variable to an entry that already exists and fills it at once, so a
 * name must be set before it is mapped. Bindings are raw pointers: an owner has to call
 * removeMappingsForOwner before its variables go away.
 */
#include "Utilities/ValueTweaker.h"

#include "IO/FileHelper.h"
#include "Utilities/Assert.h"
#include "Utilities/Logger.h"
#include "Utilities/Property.h"
#include "Utilities/StringHelper.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace Torvane {

std::map<std::string, ValueTweaker::TweakableValue> ValueTweaker::mTweakables;

// The readers share Property's parsing; unlike Property, a string value is
// not converted.
int ValueTweaker::TweakableValue::asInt() const
{
    // Each reader parses the stored text anew and answers a type mismatch with a fixed fallback,
    // so a caller can't tell a stored 0 from an entry of another type.
    return mType == VDT_INT ? Property(mValue).asInt() : 0;
}

float ValueTweaker::TweakableValue::asFloat() const
{
    return mType == VDT_FLOAT ? Property(mValue).asFloat() : 0.0f;
}

Vector2 ValueTweaker::TweakableValue::asVector2() const
{
    return mType == VDT_VECTOR2 ? Property(mValue).asVector2() : Vector2();
}

Rect ValueTweaker::TweakableValue::asRect() const
{
    return mType == VDT_RECT ? Property(mValue).asRect() : Rect::UnitRect;
}

Color ValueTweaker::TweakableValue::asColor() const
{
    return mType == VDT_COLOR ? Property(mValue).asColor() : Color::White;
}

void ValueTweaker::TweakableValue::removeMappingForOwner(void* owner)
{
    mMappings.erase(owner);
}

// The casts hold because _map accepts a pointer only when its type equals mType, and
// setTweakableValue never changes the type of an existing entry.
void ValueTweaker::TweakableValue::_fireMappings()
{
    // Only int, float and Vector2 variables can be bound.
    for (auto& mapping : mMappings) {
        switch (mType) {
        case VDT_INT:
            *static_cast<int*>(mapping.second) = asInt();
            break;
        case VDT_FLOAT:
            *static_cast<float*>(mapping.second) = asFloat();
            break;
        case VDT_VECTOR2:
            *static_cast<Vector2*>(mapping.second) = asVector2();
            break;
        default:
            break;
        }
    }
}

// Case is ignored. An unknown or misspelt word becomes VDT_STRING, so its line still loads, but no
// int, float or Vector2 can be bound to it.
ValueTweaker::ValueDataType ValueTweaker::dataTypeFromWord(const std::string& word)
{
    const std::string lower = StringHelper::toLower(word);
    if (lower == "int")
        return VDT_INT;
    if (lower == "float")
        return VDT_FLOAT;
    if (lower == "vector2")
        return VDT_VECTOR2;
    if (lower == "rect")
        return VDT_RECT;
    if (lower == "color")
        return VDT_COLOR;
    return VDT_STRING;
}

void ValueTweaker::loadFromFile(std::string path)
{
    if (FileHelper::isLinkLeavingItsFolder(path)) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "ValueTweaker: tuning file %s not loaded: a link that leaves its folder\n", path.c_str());
        return;
    }
    char* buffer = nullptr;
    unsigned long length = 0;
    // On any result but RR_OK the table keeps what it held before the call.
    const FileHelper::ReadResult read = FileHelper::readRegularFile(path, MAX_FILE_SIZE, buffer, length);
    if (read != FileHelper::RR_OK) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ValueTweaker: tuning file %s not loaded: %s\n",
                       path.c_str(), FileHelper::describe(read));
        return;
    }
    // Takes over the array so that it is freed with delete[] however the method ends.
    const std::unique_ptr<char[]> owned(buffer);
    std::istringstream file(std::string(buffer, length));
    std::string line;
    // The first line is read and dropped, so a value placed there is not loaded.
    std::getline(file, line);
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = StringHelper::split(line, ';');
        // A line needs exactly three fields, name;type;value, such as "speed;float;2.5". Blank
        // lines give no field, and a ';' inside the value gives four. "title;string;" is skipped
        // too, since split adds no piece after a closing separator.
        if (fields.size() != 3)
            continue;
        Logger::printf("Torvane", Logger::SEVERITY_DEBUG, "got elements! name[%s]  datatype[%s]  value[%s]\n",
                       fields[0].c_str(), fields[1].c_str(), fields[2].c_str());
        setTweakableValue(fields[0], fields[2], dataTypeFromWord(fields[1]));
    }
}

void ValueTweaker::setTweakableValue(std::string name, std::string value, ValueDataType type)
{
    auto found = mTweakables.find(name);
    if (found == mTweakables.end()) {
        TweakableValue& created = mTweakables[name];
        // The first call for a name fixes its type until reset. A new entry has no bindings yet,
        // so there is nothing to fire.
        created.mType = type;
        created.mValue = value;
        return;
    }
    // A value of another type is ignored without a message, which keeps the bound pointers matched
    // to mType.
    if (found->second.mType != type)
        return;
    found->second.mValue = value;
    found->second._fireMappings();
}

void ValueTweaker::mapTweakableValue(std::string name, int* variable, void* owner)
{
    _map(name, variable, owner, VDT_INT, "a int");
}

void ValueTweaker::mapTweakableValue(std::string name, float* variable, void* owner)
{
    _map(name, variable, owner, VDT_FLOAT, "a float");
}

void ValueTweaker::mapTweakableValue(std::string name, Vector2* variable, void* owner)
{
    _map(name, variable, owner, VDT_VECTOR2, "a Vector2");
}

void ValueTweaker::_map(const std::string& name, void* variable, void* owner, ValueDataType type,
                        const char* typeName)
{
    TORVANE_ASSERT("Torvane/src/Utilities/ValueTweaker", variable != nullptr);
    auto found = mTweakables.find(name);
    // An unknown name is not remembered for later: the variable stays as it is and has to be
    // mapped again once the value exists.
    if (found == mTweakables.end())
        return;
    if (found->second.mType != type) {
        Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                       "Error!  trying to map %s to a tweakable (%s) with mismatched type: %d\n", typeName,
                       name.c_str(), static_cast<int>(found->second.mType));
        return;
    }
    // Keyed by owner, so an owner has one variable per entry and mapping a second one replaces the
    // first. Firing then rewrites the variables of all owners of this entry, not just the new one.
    found->second.mMappings[owner] = variable;
    found->second._fireMappings();
}

void ValueTweaker::removeMappingsForOwner(void* owner)
{
    for (auto& entry : mTweakables)
        entry.second.removeMappingForOwner(owner);
}

// Values and bindings go together; variables that were bound keep the number last written to them.
void ValueTweaker::reset()
{
    mTweakables.clear();
}

} // namespace Torvane
