#include "app/GameReplay.h"

#include "app/WinMain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Compress33.h"
#include "core/MemoryFile.h"
#include "core/Random.h"
#include "game/TestDriftfold.h"
#include "game/world/WorldStateHash.h"
#include "platform/AtomicFile.h"
#include "platform/AudioDevice.h"
#include "platform/HeldTempFolder.h"
#include "platform/Paths.h"
#include "platform/Window.h"

namespace {
constexpr char kRecordingMagic[8] = {'V', 'T', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kPlainVersion = 2;  // frames as they are, no start files
constexpr uint32_t kPackedVersion = 3;  // start files, frames as differences, compressed
// A start file is one of the player's small files; a name longer than this
// or a file larger than the wrapper allows is not a recording's.
constexpr uint32_t kMaxStartFileName = 64;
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

// The recording's start files into the player's data folder, as the game
// will read them.
bool PutStartFiles(const std::vector<GameRecordingFile>& files)
{
    if (files.empty()) return true;
    const std::string folder = PlatformUserDataFolder();
    if (!PlatformCreateFolders(folder)) return false;
    for (const GameRecordingFile& file : files)
        if (!WriteFileAtomically(folder + "/" + file.name, file.bytes.data(), file.bytes.size())) return false;
    return true;
}

// Why a file that did not load as a recording could not be read.
std::string WhyNotARecording(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return error.message();
    if (!std::filesystem::is_regular_file(status)) return "it is not a file";
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return "it is not a replay recording, or a damaged one";
    }
    return std::strerror(errno);
}

// A start file's name is a plain file name of the data folder.
bool PlainFileName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxStartFileName && name != "." && name != ".." &&
        name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

std::vector<uint64_t> ReplayGame(const GameRecording& recording, const std::function<void(int pass)>& afterPass,
                                 const ReplayOptions& options)
{
    if (!PutStartFiles(recording.startFiles)) return {};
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
    hooks.draw = options.draw;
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
    for (const GameRecordingFile& file : recording.startFiles)
        if (!PlainFileName(file.name) || file.bytes.size() > kMaxUncompressedSize) return false;
    MemoryFile file(64 + int(recording.frames.size()) * kFrameBytes);
    file.Write(kRecordingMagic, int(sizeof kRecordingMagic));
    uint8_t field[4];
    auto put32 = [&](uint32_t value) {
        uint8_t* out = field;
        Put(out, value);
        file.Write(field, int(sizeof field));
    };
    for (uint32_t value : {kPackedVersion, recording.seed, uint32_t(recording.layout),
                           uint32_t(recording.frames.size()), uint32_t(recording.startFiles.size())})
        put32(value);
    for (const GameRecordingFile& start : recording.startFiles) {
        put32(uint32_t(start.name.size()));
        file.Write(start.name.data(), int(start.name.size()));
        put32(uint32_t(start.bytes.size()));
        file.Write(start.bytes.data(), int(start.bytes.size()));
    }
    // Each frame as its difference from the one before: input that does not
    // change is a run of zeros.
    uint8_t frame[kFrameBytes], previous[kFrameBytes] = {};
    for (const InputFrame& f : recording.frames) {
        EncodeFrame(f, frame);
        for (int i = 0; i < kFrameBytes; ++i) {
            const uint8_t now = frame[i];
            frame[i] ^= previous[i];
            previous[i] = now;
        }
        file.Write(frame, kFrameBytes);
    }
    return file.SaveCompressed(path);
}

bool LoadGameRecording(const char* path, GameRecording& recording)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data(ReadWholeFile(path, &size));
    if (!data) return false;
    if (HasCompressTag(data.get(), size_t(size))) {
        int length = 0;
        data.reset(UnwrapCompress33(data.get(), size_t(size), &length));
        if (!data) return false;
        size = length;
    }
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
    if (version != kPlainVersion && version != kPackedVersion) return false;
    auto get32 = [&](uint32_t& value) {
        uint8_t bytes[4];
        if (!file.ReadExact(bytes, 4)) return false;
        const uint8_t* at = bytes;
        value = Get<uint32_t>(at);
        return true;
    };
    GameRecording read;
    read.seed = seed;
    read.layout = layout;
    if (version == kPackedVersion) {
        uint32_t files = 0;
        if (!get32(files)) return false;
        // Every count is checked against the data before anything is allocated.
        for (uint32_t i = 0; i < files; ++i) {
            uint32_t length = 0, bytes = 0;
            if (!get32(length) || length > kMaxStartFileName || length > uint32_t(file.GetRemaining())) return false;
            GameRecordingFile start;
            start.name.resize(length);
            if (!file.ReadExact(start.name.data(), int(length)) || !PlainFileName(start.name)) return false;
            if (!get32(bytes) || bytes > uint32_t(file.GetRemaining())) return false;
            start.bytes.resize(bytes);
            if (bytes != 0 && !file.ReadExact(start.bytes.data(), int(bytes))) return false;
            read.startFiles.push_back(std::move(start));
        }
    }
    if (count != uint32_t(file.GetRemaining() / kFrameBytes) || file.GetRemaining() % kFrameBytes != 0) return false;
    read.frames.reserve(count);
    uint8_t frame[kFrameBytes], previous[kFrameBytes] = {};
    while (read.frames.size() < count) {
        if (!file.ReadExact(frame, kFrameBytes)) return false;
        if (version == kPackedVersion)
            for (int i = 0; i < kFrameBytes; ++i) previous[i] = frame[i] ^= previous[i];
        read.frames.push_back(DecodeFrame(frame));
    }
    recording = std::move(read);
    return true;
}

int RunReplayFromFiles(const char* recordingPath, const char* hashesPath, const ReplayOptions& options)
{
    // Each path has its own error: a recording that cannot be found is not
    // reported as hashes that cannot be written.
    std::error_code recordingError, hashesError;
    const std::string recordingFile = std::filesystem::absolute(recordingPath, recordingError).string();
    const std::string hashesFile = std::filesystem::absolute(hashesPath, hashesError).string();
    if (recordingError) {
        std::fprintf(stderr, "%s: the recording \"%s\" cannot be read: %s\n", PlatformProgramName(), recordingPath,
                     recordingError.message().c_str());
        return 1;
    }
    if (hashesError) {
        std::fprintf(stderr, "%s: the replay's hashes cannot be written to \"%s\": %s\n", PlatformProgramName(),
                     hashesPath, hashesError.message().c_str());
        return 1;
    }
    GameRecording recording;
    if (!LoadGameRecording(recordingFile.c_str(), recording)) {
        std::fprintf(stderr, "%s: the recording %s cannot be read: %s\n", PlatformProgramName(), recordingFile.c_str(),
                     WhyNotARecording(recordingFile).c_str());
        return 1;
    }
    std::string text;
    {
        HeldTempFolder folder("vantrel-replay-");
        if (folder.GetPath().empty()) {
            std::fprintf(stderr, "%s: the replay's temporary folder cannot be made: %s\n", PlatformProgramName(),
                         std::strerror(folder.GetError()));
            return 1;
        }
        setenv("XDG_CONFIG_HOME", (folder.GetPath() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder.GetPath() + "/data").c_str(), 1);
        char line[32];
        for (uint64_t hash : ReplayGame(recording, nullptr, options)) {
            std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(hash));
            text += line;
        }
    }
    if (text.empty()) return 1;
    if (!WriteFileAtomically(hashesFile, text.data(), text.size())) {
        std::fprintf(stderr, "%s: the replay's hashes cannot be written to %s: %s\n", PlatformProgramName(),
                     hashesFile.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
