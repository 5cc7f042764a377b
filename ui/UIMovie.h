// UIMovie: the control that plays a looping video on a form (type code 12).
// It owns its Movie and draws the current frame over its rectangle with the
// control's draw position, colour and alpha; it takes no input. A "$movie"
// block of a form file creates none: only code makes movie controls.
#pragma once

#include <memory>
#include <ostream>

#include "ui/UIBaseControl.h"

class MediaArchive;
class MemoryFile;
class Movie;

class UIMovie final : public UIBaseControl {
public:
    // Reads a "$movie" block after its keyword: common keys and "$file".
    UIMovie(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // A 200 x 150 control named "mvMovie01" at (x, y), playing the file.
    UIMovie(UIForm* form, float x, float y, const char* fileName);
    // The copy plays its own movie of the same file.
    UIMovie(const UIMovie& other);
    ~UIMovie();
    UIMovie& operator=(const UIMovie&) = delete;

    // Replaces the movie with a new looping one of the file.
    void Play(const char* fileName);
    Movie* GetMovie() const { return movie.get(); }

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void Write(std::ostream& out) const;

private:
    std::unique_ptr<Movie> movie;
};

// The movie kind's entries in the kind table: a movie control is written and
// deleted as itself (the form reader never creates one).
