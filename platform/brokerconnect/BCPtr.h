#pragma once

// Reference counting of every object the broker SDK hands out or takes in.
//
// Every SDK object derives from IAddRef. An object handed out by the SDK carries one
// reference for its receiver; BCPtr adopts that reference and releases it when it goes.
// Objects passed *into* a callback are borrowed for the duration of the call: whoever keeps
// one adds a reference (BCPtr<T>::retain does exactly that).

#include <atomic>
#include <cstddef>
#include <utility>

class IAddRef
{
public:
    virtual long addRef() = 0;
    virtual long release() = 0;

protected:
    virtual ~IAddRef() = default;
};

template <class T>
class BCPtr
{
public:
    BCPtr() noexcept = default;
    BCPtr(std::nullptr_t) noexcept {}
    // Adopts the reference the caller holds on p (no addRef).
    BCPtr(T *p) noexcept : m_p(p) {}
    BCPtr(const BCPtr &other) noexcept : m_p(other.m_p)
    {
        if (m_p)
            m_p->addRef();
    }
    BCPtr(BCPtr &&other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    // Derived to base (an BCPtr<IBCOfferTableRow> to an BCPtr<IBCRow>): adds a reference.
    template <class U>
    BCPtr(const BCPtr<U> &other) noexcept : m_p(other.get())
    {
        if (m_p)
            m_p->addRef();
    }
    ~BCPtr()
    {
        if (m_p)
            m_p->release();
    }

    // Holds p with a reference of its own (for borrowed pointers such as callback arguments).
    static BCPtr retain(T *p) noexcept
    {
        if (p)
            p->addRef();
        return BCPtr(p);
    }

    BCPtr &operator=(const BCPtr &other) noexcept
    {
        if (other.m_p)
            other.m_p->addRef();
        T *old = m_p;
        m_p = other.m_p;
        if (old)
            old->release();
        return *this;
    }
    BCPtr &operator=(BCPtr &&other) noexcept
    {
        if (this != &other) {
            T *old = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (old)
                old->release();
        }
        return *this;
    }
    // Adopts p (no addRef) and releases what was held before.
    BCPtr &operator=(T *p) noexcept
    {
        T *old = m_p;
        m_p = p;
        if (old)
            old->release();
        return *this;
    }
    BCPtr &operator=(std::nullptr_t) noexcept { return *this = static_cast<T *>(nullptr); }

    T *get() const noexcept { return m_p; }
    T *operator->() const noexcept { return m_p; }
    T &operator*() const noexcept { return *m_p; }
    operator T *() const noexcept { return m_p; }
    bool operator!() const noexcept { return m_p == nullptr; }

    // Gives up the held reference without releasing it; the caller now owns it.
    T *detach() noexcept
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset() noexcept { *this = static_cast<T *>(nullptr); }

private:
    T *m_p = nullptr;
};

namespace brokerconnect {

// Base of the program's own listener objects: the count starts at 1 and changes atomically,
// because the SDK adds and releases references from its own threads; the object deletes
// itself when the count reaches 0.
template <class Interface>
class TThreadSafeAddRefImpl : public Interface
{
public:
    long addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    long release() override
    {
        const long count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }
    long refCount() const { return m_refCount.load(std::memory_order_acquire); }
    // Adds a reference unless the count already reached 0 (the object is being deleted);
    // for holders of plain back-pointers that race with the last release.
    bool tryAddRef()
    {
        long count = m_refCount.load(std::memory_order_acquire);
        while (count > 0)
            if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

protected:
    TThreadSafeAddRefImpl() = default;
    ~TThreadSafeAddRefImpl() override = default;

private:
    std::atomic<long> m_refCount{1};
};

} // namespace brokerconnect

namespace pricehistorymgr {
using ::IAddRef;
using brokerconnect::TThreadSafeAddRefImpl;
} // namespace pricehistorymgr
