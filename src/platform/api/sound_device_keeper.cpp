#include "platform/api/sound_device_keeper.h"

#include <chrono>

#include "platform/api/warning.h"

namespace platform {
namespace {

// With no device, the keeper looks again this often.
constexpr std::chrono::milliseconds kLookAgain{3000};

}  // namespace

SoundDeviceKeeper::SoundDeviceKeeper(Device& device) : device_(device), lookAgain_(kLookAgain) {}

SoundDeviceKeeper::~SoundDeviceKeeper() { Stop(); }

void SoundDeviceKeeper::Start() {
    if (thread_.joinable()) return;
    std::string why;
    const bool opened = device_.OpenDevice(&why);
    if (!opened) platform::Warn("no sound: %s; playing silently until a sound device comes", why.c_str());
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = false;
    }
    thread_ = std::thread([this, opened] {
        device_.ThreadBegins();
        Run(opened);
        device_.ThreadEnds();
    });
}

void SoundDeviceKeeper::DeviceLost() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        lost_ = true;
    }
    signal_.notify_all();
}

void SoundDeviceKeeper::DefaultDeviceChanged() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        changed_ = true;
    }
    signal_.notify_all();
}

void SoundDeviceKeeper::Stop() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    signal_.notify_all();
    thread_.join();
}

void SoundDeviceKeeper::Run(bool opened) {
    // The start said why it found none: the first failed look says nothing more.
    bool said = !opened;
    for (;;) {
        {
            std::unique_lock<std::mutex> wait(lock_);
            if (opened) {
                signal_.wait(wait, [this] { return lost_ || changed_ || stopping_; });
            } else {
                // A loss said while none plays changes nothing; a new default
                // device is worth a look at once.
                signal_.wait_for(wait, lookAgain_, [this] { return changed_ || stopping_; });
            }
            if (stopping_) return;
            lost_ = false;
            changed_ = false;
        }
        // The game's calls are silent from here until a device is back.
        if (opened) device_.CloseDevice();
        std::string why;
        opened = device_.OpenDevice(&why);
        if (opened) {
            said = false;
            const std::lock_guard<std::mutex> hold(lock_);
            ++reopens_;
        } else if (!said) {
            platform::Warn("the sound device is gone: %s; silent until one comes back", why.c_str());
            said = true;
        }
    }
}

int SoundDeviceKeeper::TEST_Reopens() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return reopens_;
}

}  // namespace platform
