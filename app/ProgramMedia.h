// ProgramMedia: where the program finds its media on Linux, its "program
// folder": next to its executable, not in the current folder, so it starts
// from anywhere. Player data and settings stay in the XDG folders.
#pragma once

#include <string>

// The media folder for an executable in programFolder: that folder itself
// when it holds the media (the build's run folder: "VTMedia.kzf" or the
// "Testing" media folder), else the installed data folder beside it
// (<prefix>/share/vantrel for <prefix>/bin); programFolder when neither does.
std::string ProgramMediaFolder(const std::string& programFolder);
