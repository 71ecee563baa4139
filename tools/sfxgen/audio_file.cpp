#include "audio_file.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ms_adpcm.h"

namespace sfxgen {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) out.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
}

bool WriteBytes(const std::string& path, const void* data, size_t size, std::FILE* file, std::string* error) {
    if (std::fwrite(data, 1, size, file) != size) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

File Open(const std::string& path, std::string* error) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) *error = "cannot create " + path + ": " + std::strerror(errno);
    return file;
}

// The samples as 16-bit values, each clipped to [-1, 1] first.
std::vector<int16_t> ToPcm16(const Samples& samples) {
    std::vector<int16_t> pcm;
    pcm.reserve(samples.size());
    for (float s : samples) {
        pcm.push_back(static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, s)) * 32767.0)));
    }
    return pcm;
}

}  // namespace

bool WriteWav(const std::string& path, const Samples& samples, int rate, std::string* error) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out += "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);                               // format chunk size
    PutLe(out, 1, 2);                                // PCM
    PutLe(out, 1, 2);                                // mono
    PutLe(out, static_cast<uint32_t>(rate), 4);      // sample rate
    PutLe(out, static_cast<uint32_t>(rate) * 2, 4);  // bytes a second
    PutLe(out, 2, 2);                                // bytes a frame
    PutLe(out, 16, 2);                               // bits a sample
    out += "data";
    PutLe(out, dataBytes, 4);
    for (const int16_t value : ToPcm16(samples)) PutLe(out, static_cast<uint16_t>(value), 2);
    File file = Open(path, error);
    return file && WriteBytes(path, out.data(), out.size(), file.get(), error);
}

bool WriteMsAdpcmWav(const std::string& path, const Samples& samples, int rate, std::string* error) {
    const int blockSamples = AdpcmBlockSamplesFor(samples.size());
    if (blockSamples == 0) {
        *error = "cannot write " + path + ": " + std::to_string(samples.size()) +
                 " samples make no whole number of ADPCM blocks";
        return false;
    }
    std::string reason;
    const std::vector<uint8_t> blocks = EncodeMsAdpcm(ToPcm16(samples), blockSamples, &reason);
    if (blocks.empty()) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    const int blockBytes = AdpcmBlockBytes(blockSamples);
    const auto dataBytes = static_cast<uint32_t>(blocks.size());
    constexpr uint32_t kFormatBytes = 50;  // WAVEFORMATEX, block size, the predictors
    std::string out;
    out += "RIFF";
    PutLe(out, 4 + (8 + kFormatBytes) + (8 + 4) + 8 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, kFormatBytes, 4);
    PutLe(out, 2, 2);                                                                 // MS-ADPCM
    PutLe(out, 1, 2);                                                                 // mono
    PutLe(out, static_cast<uint32_t>(rate), 4);                                       // sample rate
    PutLe(out, static_cast<uint32_t>(int64_t{rate} * blockBytes / blockSamples), 4);  // bytes a second
    PutLe(out, static_cast<uint32_t>(blockBytes), 2);                                 // bytes a block
    PutLe(out, 4, 2);                                                                 // bits a sample
    PutLe(out, kFormatBytes - 18, 2);                                                 // bytes that follow
    PutLe(out, static_cast<uint32_t>(blockSamples), 2);
    PutLe(out, 7, 2);
    for (const AdpcmPredictor& p : kAdpcmPredictors) {
        PutLe(out, static_cast<uint16_t>(p.first), 2);
        PutLe(out, static_cast<uint16_t>(p.second), 2);
    }
    // The true sample count, as compressed WAV files state it.
    out += "fact";
    PutLe(out, 4, 4);
    PutLe(out, static_cast<uint32_t>(samples.size()), 4);
    out += "data";
    PutLe(out, dataBytes, 4);
    out.append(reinterpret_cast<const char*>(blocks.data()), blocks.size());
    File file = Open(path, error);
    return file && WriteBytes(path, out.data(), out.size(), file.get(), error);
}

bool WriteOggVorbis(const std::string& path, const Samples& samples, int rate, float quality, std::string* error) {
    File file = Open(path, error);
    if (!file) return false;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
        vorbis_info_clear(&info);
        *error = "libvorbisenc refused the settings for " + path;
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number: the one thing an encoder would otherwise draw at random.
    ogg_stream_init(&stream, 0x56335346);

    bool ok = true;
    ogg_page page;
    auto writePage = [&]() {
        ok = ok && WriteBytes(path, page.header, static_cast<size_t>(page.header_len), file.get(), error) &&
             WriteBytes(path, page.body, static_cast<size_t>(page.body_len), file.get(), error);
    };

    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // The audio starts on a page of its own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    constexpr size_t kChunk = 4096;
    size_t done = 0;
    bool ended = false;
    while (!ended && ok) {
        const size_t count = std::min(kChunk, samples.size() - done);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            std::memcpy(buffer[0], samples.data() + done, count * sizeof(float));
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok;
}

}  // namespace sfxgen
