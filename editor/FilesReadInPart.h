// FilesReadInPart: the files beside the scene that the editor writes back (a
// particle system's own, an object's effect) when they were read only in
// part: which of them a save of objects writes, what the status line says
// of them once they are opened, and the question before a save replaces one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/UnsavedWorkQuestion.h"

class RenderObject;

// A file read only in part: its path, as a save writes it, and its name, as
// messages name it.
struct FileReadInPart {
    std::string path;
    std::string name;
};

// The object's own file, when the object holds less than it (a particle
// system read only in part); an empty path otherwise.
FileReadInPart OwnFileReadInPart(const RenderObject& object);
// The files read only in part that saving the objects writes: each object's
// own, a mesh's modified descendants' and, with effects, the file of each
// object's effect; each file once, in the objects' order.
std::vector<FileReadInPart> FilesReadInPartOf(const std::vector<RenderObject*>& objects, bool effects);

// What the status line says of files opened that were read only in part:
// one as ReadInPartNotice says it, several as "a, b and c were read only in
// part: a save replaces them with what was read", with as many names as fit
// in about room characters.
std::string FilesReadInPartNotice(const std::vector<std::string>& names, size_t room);

// Whether a write to path may replace file, read only in part: true when
// path is another file, or the question about it (MayReplaceFileReadInPart)
// has Yes for an answer.
bool MayWriteOverFileReadInPart(const std::string& path, const FileReadInPart& file, const AskQuestion& ask);
// What the status line says when a save was not made for the file's sake:
// "<what> not saved: <file> was read only in part and stays as it was".
std::string KeptFileNotice(const char* what, const FileReadInPart& file);
