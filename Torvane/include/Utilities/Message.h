#pragma once

#include "Utilities/PropertyList.h"

#include <cstdint>

namespace Torvane {

// Category bits: a message carries one, a receiver listens to a mask.
enum MessageCategory : uint32_t {
    MC_APPLICATION = 16,
    MC_ALL = 63,
};

// Built on the sender's stack and passed by const reference; receivers copy
// what they keep.
class Message {
public:
    Message(uint32_t category, int32_t id) : mCategory(category), mID(id) {}
    virtual ~Message() {}

    uint32_t mCategory;
    int32_t mID;
    PropertyList mProperties;
};

} // namespace Torvane
