#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace norvane::desktop {

// A COM object of ours implementing `Interface`: it answers QueryInterface
// for IUnknown and its own interface, starts with one reference (its
// creator's) and deletes itself when the last reference goes.
template <class Interface>
class ComObject : public Interface {
public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, Interface::iid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::atomic<ULONG> m_references{1};
};

// A handler for one WebView2 event or completion whose Invoke forwards to
// `on_invoke`.
template <class Interface, class... Args>
class ComHandler final : public ComObject<Interface> {
public:
    using Function = std::function<HRESULT(Args...)>;

    // A new handler with one reference, the caller's.
    static Interface* make(Function on_invoke) { return new ComHandler(std::move(on_invoke)); }

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_on_invoke(args...); }

private:
    explicit ComHandler(Function on_invoke) : m_on_invoke(std::move(on_invoke)) {}

    Function m_on_invoke;
};

// Holds one reference to a COM object and releases it.
template <class T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller owns.
    explicit ComRef(T* owned) : m_object(owned) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComRef()
    {
        if (m_object != nullptr) {
            m_object->Release();
        }
    }

    // A new reference to `borrowed`.
    static ComRef share(T* borrowed)
    {
        if (borrowed != nullptr) {
            borrowed->AddRef();
        }
        return ComRef(borrowed);
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // For out-parameters: releases what is held and gives the slot.
    T** put()
    {
        if (m_object != nullptr) {
            m_object->Release();
            m_object = nullptr;
        }
        return &m_object;
    }

private:
    T* m_object = nullptr;
};

}  // namespace norvane::desktop
