/*
 * Plays a video file as a form control: both constructors create the Movie through Play, Update
 * advances only the control's effects, and Render draws the current frame over the control's
 * rectangle, then pumps a looping movie's events. Write emits the block that the file constructor
 * reads, with the movie's file name under "$file".
 */
#include "ui/UIMovie.h"

#include "core/MemoryFile.h"
#include "render/Movie.h"
#include "render/Render2D.h"
#include "ui/UIFileText.h"

UIMovie::UIMovie(UIForm* owner, MemoryFile& file, const char*, MediaArchive*) : UIBaseControl(owner)
{
    type = kUIMovie;
    tabStop = 0;
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$file") Play(in.Quoted());
    });
}

UIMovie::UIMovie(UIForm* owner, float x, float y, const char* fileName) : UIBaseControl(owner)
{
    type = kUIMovie;
    name = "mvMovie01";
    position = {x, y};
    size = {200, 150};
    tabStop = 0;
    Play(fileName);
}

UIMovie::UIMovie(const UIMovie& other) : UIBaseControl(other)
{
    // Its own movie of the same file, playing on its own.
    if (other.movie) movie = std::make_unique<Movie>(other.movie->GetFilePath().GetFullPath(), 0, 1);
}

UIMovie::~UIMovie() = default;

// The old movie is released before the new one is made, so the two are never open at once.
void UIMovie::Play(const char* fileName)
{
    movie.reset();
    movie = std::make_unique<Movie>(fileName, 0, 1);
}

void UIMovie::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
}

void UIMovie::Render()
{
    if (!movie || !g_Render2D || !(visible || IsEffectPlaying())) return;
    g_Render2D->DrawMovie(movie.get(), GetDrawPosition(), size, GetDrawColor(), GetDrawAlpha());
    // The end of the stream rewinds it only while the control is drawn.
    if (movie->IsLooping()) movie->PumpEvents();
}

void UIMovie::Write(std::ostream& out) const
{
    out << "$movie {" << kUIEol;
    WriteCommonProperties(out);
    // Without a movie no "$file" key is written, so the block reads back with no movie.
    if (movie) UIQuoted(UIKey(out, "$file"), movie->GetFilePath().GetFileName()) << kUIEol;
    out << "}" << kUIEol;
}
