// A Backend that hands every call to another one unchanged: the base of the
// replay's decorators, so that each of them holds only the calls it changes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api/backend.h"

namespace platform {

class ForwardingBackend : public Backend {
public:
    // Forwards to inner (never null).
    explicit ForwardingBackend(std::shared_ptr<Backend> inner);

    // Backend: each call goes to the inner backend as it came.
    bool OpenWindow(const char* title, int width, int height, bool visible) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override;
    void PumpEvents(std::vector<NativeEvent>* events) override;
    void WaitEvents(std::vector<NativeEvent>* events) override;
    void SetPaused(bool paused) override;
    void SetReplaySign(bool shown) override;
    SHORT QueryKeyState(int virtualKey) override;
    void Rumble() override;
    void SetPowerRequest(const PowerRequest& request) override;
    void SetCursorVisible(bool visible) override;
    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;
    void ShowMessageBox(const char* caption, const char* text) override;
    int64_t CounterNanoseconds() override;
    DWORD Milliseconds() override;
    SoundOutput* Sounds() override;
    bool Paints() const override;

protected:
    // The backend inside.
    Backend& Inner() const { return *inner_; }

private:
    std::shared_ptr<Backend> inner_;
};

}  // namespace platform
