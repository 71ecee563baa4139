// The sound generator: the same bytes on every run, no sound clipped, and
// music whose end joins its start without a click, as Ogg Vorbis for the
// run directory and as MS-ADPCM WAV for the Windows program. Reads the files
// the build wrote and writes fresh ones beside them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/api/sound_output.h"
#include "sfxgen/music.h"
#include "tools/ms_adpcm_reader.h"
#include "wav_reader.h"

namespace {

namespace fs = std::filesystem;

// -1 dBFS: the loudest a sample may be.
const double kPeakLimit = std::pow(10.0, -1.0 / 20.0);

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The music decoded as a player would (libvorbisfile), mono; its rate in *rate.
std::vector<double> DecodeOgg(const fs::path& path, long* rate) {
    std::vector<double> samples;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return samples;
    *rate = ov_info(&file, -1)->rate;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long count = ov_read_float(&file, &pcm, 4096, &section);
        if (count <= 0) break;
        for (long i = 0; i < count; ++i) samples.push_back(pcm[0][i]);
    }
    ov_clear(&file);
    return samples;
}

double Peak(const std::vector<double>& samples) {
    double peak = 0.0;
    for (double s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

std::vector<fs::path> SoundFiles(const fs::path& dir, const char* music) {
    std::vector<fs::path> files;
    for (int n = 0; n < platform::kSoundCount; ++n) {
        files.push_back(dir / platform::SoundFileName(static_cast<platform::Sound>(n)));
    }
    files.push_back(dir / music);
    return files;
}

const fs::path kBuilt = fs::path(V3_RUN_DIR) / "SFX";
const fs::path kBuiltForWindows = V3_WINDOWS_SFX_DIR;

TEST(SoundGeneratorTest, WritesTheSameBytesEveryRun) {
    struct Run {
        const char* option;
        fs::path built;
        const char* music;
        const char* otherMusic;  // not written by this run
    };
    for (const Run& run :
         {Run{"", kBuilt, platform::kMusicFileName, platform::kWavMusicFileName},
          Run{"--wav-music ", kBuiltForWindows, platform::kWavMusicFileName, platform::kMusicFileName}}) {
        const fs::path dir = fs::temp_directory_path() / ("v3-sfxgen-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string command = std::string(V3_SFXGEN_EXE) + " " + run.option + dir.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (const fs::path& file : SoundFiles(dir, run.music)) {
            const std::string fresh = ReadBytes(file);
            EXPECT_GT(fresh.size(), 1000u) << file;
            EXPECT_TRUE(fresh == ReadBytes(run.built / file.filename()))
                << command << ": " << file.filename() << " differs from the build's";
        }
        EXPECT_FALSE(fs::exists(dir / run.otherMusic)) << command;
        EXPECT_FALSE(fs::exists(run.built / run.otherMusic)) << run.built;
        fs::remove_all(dir);
    }
}

TEST(SoundGeneratorTest, TheWindowsProgramHasTheSameEffects) {
    for (int n = 0; n < platform::kSoundCount; ++n) {
        const char* name = platform::SoundFileName(static_cast<platform::Sound>(n));
        EXPECT_TRUE(ReadBytes(kBuiltForWindows / name) == ReadBytes(kBuilt / name)) << name;
    }
}

TEST(SoundGeneratorTest, NoSoundPeaksAboveMinusOneDecibel) {
    for (int n = 0; n < platform::kSoundCount; ++n) {
        const fs::path path = kBuilt / platform::SoundFileName(static_cast<platform::Sound>(n));
        const std::vector<double> samples = WavSamples(ReadBytes(path));
        ASSERT_FALSE(samples.empty()) << path;
        const double peak = Peak(samples);
        EXPECT_LE(peak, kPeakLimit) << path;
        // Loud enough to be heard: within 3 dB of the limit.
        EXPECT_GE(peak, kPeakLimit / std::sqrt(2.0)) << path;
    }
    long rate = 0;
    const std::vector<double> music = DecodeOgg(kBuilt / platform::kMusicFileName, &rate);
    ASSERT_FALSE(music.empty());
    EXPECT_LE(Peak(music), kPeakLimit);
}

TEST(SoundGeneratorTest, MusicLoopsForAMinuteOrMoreWithoutAClickAtTheSeam) {
    long rate = 0;
    const std::vector<double> music = DecodeOgg(kBuilt / platform::kMusicFileName, &rate);
    ASSERT_GT(rate, 0);
    ASSERT_GE(music.size(), static_cast<size_t>(60 * rate));

    // The seam is one more step of the circle: from the last sample back to
    // the first. It may be no larger than the steps the music itself makes,
    // all but its very largest (the drums' attacks).
    std::vector<double> steps;
    steps.reserve(music.size());
    for (size_t i = 1; i < music.size(); ++i) steps.push_back(std::fabs(music[i] - music[i - 1]));
    std::sort(steps.begin(), steps.end());
    const double ordinary = steps[steps.size() * 99 / 100];
    const double seam = std::fabs(music.front() - music.back());
    EXPECT_LE(seam, ordinary) << "seam " << seam << ", 99th percentile of the loop's steps " << ordinary;
    // Also smooth over a few samples either side: the level and the slope
    // carry on across the seam.
    const double slopeBefore = music[music.size() - 1] - music[music.size() - 2];
    const double slopeAfter = music[1] - music[0];
    EXPECT_LE(std::fabs(slopeAfter - slopeBefore), 2.0 * ordinary);

    // No gap either (as an encoder's padding would make): the music plays
    // on up to its last sample and from its first, above -40 dBFS.
    const size_t window = static_cast<size_t>(rate / 50);
    auto rms = [&](size_t from) {
        double sum = 0.0;
        for (size_t i = from; i < from + window; ++i) sum += music[i] * music[i];
        return std::sqrt(sum / static_cast<double>(window));
    };
    EXPECT_GT(rms(music.size() - window), 0.01) << "the last 20 ms are silent";
    EXPECT_GT(rms(0), 0.01) << "the first 20 ms are silent";
}

// The music's samples as the generator quantises them for a 16-bit file.
std::vector<int16_t> MusicPcm() {
    std::vector<int16_t> pcm;
    for (const float s : sfxgen::Music()) {
        pcm.push_back(static_cast<int16_t>(std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0)));
    }
    return pcm;
}

TEST(SoundGeneratorTest, WavMusicIsMsAdpcmAsXAudio2TakesItInWholeBlocks) {
    const auto chunks = adpcm_reader::Chunks(ReadBytes(kBuiltForWindows / platform::kWavMusicFileName));
    ASSERT_TRUE(chunks.contains("fmt ") && chunks.contains("data") && chunks.contains("fact"));
    const std::vector<uint8_t>& fmt = chunks.at("fmt ");
    ASSERT_EQ(fmt.size(), 50u);
    using adpcm_reader::Le16;
    using adpcm_reader::LeU16;
    using adpcm_reader::LeU32;
    EXPECT_EQ(LeU16(&fmt[0]), 2u);  // MS-ADPCM
    EXPECT_EQ(LeU16(&fmt[2]), 1u);  // mono
    EXPECT_EQ(LeU32(&fmt[4]), 44100u);
    const uint32_t blockBytes = LeU16(&fmt[12]);
    EXPECT_EQ(LeU16(&fmt[14]), 4u);
    EXPECT_EQ(LeU16(&fmt[16]), 32u);
    const uint32_t blockSamples = LeU16(&fmt[18]);
    // XAudio2's rules: 32 to 512 samples a block, this many bytes for them,
    // the seven standard predictors.
    EXPECT_GE(blockSamples, 32u);
    EXPECT_LE(blockSamples, 512u);
    EXPECT_EQ(blockSamples, blockBytes * 2 - 12);
    EXPECT_EQ(LeU32(&fmt[8]), 44100u * blockBytes / blockSamples);
    ASSERT_EQ(LeU16(&fmt[20]), 7u);
    const int predictors[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (size_t p = 0; p < 7; ++p) {
        EXPECT_EQ(Le16(&fmt[22 + 4 * p]), predictors[p][0]);
        EXPECT_EQ(Le16(&fmt[24 + 4 * p]), predictors[p][1]);
    }
    // Whole blocks of the whole loop: no partial block, padded with silence.
    EXPECT_EQ(chunks.at("data").size() % blockBytes, 0u);
    EXPECT_EQ(chunks.at("data").size() / blockBytes * blockSamples, sfxgen::MusicLength());
    EXPECT_EQ(LeU32(chunks.at("fact").data()), sfxgen::MusicLength());
    // About a quarter of 16-bit PCM.
    EXPECT_LT(chunks.at("data").size(), sfxgen::MusicLength() * 2 * 3 / 10);
}

TEST(SoundGeneratorTest, WavMusicDecodesToTheMusicAndLoopsWithoutAClick) {
    const auto chunks = adpcm_reader::Chunks(ReadBytes(kBuiltForWindows / platform::kWavMusicFileName));
    ASSERT_TRUE(chunks.contains("fmt ") && chunks.contains("data"));
    const auto blockBytes = static_cast<int>(adpcm_reader::LeU16(&chunks.at("fmt ")[12]));
    const std::vector<int16_t> pcm = MusicPcm();
    for (const auto rounding : {adpcm_reader::Rounding::TowardZero, adpcm_reader::Rounding::Down}) {
        const std::vector<int16_t> decoded = adpcm_reader::Decode(chunks.at("data"), blockBytes, rounding);
        ASSERT_EQ(decoded.size(), pcm.size());
        double signal = 0.0;
        double error = 0.0;
        std::vector<double> music;
        music.reserve(decoded.size());
        for (size_t i = 0; i < pcm.size(); ++i) {
            signal += static_cast<double>(pcm[i]) * pcm[i];
            error += (static_cast<double>(pcm[i]) - decoded[i]) * (static_cast<double>(pcm[i]) - decoded[i]);
            music.push_back(decoded[i] / 32768.0);
        }
        // About 31 dB: four bits a sample on busy music with noisy drums.
        EXPECT_GT(10.0 * std::log10(signal / error), 28.0) << "signal to error in dB";

        // The loop's seam is one step like the music's own, as for the Ogg.
        std::vector<double> steps;
        for (size_t i = 1; i < music.size(); ++i) steps.push_back(std::fabs(music[i] - music[i - 1]));
        std::sort(steps.begin(), steps.end());
        const double ordinary = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::fabs(music.front() - music.back()), ordinary);
        const double slopeBefore = music[music.size() - 1] - music[music.size() - 2];
        const double slopeAfter = music[1] - music[0];
        EXPECT_LE(std::fabs(slopeAfter - slopeBefore), 2.0 * ordinary);
        EXPECT_LE(Peak(music), kPeakLimit);
    }
}

}  // namespace
