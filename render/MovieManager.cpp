/*
 * Keeps the registry of movies and passes the device-loss and device-reset calls to each movie in
 * turn.
 */
#include "render/MovieManager.h"

#include "core/FilePath.h"
#include "render/Movie.h"

MovieManager* g_MovieManager = nullptr;

MovieManager::~MovieManager() { movies.DeleteAll(); }

Movie* MovieManager::FindByFileName(const char* name) const
{
    const FilePath wanted(name);
    // Only the file-name parts are compared, so the directories of the two paths play no part.
    return movies.FindFirst([&wanted](const Movie& m) { return m.GetFilePath().IsNamed(wanted.GetFileName()); });
}

void MovieManager::OnLostDevice()
{
    for (Movie* m : movies.GetAll()) m->OnLostDevice();
}

void MovieManager::OnResetDevice()
{
    for (Movie* m : movies.GetAll()) m->OnResetDevice();
}
