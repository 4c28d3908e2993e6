#pragma once

namespace Torvane {

// The engine's one way of reporting a result later: the server calls
// invoke() with the address of a parameter record that lives only during the
// call. Held through SharedPtr<Callback>.
class Callback {
public:
    typedef void (*Function)(void* data);

    explicit Callback(Function function = nullptr) : mFunction(function) {}
    virtual ~Callback() {}

    // Does nothing when no function is set.
    virtual void invoke(void* data)
    {
        if (mFunction)
            mFunction(data);
    }

protected:
    Function mFunction;
};

// Calls a member function on an object it does not keep alive.
template <typename T>
class MemberCallback : public Callback {
public:
    typedef void (T::*Method)(void* data);

    MemberCallback(T* object, Method method) : Callback(nullptr), mObject(object), mMethod(method) {}
    ~MemberCallback() override {}

    void invoke(void* data) override
    {
        if (mObject && mMethod)
            (mObject->*mMethod)(data);
    }

protected:
    T* mObject;
    Method mMethod;
};

} // namespace Torvane
