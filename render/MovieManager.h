// MovieManager: registry of the playing movies, an engine singleton; it
// releases and recreates their dynamic textures around a device reset.
#pragma once

#include <vector>

class Movie;

class MovieManager {
public:
    MovieManager() = default;
    // Deletes every registered movie; they do not unregister meanwhile.
    ~MovieManager();
    MovieManager(const MovieManager&) = delete;
    MovieManager& operator=(const MovieManager&) = delete;

    void Add(Movie* movie);
    void Remove(Movie* movie);
    // The first movie whose file-name part equals that of name, any case.
    Movie* FindByFileName(const char* name) const;
    int GetCount() const { return int(movies.size()); }
    bool IsDeleting() const { return deleting; }

    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice();
    void OnResetDevice();

private:
    std::vector<Movie*> movies;
    bool deleting = false;
};

extern MovieManager* g_MovieManager;
