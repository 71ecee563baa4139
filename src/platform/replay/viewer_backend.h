// The replay viewer's side of the screen: a Backend around the screen's own
// that takes the screen's keys as the viewer's and never hands them to the
// game (the game's answers come from the file, game_player.h), but F1 (a
// screenshot) and a close. Any pause key (P, Pause; a pad's Start and the
// page's touch pause arrive as Pause) holds the replay and resumes it, the
// game getting no frames meanwhile; Right and Left double and halve the
// speed (1x to 8x: one frame in Speed() is presented, and only its sounds
// are heard); M switches the sound off and on; Escape leaves.
#pragma once

#include <memory>
#include <vector>

#include "platform/api/sound_output.h"
#include "platform/replay/forwarding_backend.h"

namespace platform {

class ViewerBackend : public ForwardingBackend, public std::enable_shared_from_this<ViewerBackend> {
public:
    static constexpr int kMaxSpeed = 8;

    // Shows the replay on screen.
    explicit ViewerBackend(std::shared_ptr<Backend> screen);

    // Ends the frame under way (the presenter calls this before each
    // present); true when that frame is to be presented.
    bool EndFrame();

    // Backend: the screen's events taken as the viewer's keys.
    void PumpEvents(std::vector<NativeEvent>* events) override;
    void WaitEvents(std::vector<NativeEvent>* events) override;
    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;
    // The recorded game's pauses are no longer seen: nothing to show.
    void SetPaused(bool paused) override;
    SoundOutput* Sounds() override;

private:
    // The screen's sounds, but for the effects of frames not presented.
    class ViewerSounds : public SoundOutput {
    public:
        explicit ViewerSounds(ViewerBackend& viewer) : viewer_(viewer) {}
        void Open(const std::string& folder) override;
        void Play(Sound sound) override;
        void SetMuted(bool muted) override;
        bool IsMuted() const override;
        bool Heard() const override;
        void SetPaused(bool paused) override;

    private:
        ViewerBackend& viewer_;
    };

    // Takes the screen's events as the viewer's keys; what goes on to the
    // game (F1, a close) into *toGame.
    void TakeInput(const std::vector<NativeEvent>& screenEvents, std::vector<NativeEvent>* toGame);
    void Hold(bool held);

    int speed_ = 1;
    int sinceShown_ = 0;  // frames ended since the last one presented
    bool shown_ = true;   // the frame under way will be presented
    bool held_ = false;
    bool left_ = false;
    bool closeSent_ = false;
    ViewerSounds sounds_{*this};
};

}  // namespace platform
