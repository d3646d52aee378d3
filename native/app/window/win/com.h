// Small COM helpers for the Windows backend: owning interface pointers, strings the
// runtime allocates, and objects the program implements (completion and event handlers,
// the environment options, the drop target) with a reference count of their own.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "app/window/win/webview2_com.h"
#include "platform/utf16_win.h"

namespace texmint::app {

// The IID of `T`: the WebView2 interfaces carry theirs in kIid, the system's come from
// the toolchain's headers.
template <class T>
const IID& iid_of() {
    if constexpr (kIid<T>.Data1 != 0) {
        return kIid<T>;
    } else {
        return __uuidof(T);
    }
}

// Owns one reference to a COM object.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    explicit ComPtr(T* adopted) : object_(adopted) {}
    ComPtr(const ComPtr& other) : object_(other.object_) {
        if (object_ != nullptr) object_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes a new reference to `object` (a pointer the caller does not own).
    static ComPtr share(T* object) {
        if (object != nullptr) object->AddRef();
        return ComPtr(object);
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For out-parameters: releases the current object and lets the callee fill in a new one.
    T** put() {
        reset();
        return &object_;
    }

    void reset() {
        if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
    }

    // The same object as interface `U`, or empty when it does not have it.
    template <class U>
    ComPtr<U> as() const {
        ComPtr<U> other;
        if (object_ != nullptr) {
            object_->QueryInterface(iid_of<U>(), reinterpret_cast<void**>(other.put()));
        }
        return other;
    }

  private:
    T* object_ = nullptr;
};

// A string the runtime allocated with CoTaskMemAlloc, freed when this ends.
class CoTaskString {
  public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(text_); }

    LPWSTR* put() {
        CoTaskMemFree(std::exchange(text_, nullptr));
        return &text_;
    }
    std::wstring_view view() const { return text_ != nullptr ? text_ : L""; }
    // The text as UTF-8; unpaired surrogates become U+FFFD.
    std::string utf8() const { return platform::utf16_to_utf8_lossy(view()); }

  private:
    LPWSTR text_ = nullptr;
};

// A copy of `text` in memory from CoTaskMemAlloc, as COM out-parameters hand strings over.
inline LPWSTR co_task_copy(std::wstring_view text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return nullptr;
    text.copy(copy, text.size());
    copy[text.size()] = L'\0';
    return copy;
}

// The IUnknown part of an object that implements `Interfaces` (each derived from
// IUnknown). Created with new and a count of 1; deletes itself at the last Release.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
  public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == iid_of<First>()) {
            *object = static_cast<First*>(this);
        } else {
            ((*object == nullptr && iid == iid_of<Rest>() ? void(*object = static_cast<Rest*>(this))
                                                          : void()),
             ...);
        }
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~ComObject() = default;

  private:
    std::atomic<ULONG> count_{1};
};

// A completion or event handler of interface `Interface`, whose Invoke takes `Args`,
// carried out by a function.
template <class Interface, class... Args>
class Callback final : public ComObject<Interface> {
  public:
    explicit Callback(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

  private:
    std::function<HRESULT(Args...)> body_;
};

template <class Interface, class... Args, class Body>
ComPtr<Interface> make_callback(Body body) {
    return ComPtr<Interface>(
        new Callback<Interface, Args...>(std::function<HRESULT(Args...)>(std::move(body))));
}

}  // namespace texmint::app
