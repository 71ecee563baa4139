// The game's sounds in a whole run: start-up opens the sound folder and
// starts the music; a held Space fires with its sound about three times a
// second; the start screen's world is silent; M mutes once per press.
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/win_main.h"
#include "platform/api/sound.h"

namespace {

using platform::Sound;

class SoundTest : public AppFixture {
protected:
    // The player shot sounds started in frames [from, to).
    int ShotSounds(uint64_t from, uint64_t to) const {
        const auto& played = backend->SoundRecord().PlayedSounds();
        return static_cast<int>(std::count_if(played.begin(), played.end(), [&](const auto& p) {
            return p.sound == Sound::PlayerShot && p.frame >= from && p.frame < to;
        }));
    }

    // The shots fired so far, as the log tells them.
    int ShotsFired() const {
        const std::vector<std::string> lines = LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), "Schuss erstellt"));
    }
};

TEST_F(SoundTest, StartUpStartsTheMusicFromTheSoundFolder) {
    DriveFrames([this](uint64_t frame) {
        if (frame == 1) backend->QueueKeyDown(VK_ESCAPE);
    });
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(backend->SoundRecord().OpenedFolder(), "..//SFX//");
    EXPECT_TRUE(backend->SoundRecord().MusicPlaying());
}

TEST_F(SoundTest, HeldSpaceSoundsEveryShotAboutThreeTimesASecondAndMOnceSilencesIt) {
    // Frame 1 starts a game; Space is held from then on. From frame 61 the
    // frame rate has latched at 60; seconds 2 to 4 are heard, then M is
    // pressed (and auto-repeats, which must not unmute), seconds 5 to 6 are
    // muted, and a second press brings the sound back for seconds 7 to 8.
    int firedBeforeMute = 0;
    int firedMuted = 0;
    DriveFrames([&](uint64_t frame) {
        if (frame == 1) backend->QueueKeyDown(VK_SPACE);
        backend->SetKeyHeld(VK_SPACE, true);
        if (!game.IsGameOver()) game.TEST_SetHealth(100);  // nothing ends this game
        if (frame == 240) {
            firedBeforeMute = ShotsFired();
            backend->QueueKeyDown('M');
        }
        if (frame > 240 && frame < 250) backend->QueueKeyRepeat('M');
        if (frame == 360) {
            firedMuted = ShotsFired() - firedBeforeMute;
            backend->QueueKeyDown('M');
        }
        if (frame == 480) backend->QueueKeyDown(VK_ESCAPE);
    });
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ShotSounds(61, 241), 9);
    EXPECT_EQ(ShotSounds(241, 361), 0);
    EXPECT_EQ(firedMuted, 6);  // still firing at the same pace, unheard
    EXPECT_EQ(ShotSounds(361, 481), 6);
    EXPECT_FALSE(platform::SoundMuted());
}

TEST_F(SoundTest, TheStartScreensWorldRunsOnInSilence) {
    size_t enemyShots = 0;
    DriveFrames([&](uint64_t frame) {
        enemyShots = std::max(enemyShots, game.GetEnemyShots().size());
        if (frame == 1200) backend->QueueKeyDown(VK_ESCAPE);
    });
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_GT(enemyShots, 0u) << "the fighters fired on the start screen";
    EXPECT_TRUE(backend->SoundRecord().PlayedSounds().empty());
}

}  // namespace
