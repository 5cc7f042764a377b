#include "audio/MusicPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "audio/StreamingSound.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/PathResolver.h"
#include "core/Random.h"
#include "core/FileNames.h"

namespace {

bool WildcardMatch(const char* pattern, const char* name)
{
    if (*pattern == 0)
        return *name == 0;
    if (*pattern == '*')
        return WildcardMatch(pattern + 1, name) || (*name && WildcardMatch(pattern, name + 1));
    if (*name == 0)
        return false;
    if (*pattern != '?' && FoldCase(*pattern) != FoldCase(*name))
        return false;
    return WildcardMatch(pattern + 1, name + 1);
}

bool EndsWithNoCase(const char* name, const char* extension)
{
    size_t n = std::strlen(name), e = std::strlen(extension);
    return n > e && EqualsNoCaseN(name + n - e, extension, e);
}

}  // namespace

MusicPlayer::~MusicPlayer()
{
    delete m_stream;
}

void MusicPlayer::Append(const char* path, MediaArchive* archive, int group)
{
    m_tracks.emplace_back(path, archive);
    m_trackGroups.push_back(group);
}

bool MusicPlayer::AddTrack(const char* fileName, const char* folder, MediaArchive* archive, int group)
{
    if (!fileName)
        return false;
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
        std::snprintf(path, sizeof path, "%s\\%s", folder, fileName);
        Append(path, nullptr, group);
        return true;
    }
    if (g_MissingFileLog)
        g_MissingFileLog->Add(kMissingMusic, fileName);
    return false;
}

bool MusicPlayer::AddFolder(const char* folder, const char* pattern, int group)
{
    if (!folder || !pattern)
        return false;
    size_t n = std::strlen(folder);
    bool hasSeparator = n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/');
    std::string patternPath = std::string(folder) + (hasSeparator ? "" : "/") + pattern;
    char directory[kPathBufferSize] = {};
    char filePattern[kPathBufferSize] = {};
    GetDirectoryPart(directory, patternPath.c_str());
    GetFileNamePart(filePattern, patternPath.c_str());
    std::error_code ec;
    std::filesystem::directory_iterator it(ResolvePathForReading(directory), ec);
    if (ec)
        return false;
    std::vector<std::string> found;
    for (const auto& entry : it) {
        if (entry.is_directory(ec))
            continue;
        std::string name = entry.path().filename().string();
        if (WildcardMatch(filePattern, name.c_str()))
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    for (const std::string& name : found)
        Append((std::string(directory) + "\\" + name).c_str(), nullptr, group);
    return !found.empty();
}

bool MusicPlayer::AddArchiveTracks(MediaArchive* archive, const char* extension, int group)
{
    if (!archive || !extension)
        return false;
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
    if (index < 0 || size_t(index) >= m_tracks.size())
        return;
    m_tracks.erase(m_tracks.begin() + index);
    m_trackGroups.erase(m_trackGroups.begin() + index);
}

void MusicPlayer::ClearTracks()
{
    m_tracks.clear();
    m_trackGroups.clear();
}

const FilePath* MusicPlayer::GetTrack(int index) const
{
    return index >= 0 && size_t(index) < m_tracks.size() ? &m_tracks[size_t(index)] : nullptr;
}

int MusicPlayer::GetTrackGroup(int index) const
{
    return index >= 0 && size_t(index) < m_trackGroups.size() ? m_trackGroups[size_t(index)] : 0;
}

void MusicPlayer::OpenAndPlay(const FilePath& track)
{
    delete m_stream;
    m_stream = nullptr;
    char name[kPathBufferSize] = {};
    char directory[kPathBufferSize] = {};
    GetFileNamePart(name, track.GetFullPath());
    GetDirectoryPart(directory, track.GetFullPath());
    m_stream = new StreamingSound(name, directory[0] ? directory : nullptr, track.GetArchive());
    m_stream->SetVolume(m_volume);
    m_stream->Play(0, DSBPLAY_LOOPING);
    m_state = kPlaying;
}

HRESULT MusicPlayer::PlayIndex(int index)
{
    if (m_tracks.empty())
        return E_FAIL;
    m_index = int(std::min<unsigned>(unsigned(index), unsigned(m_tracks.size() - 1)));
    OpenAndPlay(m_tracks[size_t(m_index)]);
    return S_OK;
}

int MusicPlayer::PickRandomInGroup(int current, int group) const
{
    if (m_tracks.size() < 2)
        return current;
    std::vector<int> candidates;
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (int(i) != current && m_trackGroups[i] == group)
            candidates.push_back(int(i));
    if (candidates.empty())
        return current;
    if (candidates.size() == 1)
        return candidates[0];
    return candidates[size_t(RandomInt(0, int(candidates.size()) - 1))];
}

void MusicPlayer::BeginFade(int target, float fade)
{
    m_fading = true;
    m_fadeDuration = m_fadeRemaining = fade;
    m_pending = target;
}

HRESULT MusicPlayer::Next(float fade)
{
    if (m_tracks.empty())
        return E_FAIL;
    int count = int(m_tracks.size());
    int candidate = m_index;
    if (m_shuffle) {
        candidate = PickRandomInGroup(m_index, m_group);
    } else {
        bool found = false;
        for (int i = m_index + 1; i < count && !found; ++i)
            if (m_trackGroups[size_t(i)] == m_group)
                candidate = i, found = true;
        for (int i = 0; m_wrap && !found && i < m_index && i < count; ++i)
            if (m_trackGroups[size_t(i)] == m_group)
                candidate = i, found = true;
    }
    if (fade > 0.0f) {
        BeginFade(candidate, fade);
        return S_OK;
    }
    return PlayIndex(candidate);
}

HRESULT MusicPlayer::Previous(float fade)
{
    if (m_tracks.empty())
        return E_FAIL;
    int count = int(m_tracks.size());
    int candidate = -1;
    if (m_shuffle) {
        candidate = PickRandomInGroup(m_index, m_group);
    } else {
        for (int i = std::min(m_index - 1, count - 1); i >= 0 && candidate < 0; --i)
            if (m_trackGroups[size_t(i)] == m_group)
                candidate = i;
        for (int i = count - 1; m_wrap && candidate < 0 && i > m_index; --i)
            if (m_trackGroups[size_t(i)] == m_group)
                candidate = i;
    }
    if (fade > 0.0f) {
        BeginFade(candidate, fade);
        return S_OK;
    }
    return PlayIndex(candidate);
}

void MusicPlayer::SetGroupAndNext(int group, float fade)
{
    m_group = group;
    m_index = -1;
    Next(fade);
}

void MusicPlayer::FadeToIndex(int index, float fade)
{
    BeginFade(index, fade);
}

void MusicPlayer::StopWithFade(float fade)
{
    if (fade > 0.0f)
        BeginFade(-1, fade);
    else
        Stop();
}

void MusicPlayer::Stop()
{
    if (!m_stream)
        return;
    m_stream->Stop();
    m_state = kStopped;
}

void MusicPlayer::Pause(bool pause)
{
    if (!m_stream)
        return;
    if (pause && m_state == kPlaying) {
        m_state = kPaused;
        m_stream->Stop();
    } else if (!pause && m_state == kPaused) {
        m_state = kPlaying;
        if (AudioBuffer* buffer = m_stream->GetBuffer())
            buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
}

void MusicPlayer::SetVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_stream)
        m_stream->SetVolume(m_volume);
}

void MusicPlayer::Update(float dt)
{
    if (m_state == kPlaying && m_stream) {
        // A track that could not be opened counts as ended, so the player
        // moves on instead of staying silent for good.
        DWORD status = 0;
        AudioBuffer* buffer = m_stream->GetBuffer();
        if (!buffer || (SUCCEEDED(buffer->GetStatus(&status)) && !(status & DSBSTATUS_PLAYING))) {
            m_stream->SetVolume(m_volume);
            Next(0.0f);
        }
    }
    if (m_fading) {
        m_fadeRemaining -= dt;
        if (m_fadeDuration != 0.0f && m_stream)
            m_stream->SetVolume(std::clamp(m_fadeRemaining / m_fadeDuration * m_volume, 0.0f, 1.0f));
        if (m_fadeRemaining <= 0.0f) {
            m_fadeRemaining = 0.0f;
            m_fading = false;
            SetVolume(m_volume);
            if (m_pending == -1)
                Stop();
            else
                PlayIndex(m_pending);
        }
    }
}
