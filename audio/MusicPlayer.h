// MusicPlayer: the game's playlist of Ogg Vorbis tracks in numbered groups.
// It plays one track at a time through a StreamingSound, moves on to the next
// track of the current group when one ends (in list order or shuffled), fades
// out before a change when asked, and pauses with the window. A track that
// cannot play on a working sound device is passed over; without a device the
// player stays on its track. Each track's stream is kept once made (on the
// passes after the first play in the track's group, for the whole group) and
// restarted when the track plays again: changing tracks reads and sets up
// nothing anew.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/FilePath.h"
#include "platform/WinTypes.h"

class MediaArchive;
class StreamingSound;

class MusicPlayer {
public:
    enum State : int32_t { kStopped = 0, kPaused = 1, kPlaying = 2 };

    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool AddTrack(const char* fileName, const char* folder, MediaArchive* archive, int group);
    // pattern: '*' and '?' wildcards, any letter case.
    bool AddFolder(const char* folder, const char* pattern, int group);
    bool AddArchiveTracks(MediaArchive* archive, const char* extension, int group);
    void RemoveTrack(int index);
    void ClearTracks();
    const FilePath* GetTrack(int index) const;
    int GetTrackGroup(int index) const;
    int GetTrackCount() const { return int(tracks.size()); }
    int GetCurrentIndex() const { return currentIndex; }

    void SetGroup(int group) { currentGroup = group; }
    int GetGroup() const { return currentGroup; }
    void SetShuffle(bool shuffle_) { shuffle = shuffle_; }
    void SetWrap(bool wrap_) { wrap = wrap_; }
    void SetGroupAndNext(int group, float fade);
    HRESULT Next(float fade);
    HRESULT Previous(float fade);
    HRESULT PlayIndex(int index);
    void FadeToIndex(int index, float fade);
    void Stop();
    void StopWithFade(float fade);
    void Pause(bool pause);
    void SetVolume(float volume_);
    float GetVolume() const { return volume; }
    void Update(float dt);

    int GetState() const { return state; }
    bool IsFading() const { return fading; }
    StreamingSound* GetStream() const { return stream; }

private:
    void OpenAndPlay(int index);
    // A new stream of the track: filled (ready to play) or prepared.
    // The track's stream; a track a working device cannot play from its
    // file (gone, cut short, no Ogg Vorbis) is logged as missing, once.
    std::unique_ptr<StreamingSound> MakeStream(int index, bool filled);
    // Makes the first stream not yet made of the group's tracks, prepared.
    void PrepareOneOfGroup(int group);
    int TracksInGroup(int group) const;
    int PickRandomInGroup(int current, int group) const;
    void BeginFade(int target, float fade);
    void Append(const char* path, MediaArchive* archive, int group);

    int32_t state = kStopped;
    bool shuffle = false;
    bool wrap = true;
    float volume = 1.0f;
    int32_t currentGroup = 0;
    // A track of the list: its file, its group and, once made, its stream.
    struct Track {
        FilePath file;
        int32_t group = 0;
        std::unique_ptr<StreamingSound> stream;
        bool logged = false;  // its file is in the missing-file log
    };
    std::vector<Track> tracks;
    // The group whose streams are all made, which PrepareOneOfGroup skips
    // (-1: none).
    int32_t preparedGroup = -1;
    int32_t currentIndex = 0;
    bool fading = false;
    float fadeDuration = 0.0f;
    float fadeRemaining = 0.0f;
    int32_t pending = -1;
    StreamingSound* stream = nullptr;  // the track's that plays or played last
    std::unique_ptr<StreamingSound> removedStream;  // stream's, when its track was removed
    int skippedUnplayable = 0;  // tracks passed over in a row for want of a buffer
};

inline MusicPlayer* g_MusicPlayer = nullptr;
