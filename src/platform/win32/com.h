#pragma once
// COM for the shell calls: the calling thread's apartment for the length of a call, and the few COM
// objects of Pakto's own.
#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <memory>
#include <utility>

#include "platform/win32/handles.h"

namespace pakto::win32 {

// COM on the calling thread while it lives, for shell functions that may need it: initialised here
// when the thread has no apartment yet, and then uninitialised again. A thread that has one keeps it.
class ComForThisThread {
public:
    ComForThisThread() : counted_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ComForThisThread(const ComForThisThread&) = delete;
    ComForThisThread& operator=(const ComForThisThread&) = delete;
    ~ComForThisThread() {
        if (counted_) CoUninitialize();
    }

private:
    bool counted_;
};

// The same with OLE, which dragging needs; `Ready` is false on a thread that is not single-threaded.
class OleForThisThread {
public:
    OleForThisThread() : counted_(SUCCEEDED(OleInitialize(nullptr))) {}
    OleForThisThread(const OleForThisThread&) = delete;
    OleForThisThread& operator=(const OleForThisThread&) = delete;
    ~OleForThisThread() {
        if (counted_) OleUninitialize();
    }
    bool Ready() const { return counted_; }

private:
    bool counted_;
};

// A COM object with one interface that lives as long as it is referenced: made by MakeComObject
// with the caller's one reference, gone with the last Release, from whichever thread.
template <class Interface>
class RefCounted : public Interface {
public:
    using ComInterface = Interface;
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        if (id != IID_IUnknown && id != __uuidof(Interface)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            // the count was the owner
            const std::unique_ptr<RefCounted> last{this};
        }
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

template <class Object, class... Arguments>
UniqueComPtr<typename Object::ComInterface> MakeComObject(Arguments&&... arguments) {
    return UniqueComPtr<typename Object::ComInterface>{
        std::make_unique<Object>(std::forward<Arguments>(arguments)...).release()};
}

}  // namespace pakto::win32
