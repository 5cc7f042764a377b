#include "render/MovieManager.h"

#include <algorithm>

#include "core/FilePath.h"
#include "render/Movie.h"

MovieManager* g_MovieManager = nullptr;

MovieManager::~MovieManager()
{
    deleting = true;
    for (Movie* m : movies) delete m;
    movies.clear();
}

void MovieManager::Add(Movie* movie) { movies.push_back(movie); }

void MovieManager::Remove(Movie* movie)
{
    auto it = std::find(movies.begin(), movies.end(), movie);
    if (it != movies.end()) movies.erase(it);
}

Movie* MovieManager::FindByFileName(const char* name) const
{
    const FilePath wanted(name);
    for (Movie* m : movies)
        if (m->GetFilePath().IsNamed(wanted.GetFileName())) return m;
    return nullptr;
}

void MovieManager::OnLostDevice()
{
    for (Movie* m : movies) m->OnLostDevice();
}

void MovieManager::OnResetDevice()
{
    for (Movie* m : movies) m->OnResetDevice();
}
