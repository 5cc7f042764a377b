/*
 * Keeps a list of music tracks, each a path, an optional archive, a group number and a stream
 * opened on demand, and plays one of them at a time through a StreamingSound. Tracks are added
 * singly, from a folder by wildcard, or from an archive by extension; Next, Previous and
 * SetGroupAndNext move within the current group, in list order or at random. Update must be called
 * each frame: it opens the group's other streams one per call, moves on when a buffer stops or a
 * track could not be opened, and runs a fade that ends in a stop or a new track. The raw pointer
 * stream, when set, points into a track's stream or into removedStream, which keeps a removed
 * track's stream alive until the next track starts.
 */
#include "audio/MusicPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "audio/SoundDevice.h"
#include "audio/StreamingSound.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/PathResolver.h"
#include "core/Random.h"
#include "core/FileNames.h"

namespace {

// Recursive wildcard match, characters compared through FoldCase: '?' takes any one character, and
// '*' first tries matching nothing, then swallows one character and tries again, so "*.ogg"
// matches "a.ogg" after the star has taken "a".
bool WildcardMatch(const char* pattern, const char* name)
{
    if (*pattern == 0) return *name == 0;
    if (*pattern == '*') return WildcardMatch(pattern + 1, name) || (*name && WildcardMatch(pattern, name + 1));
    if (*name == 0) return false;
    if (*pattern != '?' && FoldCase(*pattern) != FoldCase(*name)) return false;
    return WildcardMatch(pattern + 1, name + 1);
}

bool EndsWithNoCase(const char* name, const char* extension)
{
    // The name must be strictly longer than the extension: "a.ogg" (5) against ".ogg" (4) compares
    // the last 4 characters, while a name that is only ".ogg" never matches.
    size_t n = std::strlen(name), e = std::strlen(extension);
    return n > e && EqualsNoCaseN(name + n - e, extension, e);
}

}  // namespace

MusicPlayer::MusicPlayer() = default;
MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::Append(const char* path, MediaArchive* archive, int group)
{
    tracks.push_back({FilePath(path, archive), group, nullptr});
    // A group that PrepareOneOfGroup had marked as done gets a new track with no stream, so the
    // mark is cleared and the group is scanned again.
    if (group == preparedGroup) preparedGroup = -1;
}

bool MusicPlayer::AddTrack(const char* fileName, const char* folder, MediaArchive* archive, int group)
{
    if (!fileName) return false;
    // The lookup order is the archive, then the name as given, then the name inside the folder;
    // the first hit is what gets recorded.
    if (archive && archive->HasEntry(fileName)) {
        Append(fileName, archive, group);
        return true;
    }
    // Record the path that was found, so the track opens later from where
    // it is (the bare name in the current folder, or inside the folder).
    if (FileExists(fileName)) {
        Append(fileName, nullptr, group);
        return true;
    }
    if (folder && *folder && MediaFileExists(fileName, folder, nullptr, nullptr)) {
        char path[520];
        // A joined path longer than the buffer is cut short by snprintf.
        std::snprintf(path, sizeof path, "%s\\%s", folder, fileName);
        Append(path, nullptr, group);
        return true;
    }
    // Reached only when no place held the file; the track is not added.
    if (g_MissingFileLog) g_MissingFileLog->Add(kMissingMusic, fileName);
    return false;
}

bool MusicPlayer::AddFolder(const char* folder, const char* pattern, int group)
{
    if (!folder || !pattern) return false;
    size_t n = std::strlen(folder);
    bool hasSeparator = n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/');
    // The pattern may carry folder parts of its own, so the joined path is split again into the
    // folder to list and the bare file pattern.
    std::string patternPath = std::string(folder) + (hasSeparator ? "" : "/") + pattern;
    char directory[kPathBufferSize] = {};
    char filePattern[kPathBufferSize] = {};
    GetDirectoryPart(directory, patternPath.c_str());
    GetFileNamePart(filePattern, patternPath.c_str());
    std::error_code ec;
    std::filesystem::directory_iterator it(ResolvePathForReading(directory), ec);
    if (ec) return false;
    std::vector<std::string> found;
    for (const auto& entry : it) {
        if (entry.is_directory(ec)) continue;
        std::string name = entry.path().filename().string();
        if (WildcardMatch(filePattern, name.c_str())) found.push_back(name);
    }
    // Matches are sorted by name so that the track order does not depend on the order the
    // directory listing returns.
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) Append((std::string(directory) + "\\" + name).c_str(), nullptr, group);
    // False both when the folder cannot be listed and when nothing matched.
    return !found.empty();
}

bool MusicPlayer::AddArchiveTracks(MediaArchive* archive, const char* extension, int group)
{
    if (!archive || !extension) return false;
    bool added = false;
    for (int i = 0; i < archive->GetEntryCount(); ++i) {
        const char* name = archive->GetHeader(i).name;
        if (EndsWithNoCase(name, extension)) {
            Append(name, archive, group);
            added = true;
        }
    }
    return added;
}

void MusicPlayer::RemoveTrack(int index)
{
    if (index < 0 || size_t(index) >= tracks.size()) return;
    // The stream playing goes on until the next track starts.
    Track& track = tracks[size_t(index)];
    // Moving the playing stream into removedStream keeps the raw pointer stream valid while the
    // track's entry is erased.
    if (track.stream.get() == stream) removedStream = std::move(track.stream);
    tracks.erase(tracks.begin() + index);
}

void MusicPlayer::ClearTracks()
{
    for (Track& track : tracks)
        if (track.stream.get() == stream) removedStream = std::move(track.stream);
    tracks.clear();
    preparedGroup = -1;
}

const FilePath* MusicPlayer::GetTrack(int index) const
{
    return index >= 0 && size_t(index) < tracks.size() ? &tracks[size_t(index)].file : nullptr;
}

int MusicPlayer::GetTrackGroup(int index) const
{
    return index >= 0 && size_t(index) < tracks.size() ? tracks[size_t(index)].group : 0;
}

// Callers pass a valid index. A stream refused while a device exists is logged once per track;
// without a device every stream is refused, so nothing is logged.
std::unique_ptr<StreamingSound> MusicPlayer::MakeStream(int index, bool filled)
{
    Track& track = tracks[size_t(index)];
    char name[kPathBufferSize] = {};
    char directory[kPathBufferSize] = {};
    GetFileNamePart(name, track.file.GetFullPath());
    GetDirectoryPart(directory, track.file.GetFullPath());
    auto stream =
        std::make_unique<StreamingSound>(name, directory[0] ? directory : nullptr, track.file.GetArchive(),
                                         filled ? StreamingSound::Start::Filled : StreamingSound::Start::Prepared);
    if (stream->IsRefused() && g_AudioDevice && !track.logged) {
        track.logged = true;
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingMusic, name);
    }
    return stream;
}

void MusicPlayer::PrepareOneOfGroup(int group)
{
    // The group is marked done only once a scan finds no track left without a stream; until then
    // each call opens exactly one.
    if (group == preparedGroup) return;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].group == group && !tracks[i].stream) {
            tracks[i].stream = MakeStream(int(i), false);
            return;
        }
    preparedGroup = group;
}

void MusicPlayer::OpenAndPlay(int index)
{
    if (stream) stream->Stop();
    // kept is a reference into the track, so assigning a new stream to it deletes the old one;
    // stream is cleared first so it never points at the freed object.
    std::unique_ptr<StreamingSound>& kept = tracks[size_t(index)].stream;
    // A track that could not be opened is tried again where a device could
    // play it; without one, every stream is as silent as the first.
    if (kept && (kept->GetBuffer() || !g_AudioDevice)) {
        kept->Restart();
    } else {
        if (kept.get() == stream) stream = nullptr;
        kept = MakeStream(index, true);
    }
    stream = kept.get();
    // The new stream now plays, so a removed track's stream no longer has to be kept.
    removedStream.reset();
    stream->SetVolume(volume);
    stream->Play(0, DSBPLAY_LOOPING);
    state = kPlaying;
    // The count of passed-over tracks starts again only when a track really plays.
    if (stream->GetBuffer()) skippedUnplayable = 0;
}

int MusicPlayer::TracksInGroup(int group) const
{
    return int(std::count_if(tracks.begin(), tracks.end(), [group](const Track& t) { return t.group == group; }));
}

HRESULT MusicPlayer::PlayIndex(int index)
{
    if (tracks.empty()) return E_FAIL;
    // The unsigned cast clamps both ends: with 3 tracks, 7 becomes 2, and -1, as Previous gives
    // when it finds nothing, becomes a huge value and so also 2, the last track.
    currentIndex = int(std::min<unsigned>(unsigned(index), unsigned(tracks.size() - 1)));
    OpenAndPlay(currentIndex);
    return S_OK;
}

int MusicPlayer::PickRandomInGroup(int current, int group) const
{
    // Candidates are the tracks of the group other than current. For groups [0,1,0,0], current 0
    // and group 0, the candidates are 2 and 3, count is 2, and a pick of 1 walks past 2 and
    // returns 3.
    if (tracks.size() < 2) return current;
    const auto candidate = [&](size_t i) { return int(i) != current && tracks[i].group == group; };
    int count = 0;
    for (size_t i = 0; i < tracks.size(); ++i) count += candidate(i);
    if (count == 0) return current;
    int pick = count == 1 ? 0 : AudioRandom().Int(0, count - 1);
    for (size_t i = 0; i < tracks.size(); ++i)
        if (candidate(i) && pick-- == 0) return int(i);
    return current;
}

void MusicPlayer::BeginFade(int target, float fade)
{
    // Only records the fade; Update lowers the volume and, at the end, plays pending or stops when
    // pending is -1.
    fading = true;
    fadeDuration = fadeRemaining = fade;
    pending = target;
}

HRESULT MusicPlayer::Next(float fade)
{
    if (tracks.empty()) return E_FAIL;
    int count = int(tracks.size());
    int candidate = currentIndex;
    if (shuffle) {
        candidate = PickRandomInGroup(currentIndex, currentGroup);
    } else {
        bool found = false;
        // The first later track of the group, then with wrap the first earlier one; with none,
        // candidate stays currentIndex and the same track starts again. For groups [0,1,0] at
        // index 2, the forward search finds nothing and the wrap finds 0.
        for (int i = currentIndex + 1; i < count && !found; ++i)
            if (tracks[size_t(i)].group == currentGroup) candidate = i, found = true;
        for (int i = 0; wrap && !found && i < currentIndex && i < count; ++i)
            if (tracks[size_t(i)].group == currentGroup) candidate = i, found = true;
    }
    if (fade > 0.0f) {
        BeginFade(candidate, fade);
        return S_OK;
    }
    return PlayIndex(candidate);
}

HRESULT MusicPlayer::Previous(float fade)
{
    if (tracks.empty()) return E_FAIL;
    int count = int(tracks.size());
    int candidate = -1;
    if (shuffle) {
        candidate = PickRandomInGroup(currentIndex, currentGroup);
    } else {
        // Searches backwards from the track before the current one, then with wrap from the end
        // down to just above it.
        for (int i = std::min(currentIndex - 1, count - 1); i >= 0 && candidate < 0; --i)
            if (tracks[size_t(i)].group == currentGroup) candidate = i;
        for (int i = count - 1; wrap && candidate < 0 && i > currentIndex; --i)
            if (tracks[size_t(i)].group == currentGroup) candidate = i;
    }
    if (fade > 0.0f) {
        BeginFade(candidate, fade);
        return S_OK;
    }
    return PlayIndex(candidate);
}

void MusicPlayer::SetGroupAndNext(int group, float fade)
{
    currentGroup = group;
    // With the index at -1, Next's forward search starts at 0 and finds the group's first track,
    // and a shuffled pick may choose any of the group's tracks.
    currentIndex = -1;
    Next(fade);
}

void MusicPlayer::FadeToIndex(int index, float fade) { BeginFade(index, fade); }

void MusicPlayer::StopWithFade(float fade)
{
    if (fade > 0.0f)
        BeginFade(-1, fade);
    else
        Stop();
}

void MusicPlayer::Stop()
{
    if (!stream) return;
    stream->Stop();
    state = kStopped;
}

void MusicPlayer::Pause(bool pause)
{
    if (!stream) return;
    // Pausing acts only on a playing track and resuming only on a paused one, so a focus change
    // never starts a stopped track.
    if (pause && state == kPlaying) {
        state = kPaused;
        stream->Stop();
    } else if (!pause && state == kPaused) {
        state = kPlaying;
        if (AudioBuffer* buffer = stream->GetBuffer()) buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
}

void MusicPlayer::SetVolume(float volume_)
{
    // The clamped level is also the fade's target, which Update puts back when a fade ends.
    volume = std::clamp(volume_, 0.0f, 1.0f);
    if (stream) stream->SetVolume(volume);
}

void MusicPlayer::Update(float dt)
{
    // The other tracks of the group playing are made ready, one a pass: each
    // takes a file read and a decoder set up.
    if (stream && size_t(currentIndex) < tracks.size()) PrepareOneOfGroup(tracks[size_t(currentIndex)].group);
    // A buffer that reports it is no longer playing means the track is over, so the player moves
    // on within the group.
    if (state == kPlaying && stream) {
        DWORD status = 0;
        AudioBuffer* buffer = stream->GetBuffer();
        if (buffer && SUCCEEDED(buffer->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING)) {
            stream->SetVolume(volume);
            Next(0.0f);
        } else if (!buffer && g_AudioDevice && skippedUnplayable < TracksInGroup(currentGroup)) {
            // A track that could not be opened on a working device is passed
            // over, once round the group at most: a group of nothing but
            // such tracks stays silent instead of opening one every frame.
            // Without a device every track is silent, and the player stays
            // on its own.
            ++skippedUnplayable;
            Next(0.0f);
        }
    }
    if (fading) {
        fadeRemaining -= dt;
        if (fadeDuration != 0.0f && stream)
            stream->SetVolume(std::clamp(fadeRemaining / fadeDuration * volume, 0.0f, 1.0f));
        if (fadeRemaining <= 0.0f) {
            fadeRemaining = 0.0f;
            fading = false;
            // The full level is put back before the stop or the next track, so the following play
            // is not left at the faded volume.
            SetVolume(volume);
            if (pending == -1)
                Stop();
            else
                PlayIndex(pending);
        }
    }
}
