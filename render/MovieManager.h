// MovieManager: registry of the playing movies, an engine singleton; it
// releases and recreates their dynamic textures around a device reset.
#pragma once

#include <vector>

#include "core/Registry.h"

class Movie;

class MovieManager {
public:
    MovieManager() = default;
    // Deletes every registered movie; they do not unregister meanwhile.
    ~MovieManager();
    MovieManager(const MovieManager&) = delete;
    MovieManager& operator=(const MovieManager&) = delete;

    void Add(Movie* movie) { movies.Add(movie); }
    void Remove(Movie* movie) { movies.Remove(movie); }
    // The first movie whose file-name part equals that of name, any case.
    Movie* FindByFileName(const char* name) const;
    int GetCount() const { return movies.GetCount(); }
    bool IsDeleting() const { return movies.IsClearing(); }

    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice();
    void OnResetDevice();

private:
    Registry<Movie> movies;
};

extern MovieManager* g_MovieManager;
