// A Backend that answers the game from a replay: the native events, the key
// states and both clocks come from the file, call by call in the order they
// were recorded, while the window, presenting, message boxes, sound and
// rumble go to a real (or headless) backend inside. The game's state is
// checked against the file's checks as frames are presented; when it
// differs, or the game asks other than the recording did, playback stops
// and tells the second where it went apart. A stopped or finished replay
// closes the window (the game sees its window closed), and a close from
// the window inside ends it too.
// Watching: the frames before ShowFrom run unseen (not presented, no
// sound), as fast as the game runs them; then one frame in Speed() is
// presented. The screen's keys are the viewer's and never reach the game
// (but F1, a screenshot): P pauses and resumes (the game gets no frames
// meanwhile), Right and Left double and halve the speed (1x to 8x),
// Escape leaves. The pauses recorded in the file are the recorded game's:
// they pass without a sign.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/sound_output.h"
#include "platform/replay/forwarding_backend.h"
#include "platform/replay/replay_file.h"

namespace platform {

class PlaybackBackend : public ForwardingBackend, public std::enable_shared_from_this<PlaybackBackend> {
public:
    // A hash of the game's state now, computed as the recorder's was.
    using StateCheck = std::function<uint32_t()>;

    enum class State {
        Playing,   // answers still come from the file
        Finished,  // the recording ran out: it ended there
        Diverged,  // the game went apart from the recording
        Left,      // the viewer left it (Escape)
    };
    static constexpr int kMaxSpeed = 8;

    // Plays replay to the game, presenting through screen; stateCheck (may
    // be empty: the file's checks are not compared) is asked where the
    // recorder asked its own.
    PlaybackBackend(std::shared_ptr<Backend> screen, ReplayFile replay, StateCheck stateCheck);

    // Where playback stands.
    State PlaybackState() const { return state_; }
    // After Diverged: what went apart and the second (of frames presented)
    // where it did, as a line for the player.
    const std::string& Problem() const { return problem_; }
    // After Diverged: the second of play (frames / kFramesPerCheck) where it went apart.
    uint64_t DivergedSecond() const { return divergedSecond_; }
    // Frames presented so far.
    uint64_t FramesPlayed() const { return framesPlayed_; }

    // Frames from this one (counted from 0) on are presented; those before run unseen.
    void ShowFrom(uint64_t frame) {
        showFrom_ = frame;
        shown_ = framesPlayed_ >= frame;
    }
    // Game frames per frame presented: 1, 2, 4 or 8.
    int Speed() const { return speed_; }
    // True while the viewer holds playback.
    bool ViewerPaused() const { return viewerPaused_; }

    // Ends the frame under way (the presenter calls this before each
    // present); true when that frame is to be presented.
    bool EndFrame();

    // Backend: the answers from the file; the others go to the screen.
    void PumpEvents(std::vector<NativeEvent>* events) override;
    void WaitEvents(std::vector<NativeEvent>* events) override;
    SHORT QueryKeyState(int virtualKey) override;
    std::unique_ptr<Presenter> CreatePresenter(bool windowed, int width, int height) override;
    int64_t CounterNanoseconds() override;
    DWORD Milliseconds() override;
    void SetPaused(bool paused) override;
    SoundOutput* Sounds() override;

private:
    // The screen's sounds, but for the effects of frames not shown.
    class ViewerSounds : public SoundOutput {
    public:
        explicit ViewerSounds(PlaybackBackend& player) : player_(player) {}
        void Open(const std::string& folder) override;
        void Play(Sound sound) override;
        void SetMuted(bool muted) override;
        bool IsMuted() const override;
        void SetPaused(bool paused) override;

    private:
        PlaybackBackend& player_;
    };

    // Takes the screen's events as the viewer's keys; true when they close
    // or leave. F1 goes on to the game in *toGame.
    bool TakeViewerInput(const std::vector<NativeEvent>& screenEvents, std::vector<NativeEvent>* toGame);
    void SetViewerPaused(bool paused);
    // The next recorded call if it is of kind (and, for key states, of the
    // key); null, and playback stopped, otherwise.
    const ReplayCall* Next(ReplayCall::Kind kind, int virtualKey = 0);
    void Diverge(const std::string& what);
    void Events(ReplayCall::Kind kind, std::vector<NativeEvent>* events);

    ReplayFile replay_;
    StateCheck stateCheck_;
    ReplayClocks clocks_;
    State state_ = State::Playing;
    std::string problem_;
    uint64_t divergedSecond_ = 0;
    bool closeSent_ = false;
    // Where the next answer lies: the run of frames, the frame within it
    // and the call within that frame.
    size_t run_ = 0;
    uint64_t frameInRun_ = 0;
    size_t call_ = 0;
    size_t nextCheck_ = 0;
    uint64_t framesPlayed_ = 0;
    uint64_t showFrom_ = 0;
    int speed_ = 1;
    int sinceShown_ = 0;  // frames ended since the last one presented
    bool shown_ = true;   // the frame under way will be presented (so far as known)
    bool viewerPaused_ = false;
    ViewerSounds sounds_{*this};
    int64_t lastCounter_ = 0;
    DWORD lastMilliseconds_ = 0;
};

}  // namespace platform
