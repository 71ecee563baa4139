// One reference to a COM object (Direct3D, WIC, XAudio2...), released when
// the holder goes or is emptied. Needs nothing of <windows.h>: any type with
// a Release() will do, so the graphics' image decoder and the Windows
// backend hold their objects alike.
#pragma once

#include <utility>

template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    Interface* operator->() const { return object_; }
    // The object, borrowed; null when empty.
    Interface* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Releases the object held, if any; the holder is empty afterwards.
    void Reset() {
        if (object_ != nullptr) object_->Release();
        object_ = nullptr;
    }
    // Where a call that creates an object writes it: the holder is emptied first.
    Interface** Out() {
        Reset();
        return &object_;
    }

private:
    Interface* object_ = nullptr;
};
