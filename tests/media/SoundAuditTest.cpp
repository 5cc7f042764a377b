// Sound audit: the sound effects and music tracks of the shell's lists
// (game/shell/ShellMediaFiles.h) as the build made and packed them, read back
// through the engine's own loaders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundEffect.h"
#include "audio/StreamingSound.h"
#include "audio/WaveFile.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "platform/AudioDevice.h"
#include "game/shell/ShellMediaFiles.h"
#include "platform/OggVorbisDecoder.h"
#include "tests/audio/AudioOutputChoice.h"
#include "MediaKitFixture.h"
#include "tools/audiogen/loudness.h"

namespace {

const std::string kRun = VANTREL_BINARY_DIR "/run";
const std::string kMedia = kRun + "/Testing/Vantrel/Media";
constexpr int kSoundRate = 22050;

// The length the kit gives each sound of the shell's list, in seconds.
struct KitLength {
    GameSound sound;
    double seconds;
};
constexpr KitLength kKitLengths[] = {
    {kSoundMenuBeep, 0.08},
    {kSoundMenuWrong, 0.28},
    {kSoundExplosion, 1.8},
    {kSoundExplosionMedium, 1.25},
    {kSoundExplosionSmall, 0.85},
    {kSoundExplosionVerySmall, 0.56},
    {kSoundHit, 0.12},
    {kSoundEnemyThrust, 1.0},
    {kSoundShipThrust, 1.2},
    {kSoundShipPoints, 0.16},
    {kSoundShipCharge, 1.0},
    {kSoundShipChargeLoad, 1.9},
    {kSoundShipChargeFire, 0.6},
    {kSoundShipBullet, 0.13},
    {kSoundShipMissile, 0.35},
    {kSoundShipSidewinder, 0.3},
    {kSoundShipLaser, 0.2},
    {kSoundUpgradeSuccess, 0.2},
    {kSoundUpgradeFail, 0.3},
    {kSoundShipUpdate, 0.45},
    {kSoundShipRespawn, 0.85},
    {kSoundShipRespawnBig, 1.9},
    {kSoundNewHighScore, 0.95},
    {kSoundEnemyBullet, 0.18},
    {kSoundEnemyMissile, 0.4},
    {kSoundEnemySidewinder, 0.35},
    {kSoundLaserTurret, 4.0},
};
constexpr bool InSoundOrder()
{
    for (size_t i = 0; i < std::size(kKitLengths); ++i)
        if (kKitLengths[i].sound != int(i)) return false;
    return true;
}
static_assert(std::size(kKitLengths) == kSoundCount && InSoundOrder(), "one length per sound, in the sounds' order");

// The sounds the game plays looped: the thrusts and the charging weapon.
constexpr GameSound kLoopedSounds[] = {kSoundEnemyThrust, kSoundShipThrust, kSoundShipCharge};

// How long the kit makes a track of each group, in seconds.
struct TrackLength {
    double minSeconds, maxSeconds;
};
TrackLength LengthOf(MusicGroup group) { return group == kMenuMusic ? TrackLength{50, 90} : TrackLength{120, 180}; }

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The archive's entry, as the loaders get it.
std::vector<uint8_t> EntryBytes(const MediaArchive& archive, const char* name)
{
    std::unique_ptr<MemoryFile> entry(archive.OpenEntry(name));
    if (!entry || !entry->GetData()) return {};
    return std::vector<uint8_t>(entry->GetData(), entry->GetData() + entry->GetSize());
}

struct Wave {
    int channels = 0, rate = 0, bits = 0;
    std::vector<float> samples;  // full scale 1.0
    int rails = 0;  // samples at the 16-bit limits
};

// Decoded by the engine's WAVE reader.
Wave ReadWave(const std::vector<uint8_t>& image)
{
    Wave w;
    WaveFile file;
    if (image.empty() || FAILED(file.Open(nullptr, nullptr, WaveFile::kRead, image.data(), DWORD(image.size()))))
        return w;
    w.channels = file.GetFormat()->nChannels;
    w.rate = int(file.GetFormat()->nSamplesPerSec);
    w.bits = file.GetFormat()->wBitsPerSample;
    std::vector<uint8_t> pcm(file.GetDataSize());
    DWORD read = 0;
    if (FAILED(file.Read(pcm.data(), DWORD(pcm.size()), &read)) || read != pcm.size()) return w;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const auto s = int16_t(uint16_t(pcm[i] | pcm[i + 1] << 8));
        w.rails += s == 32767 || s == -32768;
        w.samples.push_back(float(s) / 32768.0f);
    }
    return w;
}

struct Track {
    int channels = 0;
    long rate = 0;
    int64_t frames = 0;  // as the stream reports
    std::vector<float> samples;  // interleaved
    int rails = 0;
};

// Decoded whole by the engine's Ogg Vorbis decoder.
Track DecodeTrack(const std::vector<uint8_t>& bytes)
{
    Track t;
    OggVorbisDecoder decoder;
    if (!decoder.Open(bytes.data(), uint32_t(bytes.size())) || !decoder.GetFormat(t.channels, t.rate)) return t;
    t.frames = decoder.GetPcmLength();
    std::vector<uint8_t> block(16384);
    long got;
    while ((got = decoder.Read(block.data(), int(block.size()))) > 0)
        for (long i = 0; i + 1 < got; i += 2) {
            const auto s = int16_t(uint16_t(block[size_t(i)] | block[size_t(i) + 1] << 8));
            t.rails += s == 32767 || s == -32768;
            t.samples.push_back(float(s) / 32768.0f);
        }
    return t;
}

double MaxStep(const std::vector<float>& s, int channels)
{
    double step = 0;
    for (size_t i = size_t(channels); i < s.size(); ++i)
        step = std::max(step, double(std::fabs(s[i] - s[i - size_t(channels)])));
    return step;
}

double Rms(const float* s, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(s[i]) * s[i];
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

double Db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

// The kit as the program finds it (MediaKitFixture.h), with the sound device
// rendering offline.
class SoundAudit : public MediaKitTest {
protected:
    void SetUp() override
    {
        audiotest::ChooseAudioOutput(AudioOpenMode::Loopback);
        MediaKitTest::SetUp();
    }
    void TearDown() override
    {
        MediaKitTest::TearDown();
        audiotest::ResetAudioOutput();
    }

    Wave Sound(int index) { return ReadWave(EntryBytes(*archive, kGameSoundFiles[index].file)); }
    // Sound `index` as the shell makes it, from the archive alone.
    std::unique_ptr<SoundEffect> Effect(int index)
    {
        return std::make_unique<SoundEffect>(kGameSoundFiles[index].file, nullptr, archive,
                                             kGameSoundFiles[index].voices);
    }

    // What the mixer makes of the sound started `count` times, `every`
    // seconds apart, through its own voices: `seconds` of stereo at the
    // mixing rate.
    std::vector<float> PlayAndRender(SoundEffect& sound, int count, double every, double seconds)
    {
        const int rate = AudioMixingRate();
        std::vector<float> out;
        auto render = [&](double s) {
            std::vector<float> part(size_t(std::lround(s * rate)) * 2);
            AudioLoopbackRender(part.data(), int(part.size() / 2));
            out.insert(out.end(), part.begin(), part.end());
        };
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(sound.Play(false, nullptr), S_OK) << "start " << i;
            render(every);
        }
        render(seconds - count * every);
        return out;
    }
};

}  // namespace

TEST_F(SoundAudit, EverySoundLoadsFromTheArchiveAndDecodesAtItsLength)
{
    for (const KitLength& length : kKitLengths) {
        const GameSoundFile& row = kGameSoundFiles[length.sound];
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(archive->HasEntry(row.file));
        const std::unique_ptr<SoundEffect> effect = Effect(length.sound);
        EXPECT_TRUE(effect->GetFilePath().IsLoaded());
        const Wave w = ReadWave(EntryBytes(*archive, row.file));
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, kSoundRate);
        EXPECT_EQ(w.samples.size(), size_t(std::lround(length.seconds * kSoundRate)));
        // The folder the archive falls back to holds the same file.
        EXPECT_EQ(ReadBytes(kMedia + "/" + row.file), EntryBytes(*archive, row.file));
    }
    EXPECT_EQ(Missing(), 0) << MissingText();
}

TEST_F(SoundAudit, NoSoundClipsAndLevelsStayEven)
{
    std::vector<double> loudness;
    for (int i = 0; i < kSoundCount; ++i) {
        SCOPED_TRACE(kGameSoundFiles[i].file);
        const Wave w = Sound(i);
        ASSERT_FALSE(w.samples.empty());
        EXPECT_EQ(w.rails, 0);
        EXPECT_LE(Db(PeakOf(w.samples.data(), w.samples.size())), -1.0);
        loudness.push_back(ShortTermLoudness(w.samples.data(), w.samples.size(), 1, w.rate));
        EXPECT_GE(loudness.back(), -27.0);
        EXPECT_LE(loudness.back(), -12.0);
    }
    // Interface beeps are soft beside the action.
    for (int beep : {kSoundMenuBeep, kSoundUpgradeSuccess})
        EXPECT_LE(loudness[size_t(beep)], loudness[kSoundExplosion] - 6.0) << kGameSoundFiles[beep].file;
}

TEST_F(SoundAudit, LoopsJoinWithoutAStepOrADip)
{
    for (GameSound looped : kLoopedSounds) {
        SCOPED_TRACE(kGameSoundFiles[looped].file);
        const Wave w = Sound(looped);
        ASSERT_GT(w.samples.size(), size_t(w.rate / 10));
        const double join = std::fabs(w.samples.front() - w.samples.back());
        EXPECT_LE(join, MaxStep(w.samples, 1));
        // The level runs on across the join: the same at both ends, and no
        // 5 ms stretch across the join quieter than the quietest inside.
        const size_t n = w.samples.size(), window = size_t(w.rate / 20), brief = size_t(w.rate / 200);
        EXPECT_NEAR(Db(Rms(w.samples.data(), window)), Db(Rms(w.samples.data() + n - window, window)), 1.5);
        std::vector<float> twice(w.samples);
        twice.insert(twice.end(), w.samples.begin(), w.samples.end());
        double inside = 1e9, across = 1e9;
        for (size_t at = 0; at <= n; ++at) {
            double& quietest = at + brief <= n ? inside : across;
            quietest = std::min(quietest, Rms(twice.data() + at, brief));
        }
        EXPECT_GE(Db(across), Db(inside));
    }
}

TEST_F(SoundAudit, EveryLaserVoiceAtOnceStaysBelowAnExplosion)
{
    const std::unique_ptr<SoundEffect> laser = Effect(kSoundShipLaser), explosion = Effect(kSoundExplosion),
                                       bullet = Effect(kSoundShipBullet);
    const int rate = AudioMixingRate();
    ASSERT_GT(rate, 0);
    auto loud = [&](const std::vector<float>& s) { return ShortTermLoudness(s.data(), s.size() / 2, 2, rate); };

    // The laser fires every 0.1 s; every voice the shell gives it sounds at
    // once at the worst.
    const int voices = kGameSoundFiles[kSoundShipLaser].voices;
    const std::vector<float> lasers = PlayAndRender(*laser, voices, 0.1, 0.1 * voices + 0.4);
    const std::vector<float> boom = PlayAndRender(*explosion, 1, 0.1, 2.0);
    const std::vector<float> shots = PlayAndRender(*bullet, 1, 0.1, 0.3);
    EXPECT_LT(PeakOf(lasers.data(), lasers.size()), 0.9);
    EXPECT_LE(loud(lasers), loud(boom) - 3.0);
    EXPECT_LE(loud(lasers), loud(shots) + 3.0);
    // Even all of them started together do not reach full scale.
    const std::vector<float> burst = PlayAndRender(*laser, voices, 0.0, 0.3);
    EXPECT_LT(PeakOf(burst.data(), burst.size()), 1.0);
}

TEST_F(SoundAudit, TracksStreamUnderTheirNamesAtEvenLevelsWithoutClipping)
{
    // The shell adds the music to the program's player.
    ASSERT_NE(g_MusicPlayer, nullptr);
    MusicPlayer& player = *g_MusicPlayer;
    std::vector<double> playLoudness;
    for (size_t i = 0; i < std::size(kGameMusicTracks); ++i) {
        const GameMusicTrack& row = kGameMusicTracks[i];
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(player.AddTrack(row.file, nullptr, archive, row.group));
        ASSERT_NE(player.GetTrack(int(i)), nullptr);
        EXPECT_STREQ(player.GetTrack(int(i))->GetFileName(), row.file);

        const Track t = DecodeTrack(EntryBytes(*archive, row.file));
        EXPECT_EQ(t.channels, 2);
        EXPECT_EQ(t.rate, 44100);
        EXPECT_EQ(int64_t(t.samples.size()), t.frames * 2);
        const double seconds = double(t.frames) / double(t.rate);
        EXPECT_GE(seconds, LengthOf(row.group).minSeconds);
        EXPECT_LE(seconds, LengthOf(row.group).maxSeconds);
        EXPECT_EQ(t.rails, 0);
        EXPECT_LE(Db(PeakOf(t.samples.data(), t.samples.size())), -0.5);
        const double loudness = MeanLoudness(t.samples.data(), t.samples.size() / 2, 2, int(t.rate));
        if (row.group == kPlayMusic) playLoudness.push_back(loudness);

        // The streaming path plays the same music: the level of its first
        // seconds matches the direct decode's.
        StreamingSound stream(row.file, nullptr, archive);
        ASSERT_NE(stream.GetBuffer(), nullptr);
        EXPECT_NEAR(stream.GetLength(), seconds, 0.01);
        ASSERT_EQ(stream.Play(0, DSBPLAY_LOOPING), S_OK);
        const int rate = AudioMixingRate();
        std::vector<float> heard(size_t(4 * rate) * 2);
        AudioLoopbackRender(heard.data(), 4 * rate);
        stream.Stop();
        const double direct = Rms(t.samples.data(), size_t(4 * t.rate) * 2);
        ASSERT_GT(direct, 0.01) << "the track starts with sound";
        EXPECT_NEAR(Db(Rms(heard.data(), heard.size())), Db(direct), 1.0);
    }
    EXPECT_EQ(Missing(), 0) << MissingText();
    ASSERT_EQ(playLoudness.size(), 4u);
    const auto [quiet, loud] = std::minmax_element(playLoudness.begin(), playLoudness.end());
    EXPECT_LE(*loud - *quiet, 2.0);
}

TEST_F(SoundAudit, MenuTrackEndsWhereItBegins)
{
    ASSERT_EQ(kGameMusicTracks[0].group, kMenuMusic);
    const Track t = DecodeTrack(EntryBytes(*archive, kGameMusicTracks[0].file));
    ASSERT_GT(t.samples.size(), 4u);
    for (int c = 0; c < 2; ++c) {
        const double join = std::fabs(t.samples[size_t(c)] - t.samples[t.samples.size() - 2 + size_t(c)]);
        EXPECT_LE(join, MaxStep(t.samples, 2)) << "channel " << c;
    }
}

// The generator run again on the same recipes writes the same bytes.
TEST(SoundKit, GeneratorRepeatsItsBytes)
{
    const std::string out = std::filesystem::temp_directory_path() / ("vt_audiogen_" + std::to_string(getpid()));
    std::filesystem::create_directories(out);
    // The recipes in the order the build passes them (sorted by name).
    std::vector<std::string> recipes;
    for (const auto& e : std::filesystem::directory_iterator(VANTREL_SOURCE_DIR "/media/sounds"))
        if (e.path().extension() == ".txt") recipes.push_back(e.path().string());
    std::sort(recipes.begin(), recipes.end());
    std::string sounds;
    for (const std::string& r : recipes) sounds += " '" + r + "'";
    const std::string tool = VANTREL_BINARY_DIR "/tools/audiogen/audiogen";
    const std::string menu = VANTREL_SOURCE_DIR "/media/music/music_out.txt";
    ASSERT_EQ(std::system((tool + " sounds '" + out + "'" + sounds + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((tool + " music '" + out + "' '" + menu + "' >/dev/null").c_str()), 0);
    for (const GameSoundFile& row : kGameSoundFiles)
        EXPECT_EQ(ReadBytes(out + "/" + row.file), ReadBytes(kMedia + "/" + row.file)) << row.file;
    EXPECT_EQ(ReadBytes(out + "/music_out.ogg"), ReadBytes(kMedia + "/music_out.ogg"));
    std::filesystem::remove_all(out);
}
