#pragma once

#include <cstdint>

// Reference-counted handles of the UI library. Library objects carry a plain (not atomic)
// reference count that starts at 0; every lookup returns a handle holding one reference,
// and the object is torn down when the last handle or owner lets go.

namespace Flitmark {

// One pointer to a counted object of type T (which provides addRef() and release()), or empty.
template <typename T>
class Handle {
public:
    Handle() = default;
    // Take a new reference on `object` (null gives an empty handle).
    explicit Handle(T* object) : object_(object)
    {
        if (object_)
            object_->addRef();
    }
    Handle(const Handle& other) : Handle(other.object_) {}
    Handle(Handle&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ~Handle() { release(); }

    Handle& operator=(const Handle& other)
    {
        assign(other);
        return *this;
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            release();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }

    // Hold the other handle's object. The new reference is taken before the old one is
    // dropped, so assigning a handle to itself (or to another holder of the same last
    // reference) never tears the object down.
    void assign(const Handle& other)
    {
        T* incoming = other.object_;
        if (incoming)
            incoming->addRef();
        release();
        object_ = incoming;
    }

    // Drop the held reference (teardown at 0) and empty the handle.
    void release()
    {
        T* object = object_;
        object_ = nullptr;
        if (object)
            object->release();
    }
    int reset()
    {
        release();
        return 0;
    }
    void clear() { release(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool empty() const { return object_ == nullptr; }
    bool operator==(const Handle& other) const { return object_ == other.object_; }

private:
    T* object_ = nullptr;
};

// A position in a project's scene array or a scene's layer array.
template <typename T>
struct ArrayIterator {
    T** array = nullptr;
    uint32_t count = 0;
    uint32_t index = 0;

    T* get() const { return index < count && array ? array[index] : nullptr; }
    void next() { ++index; }
    bool notEqual(const ArrayIterator& other) const { return index != other.index || array != other.array; }
};

class Project;
class Scene;
class Layer;
class Cast;

using ProjectHandle = Handle<Project>;
using SceneHandle = Handle<Scene>;
using LayerHandle = Handle<Layer>;
using CastHandle = Handle<Cast>;

} // namespace Flitmark
