// XAudio2 behind WindowsSound. This file sees <windows.h> and XAudio2's
// header, never our Win32 subset (see windows_sound.h).
#include "platform/windows/windows_sound.h"

#include <windows.h>
// (after windows.h, which they need)
#include <mmdeviceapi.h>
#include <objbase.h>
#include <xaudio2.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/windows/wave_file.h"

namespace platform {
namespace {

// Voices each effect has: a burst of the same explosion overlaps this far
// before its oldest gives way.
constexpr size_t kVoicesPerEffect = 4;
// GetState without the count of samples played, which costs a lock.
constexpr UINT32 kStateOnlyBuffers = 0x0100;  // XAUDIO2_VOICE_NOSAMPLESPLAYED

// XAudio2Create, the one function taken from the DLL.
using CreateFunction = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// The system's list of audio devices (CLSID_MMDeviceEnumerator).
constexpr GUID kDeviceList = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};

// Whether the system has a default audio output: S_OK, or why not.
HRESULT FindDefaultOutput() {
    IMMDeviceEnumerator* devices = nullptr;
    HRESULT hr = CoCreateInstance(kDeviceList, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(&devices));
    if (FAILED(hr)) return hr;
    IMMDevice* device = nullptr;
    hr = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    if (device != nullptr) device->Release();
    devices->Release();
    return hr;
}

// An HRESULT as the hexadecimal code Windows' documentation lists.
unsigned long Code(HRESULT hr) { return static_cast<unsigned long>(hr); }

void Silent(const char* why, HRESULT hr) {
    std::fprintf(stderr, "vantora3: no sound: %s (error 0x%08lX); playing silently\n", why, Code(hr));
}

void ReportFile(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "vantora3: Sound file missing or unreadable: %s (%s); playing without it\n", path.c_str(),
                 why.c_str());
}

// A file's bytes; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open it";
        return false;
    }
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) *error = "cannot read it";
    return ok;
}

// One loaded sound: its samples, and the buffer XAudio2 plays them from.
struct Loaded {
    WaveFile wave;
    std::vector<uint8_t> format;  // a WAVEFORMATEX (or longer), aligned and complete
    XAUDIO2_BUFFER buffer{};

    const WAVEFORMATEX* Format() const { return reinterpret_cast<const WAVEFORMATEX*>(format.data()); }
};

// Reads a WAVE file for XAudio2: false with *error set when it cannot.
bool Load(const std::string& path, Loaded* sound, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, &bytes, error) || !ParseWaveFile(bytes, &sound->wave, error)) return false;
    // A PCM format chunk may stop short of cbSize: XAudio2 reads a whole WAVEFORMATEX.
    sound->format = sound->wave.format;
    if (sound->format.size() < sizeof(WAVEFORMATEX)) sound->format.resize(sizeof(WAVEFORMATEX), 0);
    sound->buffer.Flags = XAUDIO2_END_OF_STREAM;
    sound->buffer.AudioBytes = static_cast<UINT32>(sound->wave.data.size());
    sound->buffer.pAudioData = sound->wave.data.data();
    return true;
}

}  // namespace

struct WindowsSound::Engine {
    struct Effect {
        Loaded sound;
        std::array<IXAudio2SourceVoice*, kVoicesPerEffect> voices{};
        size_t next = 0;  // the voice started longest ago
    };

    HMODULE library = nullptr;
    bool comStarted = false;
    IXAudio2* xaudio = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    std::array<Effect, kSoundCount> effects;
    Loaded music;
    IXAudio2SourceVoice* musicVoice = nullptr;

    ~Engine() {
        // Voices before the mastering voice, all before the engine; the
        // samples they play are freed after them, with this object.
        for (Effect& effect : effects) {
            for (IXAudio2SourceVoice*& voice : effect.voices) {
                if (voice != nullptr) voice->DestroyVoice();
                voice = nullptr;
            }
        }
        if (musicVoice != nullptr) musicVoice->DestroyVoice();
        if (master != nullptr) master->DestroyVoice();
        if (xaudio != nullptr) xaudio->Release();
        if (library != nullptr) FreeLibrary(library);
        if (comStarted) CoUninitialize();
    }

    // Starts XAudio2 and the mastering voice; false after saying why.
    bool Start() {
        // COM as the image decoder starts it; a thread already in COM's other
        // mode works as well.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        comStarted = SUCCEEDED(com);
        // Asked before XAudio2 starts: some XAudio2s (Wine's) fail hard,
        // rather than return an error, without a device.
        HRESULT hr = FindDefaultOutput();
        if (FAILED(hr)) {
            Silent("no audio device", hr);
            return false;
        }
        // The newest XAudio2 the system has; loaded, not linked, so that
        // a system without it still runs the game.
        for (const wchar_t* name : {L"xaudio2_9.dll", L"xaudio2_8.dll"}) {
            library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (library != nullptr) break;
        }
        const auto create = library == nullptr ? nullptr
                                               : reinterpret_cast<CreateFunction>(reinterpret_cast<void (*)()>(
                                                     GetProcAddress(library, "XAudio2Create")));
        if (create == nullptr) {
            std::fprintf(stderr,
                         "vantora3: no sound: the system has no XAudio2 (xaudio2_9.dll or xaudio2_8.dll); "
                         "playing silently\n");
            return false;
        }
        hr = create(&xaudio, 0, XAUDIO2_DEFAULT_PROCESSOR);
        if (FAILED(hr)) {
            xaudio = nullptr;
            Silent("XAudio2 could not start", hr);
            return false;
        }
        hr = xaudio->CreateMasteringVoice(&master);
        if (FAILED(hr)) {
            master = nullptr;
            Silent("no audio device", hr);
            return false;
        }
        return true;
    }

    // Loads one effect and makes its voices; says why once when it cannot.
    void LoadEffect(Sound sound, const std::string& path) {
        Effect& effect = effects[static_cast<size_t>(sound)];
        std::string error;
        if (!Load(path, &effect.sound, &error)) {
            ReportFile(path, error);
            return;
        }
        for (IXAudio2SourceVoice*& voice : effect.voices) {
            const HRESULT hr = xaudio->CreateSourceVoice(&voice, effect.sound.Format());
            if (FAILED(hr)) {
                voice = nullptr;
                char why[64];
                std::snprintf(why, sizeof(why), "XAudio2 refused its format: error 0x%08lX", Code(hr));
                ReportFile(path, why);
                return;
            }
        }
    }

    // Loads the music and starts it looping unless muted; says why once when it cannot.
    void LoadMusic(const std::string& path, bool muted) {
        std::string error;
        if (!Load(path, &music, &error)) {
            ReportFile(path, error);
            return;
        }
        // Round and round, from the first sample to the last.
        music.buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
        HRESULT hr = xaudio->CreateSourceVoice(&musicVoice, music.Format());
        if (SUCCEEDED(hr)) hr = musicVoice->SubmitSourceBuffer(&music.buffer);
        if (FAILED(hr)) {
            if (musicVoice != nullptr) musicVoice->DestroyVoice();
            musicVoice = nullptr;
            char why[64];
            std::snprintf(why, sizeof(why), "XAudio2 refused it: error 0x%08lX", Code(hr));
            ReportFile(path, why);
            return;
        }
        if (!muted) musicVoice->Start();
    }

    void Play(Sound sound) {
        Effect& effect = effects[static_cast<size_t>(sound)];
        // A voice that has finished, else the one started longest ago.
        size_t chosen = effect.next;
        for (size_t n = 0; n < effect.voices.size(); ++n) {
            const size_t at = (effect.next + n) % effect.voices.size();
            if (effect.voices[at] == nullptr) return;  // the effect did not load
            XAUDIO2_VOICE_STATE state{};
            effect.voices[at]->GetState(&state, kStateOnlyBuffers);
            if (state.BuffersQueued == 0) {
                chosen = at;
                break;
            }
        }
        IXAudio2SourceVoice* voice = effect.voices[chosen];
        voice->Stop();
        voice->FlushSourceBuffers();
        voice->SubmitSourceBuffer(&effect.sound.buffer);
        voice->Start();
        effect.next = (chosen + 1) % effect.voices.size();
    }

    // Stops every effect at once (their voices forget where they were) and
    // holds the music where it is, or starts it again.
    void Mute(bool muted) {
        if (muted) {
            for (Effect& effect : effects) {
                for (IXAudio2SourceVoice* voice : effect.voices) {
                    if (voice == nullptr) continue;
                    voice->Stop();
                    voice->FlushSourceBuffers();
                }
            }
        }
        if (musicVoice == nullptr) return;
        if (muted) {
            musicVoice->Stop();
        } else {
            musicVoice->Start();
        }
    }
};

WindowsSound::WindowsSound() = default;

WindowsSound::~WindowsSound() { Close(); }

void WindowsSound::Open(const std::string& folder) {
    if (opened_) return;
    opened_ = true;
    auto engine = std::make_unique<Engine>();
    if (!engine->Start()) return;
    for (int n = 0; n < kSoundCount; ++n) {
        const auto sound = static_cast<Sound>(n);
        engine->LoadEffect(sound, folder + SoundFileName(sound));
    }
    engine->LoadMusic(folder + kWavMusicFileName, muted_);
    // Held at once should the game have been paused before.
    if (paused_) engine->xaudio->StopEngine();
    engine_ = std::move(engine);
}

void WindowsSound::Close() { engine_.reset(); }

void WindowsSound::Play(Sound sound) {
    if (engine_ == nullptr || muted_ || static_cast<int>(sound) < 0 || static_cast<int>(sound) >= kSoundCount) return;
    engine_->Play(sound);
}

void WindowsSound::SetMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    if (engine_ != nullptr) engine_->Mute(muted);
}

void WindowsSound::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (engine_ == nullptr) return;
    // The engine stopped holds every voice where it is, the music too.
    if (paused) {
        engine_->xaudio->StopEngine();
    } else {
        engine_->xaudio->StartEngine();
    }
}

}  // namespace platform
