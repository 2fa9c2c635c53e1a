#pragma once
// Owner of an object whose class this library does not see (a modeless dialog, the
// layer list): the code that knows the class hands it over with adopt(), which
// records how to delete it. The owner then frees it like a unique_ptr.
#include <utility>

template <class T>
class OwnedPtr {
public:
    using Deleter = void (*)(T*);

    OwnedPtr() = default;
    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;
    OwnedPtr(OwnedPtr&& o) noexcept
        : m_ptr(std::exchange(o.m_ptr, nullptr)), m_deleter(std::exchange(o.m_deleter, nullptr)) {}
    OwnedPtr& operator=(OwnedPtr&& o) noexcept {
        if (this != &o) {
            reset();
            m_ptr = std::exchange(o.m_ptr, nullptr);
            m_deleter = std::exchange(o.m_deleter, nullptr);
        }
        return *this;
    }
    ~OwnedPtr() { reset(); }

    // Takes ownership; must be called where T is a complete type.
    template <class U = T>
    void adopt(U* p) {
        reset();
        m_ptr = p;
        m_deleter = [](T* q) { delete static_cast<U*>(q); };
    }
    void reset() {
        if (m_ptr && m_deleter) m_deleter(m_ptr);
        m_ptr = nullptr;
        m_deleter = nullptr;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
    Deleter m_deleter = nullptr;
};
