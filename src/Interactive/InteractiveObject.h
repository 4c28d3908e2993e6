#pragma once

namespace Rururuvo {

// The base of every level object. The world owns its objects and deletes
// them through this base.
class InteractiveObject {
public:
    virtual ~InteractiveObject() {}
};

} // namespace Rururuvo
