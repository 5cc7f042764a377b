#include "app/GameReplay.h"

#include "app/WinMain.h"

#include <cstring>
#include <memory>

#include "core/MemoryFile.h"
#include "core/Random.h"
#include "game/TestDriftfold.h"
#include "game/WorldStateHash.h"
#include "platform/AudioDevice.h"
#include "platform/Window.h"

namespace {
constexpr char kRecordingMagic[8] = {'V', 'T', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kRecordingVersion = 2;
constexpr int kKeyBitBytes = kKeyCodeCount / 8;
// Keys, cursor, mouse (motion, wheel, buttons), pad flag, pad (buttons,
// triggers, sticks).
constexpr int kFrameBytes = kKeyBitBytes + 8 + 12 + 4 + 1 + 2 + 2 + 8;

// The replay being run; the main loop's hooks are plain functions.
struct Replay {
    const GameRecording* recording = nullptr;
    const std::function<void(int pass)>* afterPass = nullptr;
    std::vector<uint64_t> hashes;
    int64_t clock = 0;
    int64_t soundRate = 0;  // the output's rate once it is open
    int64_t soundFrames = 0;  // frames of sound rendered so far, from the first pass
    std::vector<float> soundOut;
};
Replay g_replay;

// One tick per pass: the counter moves by exactly one step of 1/60 s.
int64_t ReplayCounter() { return g_replay.clock += 1; }

// The audio's generator too: which busy voice gives way is drawn from it.
void SeedGame()
{
    SetRandomSeed(g_replay.recording->seed);
    AudioRandom().Seed(g_replay.recording->seed);
}

// The sound plays one step per pass, as the clock moves: a track ends, a
// stream refills and a voice comes free on the same pass in every run,
// however long the pass took. A real output would play them by the wall
// clock, and the game follows the music (the in-game screen shows a new
// track's title, and its outro holds the screen's hiding).
void RenderPassSound(int passes)
{
    const int64_t rate = AudioMixingRate();
    if (rate <= 0) return;
    // The output opens during start-up, or stays open from a replay before:
    // either way the sound starts with this pass's step, so that every run
    // renders the same frames on the same passes.
    if (rate != g_replay.soundRate) {
        g_replay.soundRate = rate;
        g_replay.soundFrames = int64_t(passes - 1) * rate / 60;
    }
    const int64_t due = int64_t(passes) * rate / 60;
    const int frames = int(due - g_replay.soundFrames);
    g_replay.soundFrames = due;
    if (frames <= 0) return;
    g_replay.soundOut.resize(size_t(frames) * 2);
    AudioLoopbackRender(g_replay.soundOut.data(), frames);
}

void AfterPass(int passes)
{
    RenderPassSound(passes);
    if (const TestDriftfold* game = GetRunningGame(); game && game->GetWorld()) {
        if (g_replay.afterPass && *g_replay.afterPass) (*g_replay.afterPass)(passes);
        g_replay.hashes.push_back(HashWorldState(*game->GetWorld()));
    }
    if (passes >= int64_t(g_replay.recording->frames.size())) RequestShutdown();
}

// The loop never waits for real time.
void NoSleep(int) {}

// Fixed-width little-endian fields, whatever the structs' padding.
template <class T>
void Put(uint8_t*& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i) *out++ = uint8_t(uint64_t(value) >> (8 * i));
}
template <class T>
T Get(const uint8_t*& in)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t(*in++) << (8 * i);
    return T(value);
}

void EncodeFrame(const InputFrame& f, uint8_t* out)
{
    for (int k = 0; k < kKeyBitBytes; ++k) {
        uint8_t bits = 0;
        for (int b = 0; b < 8; ++b)
            if (f.keys[k * 8 + b] & 0x80) bits |= uint8_t(1u << b);
        *out++ = bits;
    }
    Put(out, f.cursorX);
    Put(out, f.cursorY);
    Put(out, f.mouse.dx);
    Put(out, f.mouse.dy);
    Put(out, f.mouse.wheel);
    for (uint8_t button : f.mouse.buttons) Put(out, button);
    Put(out, uint8_t(f.padConnected ? 1 : 0));
    Put(out, f.pad.buttons);
    Put(out, f.pad.leftTrigger);
    Put(out, f.pad.rightTrigger);
    for (int16_t axis : {f.pad.thumbLX, f.pad.thumbLY, f.pad.thumbRX, f.pad.thumbRY}) Put(out, axis);
}

InputFrame DecodeFrame(const uint8_t* in)
{
    InputFrame f;
    for (int k = 0; k < kKeyBitBytes; ++k, ++in)
        for (int b = 0; b < 8; ++b) f.keys[k * 8 + b] = (*in >> b) & 1 ? 0x80 : 0;
    f.cursorX = Get<int32_t>(in);
    f.cursorY = Get<int32_t>(in);
    f.mouse.dx = Get<int32_t>(in);
    f.mouse.dy = Get<int32_t>(in);
    f.mouse.wheel = Get<int32_t>(in);
    for (uint8_t& button : f.mouse.buttons) button = Get<uint8_t>(in);
    f.padConnected = Get<uint8_t>(in) != 0;
    f.pad.buttons = Get<uint16_t>(in);
    f.pad.leftTrigger = Get<uint8_t>(in);
    f.pad.rightTrigger = Get<uint8_t>(in);
    for (int16_t* axis : {&f.pad.thumbLX, &f.pad.thumbLY, &f.pad.thumbRX, &f.pad.thumbRY}) *axis = Get<int16_t>(in);
    return f;
}
}  // namespace

std::vector<uint64_t> ReplayGame(const GameRecording& recording, const std::function<void(int pass)>& afterPass)
{
    g_replay = Replay();
    g_replay.recording = &recording;
    g_replay.afterPass = &afterPass;
    InputRecording feed;
    for (const InputFrame& frame : recording.frames) feed.Record(frame);
    MainLoopHooks hooks;
    hooks.clock = {ReplayCounter, 60, nullptr};
    hooks.afterPass = AfterPass;
    hooks.sleep = NoSleep;
    hooks.afterStartup = SeedGame;
    hooks.layout = recording.layout;
    SetMainLoopHooks(&hooks);
    SetInputFeed(&feed);
    // Sound is rendered by the replay itself (RenderPassSound). The output
    // opens once per process: a device a run before opened stays.
    AudioSetOpenMode(AudioOpenMode::Loopback);
    if (!recording.frames.empty()) WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
    SetInputFeed(nullptr);
    SetMainLoopHooks(nullptr);
    std::vector<uint64_t> hashes = std::move(g_replay.hashes);
    g_replay = Replay();
    return hashes;
}

bool SaveGameRecording(const char* path, const GameRecording& recording)
{
    MemoryFile file(64 + int(recording.frames.size()) * kFrameBytes);
    file.Write(kRecordingMagic, int(sizeof kRecordingMagic));
    uint8_t header[16];
    uint8_t* out = header;
    for (uint32_t field :
         {kRecordingVersion, recording.seed, uint32_t(recording.layout), uint32_t(recording.frames.size())})
        Put(out, field);
    file.Write(header, int(sizeof header));
    uint8_t frame[kFrameBytes];
    for (const InputFrame& f : recording.frames) {
        EncodeFrame(f, frame);
        file.Write(frame, kFrameBytes);
    }
    return file.SaveRaw(path);
}

bool LoadGameRecording(const char* path, GameRecording& recording)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data(ReadWholeFile(path, &size));
    if (!data) return false;
    MemoryFile file(data.release(), size);
    char magic[sizeof kRecordingMagic] = {};
    uint8_t header[16] = {};
    if (!file.ReadExact(magic, int(sizeof magic)) || std::memcmp(magic, kRecordingMagic, sizeof magic) != 0 ||
        !file.ReadExact(header, int(sizeof header)))
        return false;
    const uint8_t* in = header;
    const uint32_t version = Get<uint32_t>(in);
    const uint32_t seed = Get<uint32_t>(in);
    const int32_t layout = Get<int32_t>(in);
    const uint32_t count = Get<uint32_t>(in);
    // The count is checked against the data before anything is allocated.
    if (version != kRecordingVersion || count != uint32_t(file.GetRemaining() / kFrameBytes) ||
        file.GetRemaining() % kFrameBytes != 0)
        return false;
    GameRecording read;
    read.seed = seed;
    read.layout = layout;
    read.frames.reserve(count);
    uint8_t frame[kFrameBytes];
    while (read.frames.size() < count) {
        if (!file.ReadExact(frame, kFrameBytes)) return false;
        read.frames.push_back(DecodeFrame(frame));
    }
    recording = std::move(read);
    return true;
}
