#pragma once

#include <atomic>
#include <utility>

// A record shared by reference count. It is created with a count of 0; the owning pointers
// (RefPtr) raise and lower the count, and the last one to let go deletes the record.
class RefCounted {
public:
    RefCounted() = default;
    virtual ~RefCounted() = default;

    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // Take one reference.
    void addRef() { count_.fetch_add(1, std::memory_order_relaxed); }
    // Drop one reference; deletes the record when it was the last.
    void release()
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int refCount() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> count_{0};
};

// An owning pointer to a RefCounted record.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(T* object) { assign(object); }
    RefPtr(const RefPtr& other) { assign(other.object_); }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~RefPtr()
    {
        if (object_)
            object_->release();
    }

    RefPtr& operator=(const RefPtr& other)
    {
        assign(other.object_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old)
                old->release();
        }
        return *this;
    }

    // Hold `object` instead: its count is raised before the old one's is lowered, so
    // assigning the held object again never deletes it.
    void assign(T* object)
    {
        if (object)
            object->addRef();
        T* old = object_;
        object_ = object;
        if (old)
            old->release();
    }
    // Let go of the held object.
    void reset() { assign(nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
