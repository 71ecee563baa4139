// The rule every desktop sound output follows for its device, written once:
// the sound plays on the system's default device whenever there is one.
// Opened at the start on the caller's thread; with none there, one line on
// stderr, and a thread of the keeper's own looks again every 3 s, so that
// headphones plugged in later are heard. A device that goes (a headset
// unplugged, the sound server stopped) or a new default device (headphones
// plugged in beside the speakers) is let go and the default one opened on
// that thread, off the game's frames (finding a device takes longer than a
// frame); with none left, one line on stderr and another look every 3 s. A
// new default device said while none plays is looked at at once.
//
// The output does the native part (Device): opening on the default device
// with the music where it was and mute and pause as they are by then, and
// letting go. The keeper never holds its own lock while it calls the
// output, so a system's callback (any thread) may tell it of a loss while
// the output works. Not in the page: a browser has no device to keep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class SoundDeviceKeeper {
public:
    // What an output does on a device, on the thread that calls Start and
    // on the keeper's thread; never both at once.
    class Device {
    public:
        // Opens the sound on the system's default device, the music going
        // on where it last stood, mute and pause as they are now; false,
        // with the system's reason in *why, when none opens.
        virtual bool OpenDevice(std::string* why) = 0;
        // Lets go of the open device, keeping where the music stands.
        virtual void CloseDevice() = 0;
        // The keeper's thread starts, and ends (its own per-thread set-up).
        virtual void ThreadBegins() {}
        virtual void ThreadEnds() {}

    protected:
        ~Device() = default;
    };

    explicit SoundDeviceKeeper(Device& device);
    ~SoundDeviceKeeper();
    SoundDeviceKeeper(const SoundDeviceKeeper&) = delete;
    SoundDeviceKeeper& operator=(const SoundDeviceKeeper&) = delete;

    // Opens the device on this thread (saying why not on stderr, once),
    // then starts the keeper's thread. Once; harmless again.
    void Start();
    // Whether Start was called and Stop not since.
    bool Started() const { return thread_.joinable(); }
    // The device played on is gone. Any thread.
    void DeviceLost();
    // The system's default output changed. Any thread.
    void DefaultDeviceChanged();
    // Ends the keeper's thread (a look under way first finishes), leaving
    // the device as it is: the output closes it.
    void Stop();

    // How often a device was opened by the keeper's thread (after none at
    // the start, a loss or a change).
    int TEST_Reopens() const;
    // Looks again this often without a device, instead of every 3 s;
    // before Start.
    void TEST_SetLookAgain(std::chrono::milliseconds every) { lookAgain_ = every; }

private:
    // The keeper's thread: opened says whether the start found a device.
    void Run(bool opened);

    Device& device_;
    mutable std::mutex lock_;
    std::condition_variable signal_;
    bool lost_ = false;
    bool changed_ = false;
    bool stopping_ = false;
    int reopens_ = 0;
    std::chrono::milliseconds lookAgain_;
    std::thread thread_;
};

}  // namespace platform
