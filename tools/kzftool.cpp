// kzftool: packs a folder into a ".kzf" media archive, lists an archive and
// extracts one entry. The build packs the project's media with it.
//
//   kzftool pack [--by-file-name] <folder> <archive.kzf>
//   kzftool list <archive.kzf>
//   kzftool extract <archive.kzf> <entry name> <output file>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/MediaArchive.h"
#include "core/MemoryFile.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: kzftool pack [--by-file-name] <folder> <archive.kzf>\n"
                 "       kzftool list <archive.kzf>\n"
                 "       kzftool extract <archive.kzf> <entry name> <output file>\n");
    return 2;
}

// --by-file-name names entries by file name alone, as loaders ask
// "VTMedia.kzf"; without it they keep their paths below the folder.
int Pack(const char* folder, const char* archive, bool byFileName)
{
    std::string error;
    if (!PackFolder(folder, archive, &error, byFileName)) {
        std::fprintf(stderr, "kzftool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(const char* path)
{
    MediaArchive archive(new MemoryFile(path));
    if (archive.GetEntryCount() == 0) {
        MemoryFile probe(path);
        if (!probe.GetData()) {
            std::fprintf(stderr, "kzftool: cannot read %s\n", path);
            return 1;
        }
    }
    for (int i = 0; i < archive.GetEntryCount(); ++i) {
        const MediaArchiveHeader& h = archive.GetHeader(i);
        std::printf("%10u %10u  %s\n", h.uncompressed, h.end >= h.start ? h.end - h.start : 0u, h.name);
    }
    return 0;
}

int Extract(const char* path, const char* name, const char* output)
{
    MediaArchive archive(new MemoryFile(path));
    std::unique_ptr<MemoryFile> entry(archive.OpenEntry(name));
    if (!entry) {
        std::fprintf(stderr, "kzftool: no readable entry \"%s\" in %s\n", name, path);
        return 1;
    }
    if (!WriteWholeFile(output, entry->GetData(), size_t(entry->GetSize()))) {
        std::fprintf(stderr, "kzftool: cannot write %s\n", output);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int rc;
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0)
        rc = Pack(argv[2], argv[3], false);
    else if (argc == 5 && std::strcmp(argv[1], "pack") == 0 && std::strcmp(argv[2], "--by-file-name") == 0)
        rc = Pack(argv[3], argv[4], true);
    else if (argc == 3 && std::strcmp(argv[1], "list") == 0)
        rc = List(argv[2]);
    else if (argc == 5 && std::strcmp(argv[1], "extract") == 0)
        rc = Extract(argv[2], argv[3], argv[4]);
    else
        return Usage();
    delete g_MediaArchiveList;  // the archives above registered themselves
    g_MediaArchiveList = nullptr;
    return rc;
}
