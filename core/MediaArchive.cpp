/*
 * Reads and writes media archives laid out as a 32-bit entry count, a directory of fixed-size
 * headers (a NUL-terminated name and the start, end and uncompressed size of each entry's bytes),
 * then the compressed entries. The disk readers open the file for each call and share a per-path
 * directory cache that is read again when the file's stat changes. The image readers work on an
 * archive already in memory. A MediaArchive owns a whole archive loaded as a MemoryFile, indexes
 * its headers by folded name, inflates entries on demand or takes those its read-ahead has already
 * decoded, and registers itself in a global list. Packing gathers a folder's files, sorts them and
 * drops duplicates, zlib-compresses each one and writes count, directory and streams in that
 * order.
 */
#include "core/MediaArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "core/ArchiveReadAhead.h"
#include "core/Compress33.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"

// Created by the first MediaArchive to register; each archive adds itself here and removes itself
// when destroyed, unless the list itself is deleting it.
MediaArchiveList* g_MediaArchiveList = nullptr;

namespace {

// The directory starts right after the 4-byte entry count at offset 0.
constexpr uint64_t kDirectoryStart = 4;
constexpr uint64_t kHeaderSize = sizeof(MediaArchiveHeader);

// Byte offset of header index, e.g. index 2 is at 4 + 2 * kHeaderSize; with index equal to the
// count it is where the entry data begins in a written archive.
uint64_t HeaderOffset(uint64_t index) { return kDirectoryStart + kHeaderSize * index; }

// Names are NUL-terminated within their 256 bytes; a header that is not gets
// its last byte cleared so no comparison runs past the field.
void TerminateName(MediaArchiveHeader& h) { h.name[sizeof h.name - 1] = '\0'; }

// start <= end keeps end - start from wrapping; end <= total keeps the stored bytes inside the
// file or image before anything reads them.
bool RangeInside(const MediaArchiveHeader& h, uint64_t total) { return h.start <= h.end && h.end <= total; }

bool PrefixMatches(const MediaArchiveHeader& h, const char* name)
{
    // The length check keeps the comparison inside the name field; only n bytes are compared, so
    // "tex" matches "tex\a.png".
    const size_t n = std::strlen(name);
    return n < sizeof h.name && EqualsNoCaseN(h.name, name, n);
}

bool WholeNameMatches(const MediaArchiveHeader& h, const char* name)
{
    const size_t n = std::strlen(name);
    // Comparing n + 1 bytes includes the NUL, so the stored name must end exactly where name does:
    // "a.png" does not match "a.png.bak".
    return n < sizeof h.name && EqualsNoCaseN(h.name, name, n + 1);
}

// Inflates an entry whose bytes lie at src; an entry may decompress to fewer
// bytes than its header says, never to more.
uint8_t* InflateEntry(const uint8_t* src, const MediaArchiveHeader& h, int* outSize)
{
    // Every caller checks RangeInside first, so end - start cannot wrap.
    return InflateStored(src, h.end - h.start, h.uncompressed, false, outSize);
}

void CopyName(char* outName, const MediaArchiveHeader& h)
{
    // Copies the whole field, not just up to the NUL, so outName must hold sizeof h.name bytes.
    if (outName) std::memcpy(outName, h.name, sizeof h.name);
}

// Letter case ignored, byte order otherwise; a name ends at its NUL.
int CompareFolded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const auto fa = static_cast<unsigned char>(FoldCase(*a)), fb = static_cast<unsigned char>(FoldCase(*b));
        // A name that ends first compares lower ("a" before "ab"), so every name beginning with a
        // prefix sorts after the prefix itself and next to the others.
        if (fa != fb) return fa < fb ? -1 : 1;
        if (!fa) return 0;
    }
}

// Positions of the headers ordered by name, case ignored, equal names in
// directory order: the names beginning with a prefix form one run.
std::vector<uint32_t> SortByName(const std::vector<MediaArchiveHeader>& headers)
{
    std::vector<uint32_t> order(headers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    // stable_sort keeps equal folded names in directory order, which lets FindInIndex pick the
    // earliest of them.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return CompareFolded(headers[a].name, headers[b].name) < 0; });
    return order;
}

// The first header in directory order whose name begins with name (whole:
// is name), or -1.
int FindInIndex(const std::vector<MediaArchiveHeader>& headers, const std::vector<uint32_t>& byName, const char* name,
                bool whole)
{
    // A null name, or one too long to fit the field, can match no header.
    if (!name || std::strlen(name) >= sizeof(MediaArchiveHeader::name)) return -1;
    // Finds the first sorted name not below name; the names that begin with it follow in one run,
    // and an exact match comes first in it.
    auto it = std::lower_bound(byName.begin(), byName.end(), name,
                               [&](uint32_t i, const char* n) { return CompareFolded(headers[i].name, n) < 0; });
    // The run's first element is the earliest exact match in directory order, because the sort is
    // stable.
    if (whole) return it != byName.end() && WholeNameMatches(headers[*it], name) ? int(*it) : -1;
    int first = -1;
    // Sorted order is not directory order, so the whole run is scanned for its lowest index:
    // directory ["tex\b", "tex\a"] with prefix "tex" sorts as [1, 0] and returns 0, as a linear
    // scan would.
    for (; it != byName.end() && PrefixMatches(headers[*it], name); ++it)
        if (first < 0 || int(*it) < first) first = int(*it);
    return first;
}

// The directory of an archive file, read once and kept while the file stays
// the same (device, inode, size, modification and change times). File times
// tick coarsely, so a file rewritten in place twice within one tick could
// look unchanged: the kept directory serves only files settled for a while.
struct ArchiveDirectory {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    std::vector<MediaArchiveHeader> headers;
    std::vector<uint32_t> byName;

    static bool Settled(const struct stat& st)
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        // Only whole seconds count: a file modified less than about two seconds ago is never
        // served from the cache, so its directory is read on every lookup.
        return now.tv_sec - st.st_mtim.tv_sec > 2;
    }

    bool Describes(const struct stat& st) const
    {
        // Any change in identity, size or either time means the kept directory is stale.
        return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
            modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec &&
            changed.tv_sec == st.st_ctim.tv_sec && changed.tv_nsec == st.st_ctim.tv_nsec;
    }
};

std::shared_ptr<const ArchiveDirectory> ReadDirectory(int fd, const struct stat& st)
{
    auto dir = std::make_shared<ArchiveDirectory>();
    dir->device = st.st_dev;
    dir->inode = st.st_ino;
    dir->size = st.st_size;
    dir->modified = st.st_mtim;
    dir->changed = st.st_ctim;
    // A negative reported size is treated as an empty file.
    const uint64_t total = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    uint32_t n = 0;
    // A file too short for the count, or a failed read, yields an empty directory rather than no
    // directory; the count is read in host byte order.
    if (total < kDirectoryStart || ::pread(fd, &n, 4, 0) != 4) return dir;
    // A count beyond what the file holds is cut to the headers present.
    const uint64_t count = std::min<uint64_t>(n, (total - kDirectoryStart) / kHeaderSize);
    dir->headers.resize(size_t(count));
    const size_t bytes = size_t(count) * kHeaderSize;
    size_t got = 0;
    // pread may return fewer bytes than asked, so it is called again from where it stopped; an
    // error or end of file ends the loop.
    while (got < bytes) {
        const ssize_t r =
            ::pread(fd, reinterpret_cast<char*>(dir->headers.data()) + got, bytes - got, off_t(kDirectoryStart + got));
        if (r <= 0) break;
        got += size_t(r);
    }
    // Only whole headers are kept: if 3 are promised but 2.5 arrive, the directory holds 2.
    dir->headers.resize(got / kHeaderSize);
    for (MediaArchiveHeader& h : dir->headers) TerminateName(h);
    dir->byName = SortByName(dir->headers);
    return dir;
}

// An archive file opened for one lookup (closed on every path), with its
// directory from the cache, read again when the file changed.
class ArchiveFile {
public:
    explicit ArchiveFile(const char* path)
    {
        // Every early return leaves dir null, so Header and FindByPrefix answer nullptr and every
        // lookup misses.
        if (!path) return;
        const std::string resolved = ResolvePathForReading(path);
        fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // fd may already be open when fstat fails or the path is not a regular file; the
        // destructor still closes it.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
        total = uint64_t(st.st_size);
        static std::mutex cacheLock;
        // Function-local statics shared by every ArchiveFile on every thread; the mutex guards
        // only the map, and directories are immutable and shared, so one dropped from the map
        // stays alive for lookups still holding it.
        static std::map<std::string, std::shared_ptr<const ArchiveDirectory>> cache;
        {
            std::lock_guard<std::mutex> hold(cacheLock);
            auto it = cache.find(resolved);
            if (it != cache.end() && it->second->Describes(st) && ArchiveDirectory::Settled(st)) dir = it->second;
        }
        if (!dir) {
            // Read outside the lock, so two threads may read the same directory at once; the later
            // store replaces the earlier.
            dir = ReadDirectory(fd, st);
            std::lock_guard<std::mutex> hold(cacheLock);
            // A program reads a handful of archives; tools and tests may go
            // through many, which must not pile up.
            if (cache.size() >= 16 && !cache.count(resolved)) cache.clear();
            // Once 16 other paths are held, a new path empties the whole cache before it is
            // stored.
            cache[resolved] = dir;
        }
    }
    ~ArchiveFile()
    {
        if (fd >= 0) ::close(fd);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    const MediaArchiveHeader* Header(int index) const
    {
        // A miss from FindInIndex (-1) and any out-of-range index both give nullptr.
        return dir && index >= 0 && size_t(index) < dir->headers.size() ? &dir->headers[size_t(index)] : nullptr;
    }
    const MediaArchiveHeader* FindByPrefix(const char* name) const
    {
        return dir ? Header(FindInIndex(dir->headers, dir->byName, name, false)) : nullptr;
    }

    uint8_t* ReadEntry(const MediaArchiveHeader& h, int* outSize)
    {
        // The range is checked against the file size, and the stored size for plausibility, before
        // length bytes are allocated.
        if (!RangeInside(h, total) || !StoredSizePlausible(h.end - h.start, h.uncompressed)) return nullptr;
        const size_t length = h.end - h.start;
        // An empty entry still gets a one-byte buffer so the allocation check below means only
        // failure.
        std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[length ? length : 1]);
        if (!packed) return nullptr;
        size_t got = 0;
        while (got < length) {
            const ssize_t r = ::pread(fd, packed.get() + got, length - got, off_t(h.start + got));
            // A short read ends the entry, and packed is freed on the way out.
            if (r <= 0) return nullptr;
            got += size_t(r);
        }
        return InflateEntry(packed.get(), h, outSize);
    }

private:
    int fd = -1;
    uint64_t total = 0;
    std::shared_ptr<const ArchiveDirectory> dir;
};

uint8_t* ImageReadEntry(const uint8_t* image, int imageSize, int index, int* outSize, char* outName, bool viaCopy)
{
    if (outSize) *outSize = 0;
    // outSize is zeroed first so that every failure reports 0; the image must at least hold the
    // count.
    if (!image || imageSize < int(kDirectoryStart) || index < 0) return nullptr;
    uint32_t count;
    std::memcpy(&count, image, 4);
    // The index must be below the stored count and its whole header must lie inside the image:
    // HeaderOffset(index + 1) is where that header ends.
    if (uint64_t(index) >= count || HeaderOffset(uint64_t(index) + 1) > uint64_t(imageSize)) return nullptr;
    MediaArchiveHeader h;
    // Copied out because the in-image header may be unaligned and TerminateName must write to it.
    std::memcpy(&h, image + HeaderOffset(uint64_t(index)), kHeaderSize);
    TerminateName(h);
    // The name is reported even when the range check below then fails.
    CopyName(outName, h);
    if (!RangeInside(h, uint64_t(imageSize))) return nullptr;
    if (!viaCopy) return InflateEntry(image + h.start, h, outSize);
    // With viaCopy the stored bytes are inflated from a private buffer instead of the image; the
    // extra byte keeps the allocation non-empty for an empty entry.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[h.end - h.start + 1]);
    if (!copy) return nullptr;
    std::memcpy(copy.get(), image + h.start, h.end - h.start);
    return InflateEntry(copy.get(), h, outSize);
}

}  // namespace

// ---------------------------------------------------------------- disk readers

uint8_t* ArchiveReadEntry(const char* name, const char* archivePath, int* outSize)
{
    if (outSize) *outSize = 0;
    ArchiveFile archive(archivePath);
    // A prefix lookup: the first entry in directory order whose name begins with name, unlike
    // MediaArchive, which needs the whole name.
    const MediaArchiveHeader* h = archive.FindByPrefix(name);
    return h ? archive.ReadEntry(*h, outSize) : nullptr;
}

bool ArchiveHasEntry(const char* name, const char* archivePath)
{
    ArchiveFile archive(archivePath);
    // Also a prefix test, so "tex" is found when any entry starts with it.
    return archive.FindByPrefix(name) != nullptr;
}

uint8_t* ArchiveReadEntryByIndex(const char* archivePath, int index, int* outSize, char* outName)
{
    if (outSize) *outSize = 0;
    ArchiveFile archive(archivePath);
    const MediaArchiveHeader* h = archive.Header(index);
    if (!h) return nullptr;
    // The name is reported before the read, so outName is filled even when reading or inflating
    // fails.
    CopyName(outName, *h);
    return archive.ReadEntry(*h, outSize);
}

uint8_t* ArchiveImageReadEntryByIndex(const uint8_t* image, int imageSize, int index, int* outSize, char* outName)
{
    return ImageReadEntry(image, imageSize, index, outSize, outName, false);
}

uint8_t* ArchiveImageReadEntryByIndexCopy(const uint8_t* image, int imageSize, int index, int* outSize, char* outName)
{
    return ImageReadEntry(image, imageSize, index, outSize, outName, true);
}

// ---------------------------------------------------------------- MediaArchive

MediaArchive::MediaArchive(const char* path) : MediaArchive(new MemoryFile(path)) {}

// The archive owns file and deletes it; it registers even when file is null or empty, then holding
// no headers.
MediaArchive::MediaArchive(MemoryFile* file) : image(file)
{
    if (image && image->HasData()) ReadHeaders(image);
    Register();
}

void MediaArchive::Register()
{
    if (!g_MediaArchiveList) g_MediaArchiveList = new MediaArchiveList;
    g_MediaArchiveList->Add(this);
}

MediaArchive::~MediaArchive()
{
    // The read-ahead was given the image's bytes, so the archive lets go of it before the image is
    // deleted.
    StopReadAhead();
    // While the list's destructor is deleting archives it must not be erased from mid-loop, so
    // removal is skipped then.
    if (g_MediaArchiveList && !g_MediaArchiveList->IsClearing()) g_MediaArchiveList->Remove(this);
    delete image;
}

void MediaArchive::ReadHeaders(MemoryFile* file)
{
    int count = 0;
    file->ReadInt32(&count);
    // Only headers wholly inside the file are taken; a count that lies about
    // the directory yields the entries actually there.
    for (uint32_t i = 0; i < uint32_t(count) && file->HasData(); ++i) {
        // Only a header wholly inside the file is read; a count larger than the directory stops at
        // the last complete header.
        if (uint64_t(file->GetCursor() - file->GetData()) + kHeaderSize > uint64_t(file->GetSize())) break;
        MediaArchiveHeader h;
        file->Read(&h, int(kHeaderSize));
        TerminateName(h);
        headers.push_back(h);
    }
    // Built once all headers are in, since FindInIndex relies on it matching headers.
    byName = SortByName(headers);
}

// A whole-name match with case ignored, not a prefix.
bool MediaArchive::HasEntry(const char* name) const { return FindInIndex(headers, byName, name, true) >= 0; }

MemoryFile* MediaArchive::OpenEntry(const char* name) const
{
    if (!name || !image) return nullptr;
    const int index = FindInIndex(headers, byName, name, true);
    if (index < 0) return nullptr;
    const MediaArchiveHeader& h = headers[size_t(index)];
    // The range is checked against the image before its bytes are inflated or read ahead.
    if (!RangeInside(h, uint64_t(image->GetSize()))) return nullptr;
    ArchiveReadAhead::Taken ahead;
    // A running read-ahead may already hold entry index decoded; taking it avoids inflating the
    // same bytes again.
    if (const std::shared_ptr<ArchiveReadAhead> running = CurrentReadAhead()) ahead = running->Take(index);
    int length = ahead.size;
    // length starts as the read-ahead's size and is overwritten by InflateEntry when nothing was
    // taken.
    uint8_t* data = ahead.bytes ? ahead.bytes.release() : InflateEntry(image->GetData() + h.start, h, &length);
    if (!data) return nullptr;
    MemoryFile* file = new MemoryFile(data, length);
    // The file carries the name asked for, which may differ in case from the stored name.
    file->SetName(name);
    // A picture decoded ahead goes with the bytes it was decoded from.
    file->SetDecodedImage(std::move(ahead.picture));
    return file;
}

void MediaArchive::StartReadAhead()
{
    std::lock_guard<std::mutex> hold(readAheadLock);
    // Starting twice, or with no image or no entries, does nothing.
    if (readAhead || !image || headers.empty()) return;
    readAhead = std::make_shared<ArchiveReadAhead>(image->GetData(), size_t(image->GetSize()), headers);
}

void MediaArchive::StopReadAhead()
{
    std::shared_ptr<ArchiveReadAhead> stopped;
    {
        std::lock_guard<std::mutex> hold(readAheadLock);
        // Swapping under the lock and dropping the reference after it, at scope end, means
        // whatever the read-ahead does when its last owner lets go runs without readAheadLock
        // held.
        stopped.swap(readAhead);
    }
    // A read still taking an entry from it ends it instead, when it is done.
}

void MediaArchive::WaitForReadAhead() const
{
    // The reference is taken under the lock but the wait runs outside it, so Start and Stop are
    // not blocked meanwhile.
    if (const std::shared_ptr<ArchiveReadAhead> running = CurrentReadAhead()) running->WaitUntilDone();
}

std::shared_ptr<ArchiveReadAhead> MediaArchive::CurrentReadAhead() const
{
    std::lock_guard<std::mutex> hold(readAheadLock);
    return readAhead;
}

// An archive without an image has an empty name, which FindByName can only match with an empty
// file name.
const char* MediaArchive::GetName() const { return image ? image->GetName() : ""; }

// ---------------------------------------------------------------- MediaArchiveList

MediaArchiveList::~MediaArchiveList()
{
    // Tells each archive's destructor not to call Remove while this loop walks the vector.
    clearing = 1;
    for (MediaArchive*& a : archives) {
        delete a;
        a = nullptr;
    }
    clearing = 0;
}

void MediaArchiveList::Add(MediaArchive* archive) { archives.push_back(archive); }

void MediaArchiveList::Remove(MediaArchive* archive)
{
    auto it = std::find(archives.begin(), archives.end(), archive);
    if (it != archives.end()) archives.erase(it);
}

MediaArchive* MediaArchiveList::FindByName(const char* path) const
{
    if (!path) return nullptr;
    const char* part = path;
    // Only the part after the last slash or backslash is compared: "data\media\a.pak" looks for
    // "a.pak".
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') part = p + 1;
    for (MediaArchive* a : archives)
        if (a && EqualsNoCaseN(a->GetName(), part, std::strlen(part) + 1)) return a;
    return nullptr;
}

bool MediaArchiveList::Contains(const MediaArchive* archive) const
{
    return std::find(archives.begin(), archives.end(), archive) != archives.end();
}

// ---------------------------------------------------------------- packing

bool WriteArchive(const char* path, const std::vector<ArchiveSource>& entries)
{
    std::vector<MediaArchiveHeader> directory(entries.size());
    std::vector<std::vector<uint8_t>> streams(entries.size());
    // Entry data starts after the count and every header; each entry's stream follows the previous
    // one in entry order.
    uint64_t offset = HeaderOffset(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveSource& e = entries[i];
        MediaArchiveHeader& h = directory[i];
        // Zeroing leaves the name NUL-padded, since its length is checked to be below the field
        // size next.
        std::memset(&h, 0, sizeof h);
        if (e.name.size() >= sizeof h.name || e.data.size() > kMaxUncompressedSize) return false;
        std::memcpy(h.name, e.name.c_str(), e.name.size());
        // compressBound is zlib's worst case; the stream is trimmed to the real length once
        // compressed.
        uLongf length = compressBound(uLong(e.data.size()));
        streams[i].resize(length);
        if (compress(streams[i].data(), &length, e.data.data(), uLong(e.data.size())) != Z_OK) return false;
        streams[i].resize(length);
        h.start = uint32_t(offset);
        offset += length;
        // Offsets are stored in 32 bits, so an archive whose data would end beyond UINT32_MAX is
        // refused before anything is written.
        if (offset > UINT32_MAX) return false;
        h.end = uint32_t(offset);
        h.uncompressed = uint32_t(e.data.size());
    }
    return WriteWholeFileFrom(path, [&](std::FILE* f) {
        const uint32_t count = uint32_t(entries.size());
        // The count and headers are written in host byte order, as the readers above read them.
        bool ok = std::fwrite(&count, 4, 1, f) == 1;
        for (const MediaArchiveHeader& h : directory) ok = ok && std::fwrite(&h, kHeaderSize, 1, f) == 1;
        for (const std::vector<uint8_t>& s : streams)
            ok = ok && (s.empty() || std::fwrite(s.data(), s.size(), 1, f) == 1);
        return ok;
    });
}

bool CollectFolder(const char* folder, std::vector<ArchiveSource>& out, std::string* error, bool byFileName)
{
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    const fs::path root(ResolvePathForReading(folder));
    // The same message covers a missing path and one that is not a folder.
    if (!fs::is_directory(root, ec)) return fail("not a folder: " + std::string(folder ? folder : ""));
    std::vector<ArchiveSource> found;
    // Iteration stops at the first listing error, which is reported after the loop.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name =
            byFileName ? it->path().filename().string() : it->path().lexically_relative(root).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        int length = 0;
        std::unique_ptr<uint8_t[]> data(ReadWholeFile(it->path().c_str(), &length));
        // One unreadable file fails the whole collection, and out is left as it was.
        if (!data) return fail("cannot read " + it->path().string());
        found.push_back({name, std::vector<uint8_t>(data.get(), data.get() + length)});
    }
    if (ec) return fail("cannot list " + root.string() + ": " + ec.message());
    auto folded = [](const std::string& s) {
        std::string f(s);
        for (char& c : f) c = FoldCase(c);
        return f;
    };
    // Ties on the folded name fall back to exact bytes, so names differing only in case end up
    // next to each other for the checks below.
    std::sort(found.begin(), found.end(), [&](const ArchiveSource& a, const ArchiveSource& b) {
        const std::string fa = folded(a.name), fb = folded(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    // Named by file name, a file that one folder and another both need (a
    // picture two loaders look for in their own folders) is packed once;
    // two different files of one name are an error either way.
    for (size_t i = 0; i < found.size(); ++i) {
        // 255 characters plus the NUL fill the 256-byte name field.
        if (found[i].name.size() > 255) return fail("name longer than 255 characters: " + found[i].name);
        if (i && folded(found[i].name) == folded(found[i - 1].name)) {
            if (found[i].name != found[i - 1].name)
                return fail("names differ only in letter case: " + found[i - 1].name + ", " + found[i].name);
            if (found[i].data != found[i - 1].data) return fail("two different files named " + found[i].name);
            // The later of two identical files is dropped, and i steps back so the next name is
            // compared with the one kept.
            found.erase(found.begin() + std::ptrdiff_t(i--));
        }
    }
    // out is only appended to once every check has passed, so a failure leaves it unchanged.
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool PackFolder(const char* folder, const char* archivePath, std::string* error, bool byFileName)
{
    std::vector<ArchiveSource> entries;
    if (!CollectFolder(folder, entries, error, byFileName)) return false;
    // An archive written into the folder it packs must not pack its old self.
    namespace fs = std::filesystem;
    std::error_code ec;
    // Errors are ignored: weakly_canonical also resolves an archive path that does not exist yet.
    const fs::path target = fs::weakly_canonical(ResolvePathForWriting(archivePath), ec);
    const fs::path root = fs::weakly_canonical(ResolvePathForReading(folder), ec);
    std::erase_if(entries, [&](const ArchiveSource& e) {
        std::string relative = e.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::error_code ignored;
        // An entry is dropped when its path inside the folder resolves to the archive being
        // written; packed by file name, this matches only an archive at the folder's top level.
        return fs::weakly_canonical(root / relative, ignored) == target;
    });
    if (WriteArchive(archivePath, entries)) return true;
    // Only a failed write sets this message; CollectFolder's failures keep the message it set.
    if (error) *error = std::string("cannot write ") + (archivePath ? archivePath : "");
    return false;
}
