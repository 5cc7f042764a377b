// MusicPlayer: the game's playlist of Ogg Vorbis tracks in numbered groups.
// It plays one track at a time through a StreamingSound, moves on to the next
// track of the current group when one ends (in list order or shuffled), fades
// out before a change when asked, and pauses with the window.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FilePath.h"
#include "platform/WinTypes.h"

class MediaArchive;
class StreamingSound;

class MusicPlayer {
public:
    enum State : int32_t { kStopped = 0, kPaused = 1, kPlaying = 2 };

    MusicPlayer() = default;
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
    int GetTrackCount() const { return int(m_tracks.size()); }
    int GetCurrentIndex() const { return m_index; }

    void SetGroup(int group) { m_group = group; }
    int GetGroup() const { return m_group; }
    void SetShuffle(bool shuffle) { m_shuffle = shuffle; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    void SetGroupAndNext(int group, float fade);
    HRESULT Next(float fade);
    HRESULT Previous(float fade);
    HRESULT PlayIndex(int index);
    void FadeToIndex(int index, float fade);
    void Stop();
    void StopWithFade(float fade);
    void Pause(bool pause);
    void SetVolume(float volume);
    float GetVolume() const { return m_volume; }
    void Update(float dt);

    int GetState() const { return m_state; }
    bool IsFading() const { return m_fading; }
    StreamingSound* GetStream() const { return m_stream; }

private:
    void OpenAndPlay(const FilePath& track);
    int PickRandomInGroup(int current, int group) const;
    void BeginFade(int target, float fade);
    void Append(const char* path, MediaArchive* archive, int group);

    int32_t m_state = kStopped;
    bool m_shuffle = false;
    bool m_wrap = true;
    float m_volume = 1.0f;
    int32_t m_group = 0;
    std::vector<FilePath> m_tracks;
    std::vector<int32_t> m_trackGroups;
    int32_t m_index = 0;
    bool m_fading = false;
    float m_fadeDuration = 0.0f;
    float m_fadeRemaining = 0.0f;
    int32_t m_pending = -1;
    StreamingSound* m_stream = nullptr;
};

inline MusicPlayer* g_MusicPlayer = nullptr;
