#include "platform/replay/check_backend.h"

namespace platform {
namespace {

class NowherePresenter : public Presenter {
public:
    void Present(const uint32_t* /*pixels*/, int /*width*/, int /*height*/, int /*pitchPixels*/) override {}
};

class CheckBackend : public Backend {
public:
    bool OpenWindow(const char* /*title*/, int /*width*/, int /*height*/, bool /*visible*/) override {
        if (open_) return false;
        open_ = true;
        return true;
    }
    void CloseWindow() override { open_ = false; }
    bool IsWindowOpen() const override { return open_; }
    void PumpEvents(std::vector<NativeEvent>* /*events*/) override {}
    SHORT QueryKeyState(int /*virtualKey*/) override { return 0; }
    void SetCursorVisible(bool /*visible*/) override {}
    std::unique_ptr<Presenter> CreatePresenter(bool /*windowed*/, int /*width*/, int /*height*/) override {
        return std::make_unique<NowherePresenter>();
    }
    // A check has no one to show a box to; MessageBoxA wrote it to stderr.
    void ShowMessageBox(const char* /*caption*/, const char* /*text*/) override {}
    bool Paints() const override { return false; }

private:
    bool open_ = false;
};

}  // namespace

std::shared_ptr<Backend> CreateCheckBackend() { return std::make_shared<CheckBackend>(); }

}  // namespace platform
