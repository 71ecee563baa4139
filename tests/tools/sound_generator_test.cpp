// The sound generator: the same bytes on every run, no sound clipped, and
// music whose end joins its start without a click. Reads the files the
// build wrote into the run directory and writes fresh ones beside them.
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

std::vector<fs::path> SoundFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (int n = 0; n < platform::kSoundCount; ++n) {
        files.push_back(dir / platform::SoundFileName(static_cast<platform::Sound>(n)));
    }
    files.push_back(dir / platform::kMusicFileName);
    return files;
}

const fs::path kBuilt = fs::path(V3_RUN_DIR) / "SFX";

TEST(SoundGeneratorTest, WritesTheSameBytesEveryRun) {
    const fs::path dir = fs::temp_directory_path() / ("v3-sfxgen-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = std::string(V3_SFXGEN_EXE) + " " + dir.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const fs::path& file : SoundFiles(dir)) {
        const std::string fresh = ReadBytes(file);
        EXPECT_GT(fresh.size(), 1000u) << file;
        EXPECT_TRUE(fresh == ReadBytes(kBuilt / file.filename())) << file.filename() << " differs from the build's";
    }
    fs::remove_all(dir);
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

}  // namespace
