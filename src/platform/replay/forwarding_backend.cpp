/*
 * Implements ForwardingBackend by handing each Backend call to the inner backend with its
 * arguments unchanged and returning the inner backend's result. A decorator derived from it
 * overrides only the calls it changes and reaches the wrapped backend through Inner(). Every call
 * it leaves alone (window, events, keys, clocks, sound, presenters, painting) lands here.
 */
#include "platform/replay/forwarding_backend.h"

#include <utility>

namespace platform {

// The inner backend is held with shared ownership, so it lives at least as long as this wrapper;
// no call here checks it for null.
ForwardingBackend::ForwardingBackend(std::shared_ptr<Backend> inner) : inner_(std::move(inner)) {}

bool ForwardingBackend::OpenWindow(const char* title, int width, int height, bool visible) {
    return inner_->OpenWindow(title, width, height, visible);
}

void ForwardingBackend::CloseWindow() { inner_->CloseWindow(); }

bool ForwardingBackend::IsWindowOpen() const { return inner_->IsWindowOpen(); }

void ForwardingBackend::PumpEvents(std::vector<NativeEvent>* events) { inner_->PumpEvents(events); }

void ForwardingBackend::WaitEvents(std::vector<NativeEvent>* events) { inner_->WaitEvents(events); }

void ForwardingBackend::SetPaused(bool paused) { inner_->SetPaused(paused); }

void ForwardingBackend::SetReplaySign(bool shown) { inner_->SetReplaySign(shown); }

SHORT ForwardingBackend::QueryKeyState(int virtualKey) { return inner_->QueryKeyState(virtualKey); }

void ForwardingBackend::Rumble() { inner_->Rumble(); }

void ForwardingBackend::SetPowerRequest(const PowerRequest& request) { inner_->SetPowerRequest(request); }

void ForwardingBackend::SetCursorVisible(bool visible) { inner_->SetCursorVisible(visible); }

std::unique_ptr<Presenter> ForwardingBackend::CreatePresenter(bool windowed, int width, int height) {
    return inner_->CreatePresenter(windowed, width, height);
}

void ForwardingBackend::ShowMessageBox(const char* caption, const char* text) { inner_->ShowMessageBox(caption, text); }

int64_t ForwardingBackend::CounterNanoseconds() { return inner_->CounterNanoseconds(); }

DWORD ForwardingBackend::Milliseconds() { return inner_->Milliseconds(); }

SoundOutput* ForwardingBackend::Sounds() { return inner_->Sounds(); }

bool ForwardingBackend::Paints() const { return inner_->Paints(); }

}  // namespace platform
