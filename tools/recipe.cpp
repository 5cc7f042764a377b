/*
 * Reads a recipe file into a tree of RecipeBlocks and afterwards checks that the generator asked
 * for all of it. RecipeParser builds each block's entries and child blocks recursively from
 * MemoryFile tokens. Every block shares one RecipeErrors, so lookups made after parsing still add
 * messages with the file and line. Lookups mark entries used, and GetBlocks or GetItems mark
 * blocks asked; Finish reports the rest. MakeFromRecipe runs Read, prepare, one handler per top
 * block and Finish, then prints the messages on failure.
 */
#include "recipe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/MemoryFile.h"

struct RecipeErrors {
    std::string file;
    std::vector<std::string> messages;
    void Add(int line, const std::string& message)
    {
        messages.push_back(file + ":" + std::to_string(line) + ": " + message);
    }
};

// Tokens with one token of look-ahead, the line each starts on, and whether
// it was written in quotes.
class RecipeParser {
public:
    // An empty unquoted text marks the end of the data; the quoted flag lets a quoted "}" or "$x"
    // be taken as a plain value.
    struct Token {
        std::string text;
        bool quoted = false;
        int line = 0;
    };

    RecipeParser(MemoryFile& file, std::shared_ptr<RecipeErrors> errors) : file(file), errors(std::move(errors)) {}

    // The entries and blocks up to the closing brace (or the end at the top).
    bool ReadBlock(RecipeBlock& block, bool top)
    {
        block.errors = errors;
        for (;;) {
            Token t = Next();
            // Only at the top does end_file stop reading; inside a block it falls through to the
            // key check and is an error.
            if (top && !t.quoted && t.text == "end_file") return true;
            // The end of data is the normal end at the top, but inside a block it means a missing
            // brace, reported at the line the block opened on.
            if (t.text.empty() && !t.quoted) {
                if (top) return true;
                errors->Add(block.line, "block \"" + block.name + "\" is not closed");
                return false;
            }
            if (!t.quoted && t.text == "}") {
                if (!top) return true;
                errors->Add(t.line, "a closing brace without a block");
                return false;
            }
            if (t.quoted || t.text[0] != '$') {
                errors->Add(t.line, "\"" + t.text + "\" is not a key");
                return false;
            }
            RecipeEntry entry;
            entry.key = t.text;
            entry.line = t.line;
            while (!IsEntryEnd(Peek())) entry.values.push_back(Next().text);
            // A "{" after the values makes the entry a block: its key becomes the kind, its first
            // value the name, and all values stay with it. The first error inside stops the whole
            // parse.
            if (Peek().text == "{" && !Peek().quoted) {
                Next();
                RecipeBlock child;
                child.kind = entry.key;
                child.line = entry.line;
                if (!entry.values.empty()) child.name = entry.values[0];
                child.values = std::move(entry.values);
                if (!ReadBlock(child, false)) return false;
                block.blocks.push_back(std::move(child));
                block.itemIsBlock.push_back(true);
            } else {
                block.entries.push_back(std::move(entry));
                block.itemIsBlock.push_back(false);
            }
        }
    }

private:
    static bool IsEntryEnd(const Token& t)
    {
        if (t.quoted) return false;
        return t.text.empty() || t.text[0] == '$' || t.text == "{" || t.text == "}";
    }

    const Token& Peek()
    {
        if (!peeked) {
            ahead = Read();
            peeked = true;
        }
        return ahead;
    }

    // Moving out of ahead is fine: with peeked cleared, the next Peek overwrites it before it is
    // read.
    Token Next()
    {
        Peek();
        peeked = false;
        return std::move(ahead);
    }

    Token Read()
    {
        for (;;) {
            SkipSpace();
            Token t;
            t.line = line;
            if (!file.HasData()) return t;
            if (*file.GetCursor() == '"') {
                char text[1024];
                file.ReadQuoted(text, sizeof text);
                t.text = text;
                t.quoted = true;
                return t;
            }
            char text[256];
            file.ReadToken(text, sizeof text);
            t.text = text;
            // Only a token that starts with "//" is a comment, so "a//b" stays one value; the rest
            // of the line is skipped and its newline counted here.
            if (t.text.rfind("//", 0) == 0) {
                file.SkipPast('\n', false);
                ++line;
                continue;
            }
            return t;
        }
    }

    void SkipSpace()
    {
        while (file.HasData() && *file.GetCursor() <= 0x20) {
            if (*file.GetCursor() == '\n') ++line;
            file.Skip(1);
        }
    }

    MemoryFile& file;
    std::shared_ptr<RecipeErrors> errors;
    Token ahead;
    bool peeked = false;
    int line = 1;
};

namespace {

// A leading '+' is stepped over by hand because from_chars does not accept it. The text must be
// read to its end and be finite: "+2" gives 2, "1e3" gives 1000, while "1.5x", "" and "inf" fail.
template <class T>
bool ParseNumber(const std::string& text, T& out)
{
    const char* begin = text.c_str();
    if (*begin == '+') ++begin;
    const char* end = text.c_str() + text.size();
    const auto result = std::from_chars(begin, end, out, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

}  // namespace

bool ParseRecipeNumber(const std::string& text, float& out) { return ParseNumber(text, out); }

bool ParseRecipeNumber(const std::string& text, double& out) { return ParseNumber(text, out); }

bool RecipeBlock::Has(const char* key) const { return Find(key) != nullptr; }

// Only the first entry of a key is returned and marked used, so a second entry of a key read
// through Find stays unused and is reported as an unknown key by CheckUsed.
const RecipeEntry* RecipeBlock::Find(const char* key) const
{
    for (const RecipeEntry& e : entries)
        if (e.key == key) {
            e.used = true;
            return &e;
        }
    return nullptr;
}

std::vector<const RecipeEntry*> RecipeBlock::FindAll(const char* key) const
{
    std::vector<const RecipeEntry*> found;
    for (const RecipeEntry& e : entries)
        if (e.key == key) {
            e.used = true;
            found.push_back(&e);
        }
    return found;
}

// After noting an error it still returns 0, so the caller carries on and every error can be
// collected. Example: "$look 0 1" read by Vector gives "$look needs at least 3 values".
float RecipeBlock::ValueOf(const RecipeEntry& entry, size_t i) const
{
    float v = 0;
    if (i >= entry.values.size())
        Fail(entry.key + " needs at least " + std::to_string(i + 1) + " values", &entry);
    else if (!ParseRecipeNumber(entry.values[i], v))
        Fail(entry.key + ": \"" + entry.values[i] + "\" is not a number", &entry);
    return v;
}

std::vector<float> RecipeBlock::ValuesOf(const RecipeEntry& entry, size_t from) const
{
    std::vector<float> values;
    for (size_t i = from; i < entry.values.size(); ++i) values.push_back(ValueOf(entry, i));
    return values;
}

double RecipeBlock::Number(const RecipeEntry& entry, size_t i, double fallback) const
{
    double v = fallback;
    if (i < entry.values.size() && !ParseRecipeNumber(entry.values[i], v))
        Fail(entry.key + ": \"" + entry.values[i] + "\" is not a number", &entry);
    return v;
}

// An entry with no values is reported and then still gets the fallback, since index 0 is out of
// range.
double RecipeBlock::Number(const char* key, double fallback) const
{
    const RecipeEntry* e = Find(key);
    if (!e) return fallback;
    if (e->values.empty()) Fail(std::string(key) + " needs a value", e);
    return Number(*e, 0, fallback);
}

// int() truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
std::vector<int> RecipeBlock::Integers(const RecipeEntry& entry) const
{
    std::vector<int> values;
    for (size_t i = 0; i < entry.values.size(); ++i) values.push_back(int(Number(entry, i, 0)));
    return values;
}

float RecipeBlock::Float(const char* key, float fallback, size_t i) const
{
    const RecipeEntry* e = Find(key);
    return e ? ValueOf(*e, i) : fallback;
}

// Unlike Integers this rounds, half away from zero: 2.5 gives 3 and -2.5 gives -3.
int RecipeBlock::Int(const char* key, int fallback, size_t i) const
{
    return int(std::lround(Float(key, float(fallback), i)));
}

D3DXVECTOR3 RecipeBlock::Vector(const char* key, const D3DXVECTOR3& fallback) const
{
    const RecipeEntry* e = Find(key);
    return e ? D3DXVECTOR3{ValueOf(*e, 0), ValueOf(*e, 1), ValueOf(*e, 2)} : fallback;
}

std::string RecipeBlock::Text(const char* key, const char* fallback) const
{
    const RecipeEntry* e = Find(key);
    if (!e) return fallback;
    if (e->values.empty()) {
        Fail(std::string(key) + " needs a value", e);
        return fallback;
    }
    return e->values[0];
}

std::vector<float> RecipeBlock::Floats(const char* key) const
{
    const RecipeEntry* e = Find(key);
    return e ? ValuesOf(*e) : std::vector<float>{};
}

// Entries and blocks are stored in separate vectors, so two cursors walk them in the order the
// flag list gives.
std::vector<RecipeItem> RecipeBlock::GetItems() const
{
    std::vector<RecipeItem> items;
    blocksAsked = true;
    size_t entry = 0, block = 0;
    for (const bool isBlock : itemIsBlock) {
        if (isBlock) {
            items.push_back({nullptr, &blocks[block++]});
        } else {
            entries[entry].used = true;
            items.push_back({&entries[entry++], nullptr});
        }
    }
    return items;
}

void RecipeBlock::Fail(const std::string& message, const RecipeEntry* at) const
{
    FailAt(at ? at->line : line, message);
}

void RecipeBlock::FailAt(int at, const std::string& message) const
{
    std::string where;
    if (!kind.empty()) where = name.empty() ? kind + ": " : kind + " \"" + name + "\": ";
    errors->Add(at, where + message);
}

// Reports every unused entry rather than stopping at the first. Children of a block whose blocks
// were never asked for are reported as unknown and not entered; otherwise each is checked, the
// call placed first so that a false ok never skips it.
bool RecipeBlock::CheckUsed() const
{
    bool ok = true;
    for (const RecipeEntry& e : entries)
        if (!e.used) {
            Fail("unknown key " + e.key, &e);
            ok = false;
        }
    for (const RecipeBlock& b : blocks) {
        if (blocksAsked) {
            ok = b.CheckUsed() && ok;
        } else {
            FailAt(b.line, "unknown block " + b.kind);
            ok = false;
        }
    }
    return ok;
}

// Resets the tree so a Recipe can be read again; any message, not only a brace error, makes the
// result false.
bool Recipe::Read(const std::filesystem::path& path)
{
    top = RecipeBlock();
    auto errors = std::make_shared<RecipeErrors>();
    errors->file = path.filename().string();
    top.errors = errors;
    MemoryFile file(path.string().c_str());
    if (!file.GetData()) {
        errors->Add(0, "cannot be read");
        return false;
    }
    RecipeParser parser(file, errors);
    return parser.ReadBlock(top, true) && errors->messages.empty();
}

bool Recipe::Finish() const { return top.CheckUsed() && top.errors && top.errors->messages.empty(); }

std::string Recipe::Error() const
{
    std::string text;
    if (top.errors)
        for (const std::string& m : top.errors->messages) text += m + "\n";
    return text;
}

bool MakeFromRecipe(const std::filesystem::path& path, const char* what,
                    const std::function<bool(const Recipe&)>& prepare, const RecipeHandlers& handlers)
{
    Recipe recipe;
    // A failed Read or prepare skips the handlers, but Finish still runs below and adds the unused
    // keys to the messages.
    bool ok = recipe.Read(path) && (!prepare || prepare(recipe));
    if (ok && !handlers.empty())
        for (const RecipeBlock& b : recipe.GetBlocks()) {
            const auto handler =
                std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.first == b.GetKind(); });
            if (handler == handlers.end()) {
                std::string kinds;
                // Example: with $cutscenes and $effect handlers this reads "expected $cutscenes or
                // $effect".
                for (const auto& h : handlers) kinds += (kinds.empty() ? "" : " or ") + h.first;
                b.Fail("expected " + kinds);
                ok = false;
                continue;
            }
            // The handler is called before ok is tested, so a failing block does not hide the
            // errors of the blocks after it.
            ok = handler->second(b) && ok;
        }
    ok = recipe.Finish() && ok;
    if (!ok) std::fprintf(stderr, "%s not written:\n%s", what, recipe.Error().c_str());
    return ok;
}
