// XAudio2 behind NativeSound. This file sees <windows.h> and XAudio2's
// header, never our Win32 subset (see native_sound.h).
#include "platform/windows/native_sound.h"

#include <windows.h>
// (after windows.h, which they need)
#include <mmdeviceapi.h>
#include <objbase.h>
#include <xaudio2.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/com_ref.h"
#include "platform/api/warning.h"
#include "platform/windows/wave_file.h"

namespace platform {
namespace {

// Voices each effect has: a burst of the same explosion overlaps this far
// before its oldest gives way.
constexpr size_t kVoicesPerEffect = 4;
// GetState without the count of samples played, which costs a lock.
constexpr UINT32 kStateOnlyBuffers = 0x0100;  // XAUDIO2_VOICE_NOSAMPLESPLAYED
// Set by tests: the system has no audio output, as with none plugged in.
std::atomic<bool> TEST_noDevice{false};
// The device list's answer then (HRESULT_FROM_WIN32(ERROR_NOT_FOUND)).
constexpr HRESULT kNoDevice = static_cast<HRESULT>(0x80070490);
// The critical error of a device that went away (XAUDIO2_E_DEVICE_INVALIDATED).
constexpr HRESULT kDeviceInvalidated = static_cast<HRESULT>(0x88960004);

// XAudio2Create, the one function taken from the DLL.
using CreateFunction = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// The system's list of audio devices (CLSID_MMDeviceEnumerator).
constexpr GUID kDeviceList = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};

// Whether the system has a default audio output: S_OK, or why not.
HRESULT FindDefaultOutput() {
    ComRef<IMMDeviceEnumerator> devices;
    const HRESULT hr = CoCreateInstance(kDeviceList, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                        reinterpret_cast<void**>(devices.Out()));
    if (FAILED(hr)) return hr;
    ComRef<IMMDevice> device;
    return devices->GetDefaultAudioEndpoint(eRender, eConsole, device.Out());
}

// An HRESULT as the hexadecimal code Windows' documentation lists.
unsigned long Code(HRESULT hr) { return static_cast<unsigned long>(hr); }

// What went wrong, with the code, for a warning's line.
std::string Reason(const char* what, HRESULT hr) {
    char reason[96];
    std::snprintf(reason, sizeof(reason), "%s (error 0x%08lX)", what, Code(hr));
    return reason;
}

void ReportFile(const std::string& path, const std::string& why) {
    platform::Warn("Sound file missing or unreadable: %s (%s); playing without it", path.c_str(), why.c_str());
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
    bool ok = false;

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
    sound->ok = true;
    return true;
}

// Samples in each block of an MS-ADPCM format; 0 for any other.
uint64_t SamplesPerBlock(const Loaded& sound) {
    if (sound.wave.formatTag != WAVE_FORMAT_ADPCM || sound.format.size() < sizeof(ADPCMWAVEFORMAT)) return 0;
    return reinterpret_cast<const ADPCMWAVEFORMAT*>(sound.format.data())->wSamplesPerBlock;
}

}  // namespace

// The sounds as read from the run directory, once: each device's voices
// play from these.
struct NativeSound::Files {
    std::array<Loaded, kSoundCount> effects;
    Loaded music;
    uint64_t musicBlocks = 0;           // whole MS-ADPCM blocks in the music
    uint64_t musicSamplesPerBlock = 0;  // and the samples each holds
};

struct NativeSound::Engine {
    // XAudio2's word that the device is gone, passed to the sound.
    struct Callback : IXAudio2EngineCallback {
        NativeSound* owner = nullptr;
        void STDMETHODCALLTYPE OnProcessingPassStart() override {}
        void STDMETHODCALLTYPE OnProcessingPassEnd() override {}
        void STDMETHODCALLTYPE OnCriticalError(HRESULT) override { owner->keeper_.DeviceLost(); }
    };
    struct Effect {
        std::array<IXAudio2SourceVoice*, kVoicesPerEffect> voices{};
        size_t next = 0;  // the voice started longest ago
    };

    ComRef<IXAudio2> xaudio;
    IXAudio2MasteringVoice* master = nullptr;
    Callback callback;
    std::array<Effect, kSoundCount> effects;
    IXAudio2SourceVoice* musicVoice = nullptr;
    uint64_t musicFrom = 0;  // where in the loop the music voice began

    ~Engine() {
        // Voices before the mastering voice, all before the engine.
        for (Effect& effect : effects) {
            for (IXAudio2SourceVoice*& voice : effect.voices) {
                if (voice != nullptr) voice->DestroyVoice();
                voice = nullptr;
            }
        }
        if (musicVoice != nullptr) musicVoice->DestroyVoice();
        if (master != nullptr) master->DestroyVoice();
        if (xaudio) xaudio->UnregisterForCallbacks(&callback);
        xaudio.Reset();
    }

    // Starts XAudio2 (made by create) and the mastering voice on the default
    // device, telling owner when it goes; false with *why saying why not.
    bool Start(NativeSound* owner, CreateFunction create, std::string* why) {
        // Asked before XAudio2 starts: some XAudio2s (Wine's) fail hard,
        // rather than return an error, without a device.
        HRESULT hr = TEST_noDevice ? kNoDevice : FindDefaultOutput();
        if (FAILED(hr)) {
            *why = Reason("no audio device", hr);
            return false;
        }
        // What a failed call left in its out-parameter is not ours to release.
        IXAudio2* created = nullptr;
        hr = create(&created, 0, XAUDIO2_DEFAULT_PROCESSOR);
        if (FAILED(hr)) {
            *why = Reason("XAudio2 could not start", hr);
            return false;
        }
        *xaudio.Out() = created;
        callback.owner = owner;
        xaudio->RegisterForCallbacks(&callback);
        hr = xaudio->CreateMasteringVoice(&master);
        if (FAILED(hr)) {
            master = nullptr;
            *why = Reason("no audio device", hr);
            return false;
        }
        return true;
    }

    // Makes each loaded effect's voices; false (after a line when report) for
    // an effect whose format XAudio2 refuses, which then stays silent.
    void MakeEffectVoices(const Files& files, const std::string& folder, bool report) {
        for (size_t n = 0; n < effects.size(); ++n) {
            const Loaded& sound = files.effects[n];
            if (!sound.ok) continue;
            for (IXAudio2SourceVoice*& voice : effects[n].voices) {
                const HRESULT hr = xaudio->CreateSourceVoice(&voice, sound.Format());
                if (SUCCEEDED(hr)) continue;
                voice = nullptr;
                if (report) {
                    char why[64];
                    std::snprintf(why, sizeof(why), "XAudio2 refused its format: error 0x%08lX", Code(hr));
                    ReportFile(folder + SoundFileName(static_cast<Sound>(n)), why);
                }
                break;
            }
        }
    }

    // Queues the music from sample `at` of its loop (rounded down to its
    // block), then round and round; false with *hr when XAudio2 refuses it.
    bool MakeMusicVoice(const Files& files, uint64_t at, HRESULT* hr) {
        const Loaded& music = files.music;
        *hr = xaudio->CreateSourceVoice(&musicVoice, music.Format());
        if (FAILED(*hr)) {
            musicVoice = nullptr;
            return false;
        }
        const uint64_t block = files.musicSamplesPerBlock == 0 ? 0 : at / files.musicSamplesPerBlock;
        if (block > 0 && block < files.musicBlocks) {
            // The rest of the loop first, from the block the music was in.
            XAUDIO2_BUFFER rest = music.buffer;
            const size_t skip = static_cast<size_t>(block) * static_cast<size_t>(music.wave.blockAlign);
            rest.Flags = 0;
            rest.pAudioData += skip;
            rest.AudioBytes -= static_cast<UINT32>(skip);
            *hr = musicVoice->SubmitSourceBuffer(&rest);
            musicFrom = block * files.musicSamplesPerBlock;
        }
        // Round and round, from the first sample to the last.
        XAUDIO2_BUFFER loop = music.buffer;
        loop.LoopCount = XAUDIO2_LOOP_INFINITE;
        if (SUCCEEDED(*hr)) *hr = musicVoice->SubmitSourceBuffer(&loop);
        if (FAILED(*hr)) {
            musicVoice->DestroyVoice();
            musicVoice = nullptr;
            return false;
        }
        return true;
    }

    // The music's place in its loop, in samples.
    uint64_t MusicAt(const Files& files) const {
        const uint64_t length = files.musicBlocks * files.musicSamplesPerBlock;
        if (musicVoice == nullptr || length == 0) return 0;
        XAUDIO2_VOICE_STATE state{};
        musicVoice->GetState(&state, 0);
        return (musicFrom + state.SamplesPlayed) % length;
    }

    // Brings the voices to the mute and pause of the moment: a new engine
    // runs with every voice stopped until then.
    void Hold(bool muted, bool paused) const {
        if (paused) xaudio->StopEngine();
        if (musicVoice != nullptr && !muted) musicVoice->Start();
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
        // Each start numbered in its buffer's context, which XAudio2 reports
        // back for the buffer a voice plays: which start that is can be told.
        XAUDIO2_BUFFER buffer = buffers[static_cast<size_t>(sound)];
        buffer.pContext = reinterpret_cast<void*>(++starts);
        voice->SubmitSourceBuffer(&buffer);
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

    // Each effect's buffer, as the files hold it.
    std::array<XAUDIO2_BUFFER, kSoundCount> buffers{};
    uintptr_t starts = 0;  // effects started on this device
};

// The system's device list telling of a new default output (headphones
// plugged in beside the speakers), for as long as the sound is open.
// Owned by the sound, not counted: it outlives its registration.
struct NativeSound::DeviceWatch : IMMNotificationClient {
    NativeSound* owner = nullptr;
    ComRef<IMMDeviceEnumerator> devices;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        // The output XAudio2's default device follows; a recorder or a
        // voice-chat headset's own role changes nothing heard.
        if (flow == eRender && role == eConsole) owner->keeper_.DefaultDeviceChanged();
        return S_OK;
    }

    // Starts listening when the system's list can be had (without it, the
    // sound keeps its device until that is lost).
    void Register() {
        const HRESULT hr = CoCreateInstance(kDeviceList, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                            reinterpret_cast<void**>(devices.Out()));
        if (FAILED(hr) || FAILED(devices->RegisterEndpointNotificationCallback(this))) devices.Reset();
    }
    // Stops listening: no call comes after it returns.
    void Unregister() {
        if (devices) devices->UnregisterEndpointNotificationCallback(this);
        devices.Reset();
    }
};

NativeSound::NativeSound() : keeper_(*this) {}

NativeSound::~NativeSound() { Close(); }

void NativeSound::Open(const std::string& folder) {
    if (opened_) return;
    opened_ = true;
    folder_ = folder;
    // COM as the image decoder starts it; a thread already in COM's other
    // mode works as well.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // The newest XAudio2 the system has; loaded, not linked, so that a
    // system without it still runs the game. No device can bring it later.
    HMODULE library = nullptr;
    for (const wchar_t* name : {L"xaudio2_9.dll", L"xaudio2_8.dll"}) {
        library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library != nullptr) break;
    }
    if (library == nullptr || GetProcAddress(library, "XAudio2Create") == nullptr) {
        if (library != nullptr) FreeLibrary(library);
        platform::Warn("no sound: the system has no XAudio2 (xaudio2_9.dll or xaudio2_8.dll); playing silently");
        return;
    }
    library_ = library;
    // Read once, whatever the device: each engine's voices play from these.
    auto files = std::make_unique<Files>();
    for (int n = 0; n < kSoundCount; ++n) {
        const std::string path = folder + SoundFileName(static_cast<Sound>(n));
        std::string error;
        if (!Load(path, &files->effects[static_cast<size_t>(n)], &error)) ReportFile(path, error);
    }
    const std::string musicPath = folder + kWavMusicFileName;
    std::string error;
    if (!Load(musicPath, &files->music, &error)) {
        ReportFile(musicPath, error);
    } else {
        const uint64_t blockAlign = static_cast<uint64_t>(files->music.wave.blockAlign);
        files->musicSamplesPerBlock = SamplesPerBlock(files->music);
        files->musicBlocks = blockAlign == 0 ? 0 : files->music.wave.data.size() / blockAlign;
    }
    files_ = std::move(files);
    watch_ = std::make_unique<DeviceWatch>();
    watch_->owner = this;
    watch_->Register();
    keeper_.Start();
}

bool NativeSound::OpenDevice(std::string* why) {
    const auto create = reinterpret_cast<CreateFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(library_), "XAudio2Create")));
    auto engine = std::make_unique<Engine>();
    if (!engine->Start(this, create, why)) return false;
    for (size_t n = 0; n < engine->buffers.size(); ++n) engine->buffers[n] = files_->effects[n].buffer;
    // What XAudio2 refuses is named with the first device only: the next
    // refuses the same.
    engine->MakeEffectVoices(*files_, folder_, !reported_);
    HRESULT hr = S_OK;
    if (files_->music.ok && !engine->MakeMusicVoice(*files_, musicAt_, &hr) && !reported_) {
        char refused[64];
        std::snprintf(refused, sizeof(refused), "XAudio2 refused it: error 0x%08lX", Code(hr));
        ReportFile(folder_ + kWavMusicFileName, refused);
    }
    reported_ = true;
    const std::lock_guard<std::mutex> hold(lock_);
    engine->Hold(muted_, paused_);
    engine_ = std::move(engine);
    return true;
}

void NativeSound::CloseDevice() {
    // The game's calls are silent from here until a new engine is in.
    std::unique_ptr<Engine> gone;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        gone = std::move(engine_);
    }
    if (gone == nullptr) return;
    if (gone->musicVoice != nullptr) musicAt_ = gone->MusicAt(*files_);
    // Released outside the lock: XAudio2 waits for its own thread, whose
    // callback may be waiting for the keeper.
    gone.reset();
}

void NativeSound::ThreadBegins() {
    // XAudio2 and the device list are COM's: the keeper's thread joins it too.
    keeperCom_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

void NativeSound::ThreadEnds() {
    if (keeperCom_) CoUninitialize();
    keeperCom_ = false;
}

void NativeSound::Close() {
    // No word of a new device from here on, then no thread to act on one.
    if (watch_ != nullptr) watch_->Unregister();
    keeper_.Stop();
    std::unique_ptr<Engine> engine;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        engine = std::move(engine_);
    }
    engine.reset();
    watch_.reset();
    files_.reset();
    if (library_ != nullptr) FreeLibrary(static_cast<HMODULE>(library_));
    library_ = nullptr;
    if (comStarted_) CoUninitialize();
    comStarted_ = false;
}

void NativeSound::Play(Sound sound) {
    if (static_cast<int>(sound) < 0 || static_cast<int>(sound) >= kSoundCount) return;
    const std::lock_guard<std::mutex> hold(lock_);
    if (engine_ == nullptr || muted_) return;
    engine_->Play(sound);
}

void NativeSound::SetMuted(bool muted) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (muted == muted_) return;
    muted_ = muted;
    if (engine_ != nullptr) engine_->Mute(muted);
}

bool NativeSound::IsMuted() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return muted_;
}

void NativeSound::SetPaused(bool paused) {
    const std::lock_guard<std::mutex> hold(lock_);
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

void NativeSound::TEST_RaiseCriticalError() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (engine_ != nullptr) engine_->callback.OnCriticalError(kDeviceInvalidated);
}

std::vector<bool> NativeSound::TEST_EffectVoicesBusy(Sound sound) const {
    const std::lock_guard<std::mutex> hold(lock_);
    std::vector<bool> busy;
    if (engine_ == nullptr) return busy;
    for (IXAudio2SourceVoice* voice : engine_->effects[static_cast<size_t>(sound)].voices) {
        XAUDIO2_VOICE_STATE state{};
        if (voice != nullptr) voice->GetState(&state, kStateOnlyBuffers);
        busy.push_back(state.BuffersQueued > 0);
    }
    return busy;
}

std::vector<uint64_t> NativeSound::TEST_EffectVoiceStarts(Sound sound) const {
    const std::lock_guard<std::mutex> hold(lock_);
    std::vector<uint64_t> starts;
    if (engine_ == nullptr) return starts;
    for (IXAudio2SourceVoice* voice : engine_->effects[static_cast<size_t>(sound)].voices) {
        XAUDIO2_VOICE_STATE state{};
        if (voice != nullptr) voice->GetState(&state, kStateOnlyBuffers);
        starts.push_back(reinterpret_cast<uintptr_t>(state.pCurrentBufferContext));
    }
    return starts;
}

bool NativeSound::TEST_MusicAt(uint64_t* at) const {
    const std::lock_guard<std::mutex> hold(lock_);
    if (engine_ == nullptr || engine_->musicVoice == nullptr) return false;
    *at = engine_->MusicAt(*files_);
    return true;
}

void NativeSound::TEST_SetNoDevice(bool none) { TEST_noDevice = none; }

void NativeSound::TEST_RaiseDefaultDeviceChanged(int flow, int role) {
    if (watch_ != nullptr) {
        watch_->OnDefaultDeviceChanged(static_cast<EDataFlow>(flow), static_cast<ERole>(role), L"{TEST}");
    }
}

int NativeSound::TEST_Reopens() const { return keeper_.TEST_Reopens(); }

}  // namespace platform
