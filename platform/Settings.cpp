#include "platform/Settings.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/ByteOrderMark.h"
#include "platform/Paths.h"

struct SettingsKey {
    std::string name;
};

namespace {

// The file is ours and small; anything bigger is not read, so a stray huge
// file cannot make us allocate without bound.
constexpr off_t kMaxFileSize = 1 << 20;

// Names that would break the line format are refused.
bool ValidName(const char* name) { return name && name[0] && !std::strpbrk(name, "=[]\r\n"); }

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Trim(const std::string& s)
{
    size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return s.substr(begin, end - begin);
}

// What the settings folder's trouble is reported as, once per run: the
// program goes on with its defaults, and the player learns why his settings
// do not stick.
void ReportFolderTrouble(const char* what, const std::string& reason)
{
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "%s: cannot %s the settings in %s: %s.\n", PlatformProgramName(), what,
                 PlatformConfigFolder().c_str(), reason.c_str());
}

// The file as read: its keys, its text and whether every line made sense.
struct SettingsFile {
    std::vector<SettingsSection> sections;
    std::string text;
    bool understood = true;
};

// Reads the whole file. A file that does not exist is an empty one (no keys
// yet); any other failure (permissions, a folder or a pipe in its place, a
// read error) is false, and callers then neither use nor rewrite the file, so
// the player's values in it survive a transient fault. The open does not
// block: a pipe in the file's place would wait for a writer forever.
bool ReadFileText(std::string& text)
{
    text.clear();
    const int fd = ::open(SettingsFilePath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        ReportFolderTrouble("read", std::strerror(errno));
        return false;
    }
    struct stat info {};
    const char* trouble = nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        trouble = "the file \"registry.cfg\" is not a regular file";
    else if (info.st_size > kMaxFileSize)
        trouble = "the file \"registry.cfg\" is larger than a settings file can be";
    if (!trouble) {
        text.resize(size_t(info.st_size));
        size_t done = 0;
        while (!trouble && done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                trouble = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
            else
                done += size_t(n);
        }
    }
    ::close(fd);
    if (trouble) ReportFolderTrouble("read", trouble);
    return !trouble;
}

bool Load(SettingsFile& file)
{
    file = SettingsFile();
    if (!ReadFileText(file.text)) return false;
    file.understood = ParseSettingsText(file.text, file.sections);
    return true;
}

// Rewrites the file with the keys. Lines the reader could not make sense of
// are not lost without a trace: the old file is kept as "registry.cfg.bad"
// first (an older one is replaced), and when even that fails nothing is
// written.
bool Save(const SettingsFile& file)
{
    const std::string path = SettingsFilePath();
    if (!PlatformCreateFolders(PlatformConfigFolder())) {
        ReportFolderTrouble("save", "the folder cannot be made");
        return false;
    }
    if (!file.understood) {
        if (!WriteFileAtomically(path + ".bad", file.text.data(), file.text.size())) {
            ReportFolderTrouble("save", std::strerror(errno));
            return false;
        }
        std::fprintf(stderr, "%s: the settings file %s held lines that could not be read; it is kept as %s.bad.\n",
                     PlatformProgramName(), path.c_str(), path.c_str());
    }
    std::ostringstream out;
    for (const SettingsSection& s : file.sections) {
        out << '[' << s.name << "]\n";
        for (const auto& [name, value] : s.values) out << name << '=' << value << '\n';
        out << '\n';
    }
    const std::string text = out.str();
    if (WriteFileAtomically(path, text.data(), text.size())) return true;
    ReportFolderTrouble("save", std::strerror(errno));
    return false;
}

SettingsSection* Find(std::vector<SettingsSection>& sections, const char* name)
{
    for (SettingsSection& s : sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

}  // namespace

bool ParseSettingsText(const std::string& text, std::vector<SettingsSection>& sections)
{
    sections.clear();
    std::istringstream in(text.substr(ByteOrderMarkLength(text.data(), text.size())));
    std::string line;
    bool understood = true;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        // Every value the file holds is a double word: a value line cut
        // short or garbled is unreadable like any other stray line.
        const size_t eq = line.find('=');
        uint32_t dword = 0;
        if (eq == std::string::npos || sections.empty() || !SettingsParseDword(Trim(line.substr(eq + 1)), &dword)) {
            understood = false;
            continue;
        }
        sections.back().values.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return understood;
}

bool SettingsParseDword(const std::string& text, uint32_t* value)
{
    static const char kPrefix[] = "dword:";
    if (text.size() != sizeof(kPrefix) - 1 + 8 || strncasecmp(text.c_str(), kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    uint32_t v = 0;
    for (size_t i = sizeof(kPrefix) - 1; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = (v << 4) | uint32_t(digit);
    }
    *value = v;
    return true;
}

std::string SettingsFilePath() { return PlatformConfigFolder() + "/registry.cfg"; }

SettingsKey* SettingsOpenKey(const char* subkey, bool* created)
{
    if (created) *created = false;
    if (!ValidName(subkey)) return nullptr;
    SettingsFile file;
    if (!Load(file)) return nullptr;
    if (!Find(file.sections, subkey)) {
        file.sections.push_back({subkey, {}});
        if (!Save(file)) return nullptr;
        if (created) *created = true;
    }
    return new SettingsKey{subkey};
}

bool SettingsQueryDword(const SettingsKey* key, const char* name, uint32_t* value)
{
    if (!key || !name || !value) return false;
    SettingsFile file;
    if (!Load(file)) return false;
    const SettingsSection* section = Find(file.sections, key->name.c_str());
    if (!section) return false;
    for (const auto& [valueName, text] : section->values)
        if (SameName(valueName, name)) return SettingsParseDword(text, value);
    return false;
}

bool SettingsSetDword(SettingsKey* key, const char* name, uint32_t value)
{
    if (!key || !ValidName(name)) return false;
    SettingsFile file;
    if (!Load(file)) return false;
    SettingsSection* section = Find(file.sections, key->name.c_str());
    if (!section) {
        file.sections.push_back({key->name, {}});
        section = &file.sections.back();
    }
    char text[32];
    std::snprintf(text, sizeof text, "dword:%08x", value);
    bool replaced = false;
    for (auto& [valueName, raw] : section->values)
        if (SameName(valueName, name)) {
            raw = text;
            replaced = true;
        }
    if (!replaced) section->values.emplace_back(name, text);
    return Save(file);
}

void SettingsCloseKey(SettingsKey* key) { delete key; }
