// Recipe: the readable source of a generated medium (meshes, particles,
// backdrops, scenes, UI effect sets, sounds and music), in the engine's own
// text syntax (the one of form and scene files): entries "$key value value
// ..." and blocks "$kind "name" values { entries and blocks }", read with the
// memory file's tokens. "//" starts a comment that runs to the end of its
// line, and "end_file" ends the file. A generator asks the blocks for the
// keys it knows; a value that is no number where one is asked for, and any
// entry or block nobody asked for, is an error naming the file and line, so a
// misspelt key never passes silently.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/MathTypes.h"

struct RecipeErrors;

// A number as recipes write it: decimal, finite, nothing after it.
bool ParseRecipeNumber(const std::string& text, float& out);
bool ParseRecipeNumber(const std::string& text, double& out);

struct RecipeEntry {
    std::string key;
    std::vector<std::string> values;
    int line = 0;
    mutable bool used = false;
};

class RecipeBlock;

// An entry or a block of a block: exactly one of the two is set.
struct RecipeItem {
    const RecipeEntry* entry = nullptr;
    const RecipeBlock* block = nullptr;
};

class RecipeBlock {
public:
    const std::string& GetKind() const { return kind; }
    // The first value after the kind (empty without one).
    const std::string& GetName() const { return name; }
    // Every value after the kind, the name first.
    const std::vector<std::string>& GetValues() const { return values; }
    int GetLine() const { return line; }

    bool Has(const char* key) const;
    // The first entry of that key (marked used), or null.
    const RecipeEntry* Find(const char* key) const;
    // Every entry of that key, in file order (all marked used).
    std::vector<const RecipeEntry*> FindAll(const char* key) const;
    // Value i of the entry as a number; a missing entry gives the fallback.
    float Float(const char* key, float fallback, size_t i = 0) const;
    int Int(const char* key, int fallback, size_t i = 0) const;
    D3DXVECTOR3 Vector(const char* key, const D3DXVECTOR3& fallback) const;
    std::string Text(const char* key, const char* fallback) const;
    // Every value of the entry as a number (empty without the entry).
    std::vector<float> Floats(const char* key) const;
    // Value i of an entry already found, as a number.
    float ValueOf(const RecipeEntry& entry, size_t i) const;
    std::vector<float> ValuesOf(const RecipeEntry& entry, size_t from = 0) const;
    // The same in double precision, for the generators that compute in
    // doubles (sounds, music): the entry's first value, or the fallback
    // without the entry; and value i of an entry already found, or the
    // fallback when it has fewer values.
    double Number(const char* key, double fallback) const;
    double Number(const RecipeEntry& entry, size_t i, double fallback) const;
    // Every value of an entry already found, as whole numbers (truncated).
    std::vector<int> Integers(const RecipeEntry& entry) const;
    // An error at this block's line (or at the entry's).
    void Fail(const std::string& message, const RecipeEntry* at = nullptr) const;

    // The blocks inside, for the reader to take by kind (a block inside one
    // whose blocks nobody asked for is an error, as an unknown entry is).
    const std::vector<RecipeBlock>& GetBlocks() const
    {
        blocksAsked = true;
        return blocks;
    }
    // Every entry and block in the order written, for readers to whom the
    // order of both matters. The entries count as asked for: such a reader
    // fails the keys it does not know itself.
    std::vector<RecipeItem> GetItems() const;

private:
    friend class Recipe;
    friend class RecipeParser;
    bool CheckUsed() const;
    void FailAt(int at, const std::string& message) const;

    std::string kind, name;
    std::vector<std::string> values;
    int line = 0;
    std::vector<RecipeEntry> entries;
    std::vector<RecipeBlock> blocks;
    std::vector<bool> itemIsBlock;  // the order of entries and blocks together
    mutable bool blocksAsked = false;
    std::shared_ptr<RecipeErrors> errors;
};

class Recipe {
public:
    // Reads a recipe file; false (with the reason in Error()) when it cannot
    // be read or its braces do not match.
    bool Read(const std::filesystem::path& path);
    const std::vector<RecipeBlock>& GetBlocks() const { return top.GetBlocks(); }
    const RecipeBlock& GetTop() const { return top; }
    // After the generator has read what it needs: false when any error was
    // noted or an entry or a block was never asked for.
    bool Finish() const;
    // Every message so far, one per line.
    std::string Error() const;

private:
    RecipeBlock top;
};

// How a generator makes its medium from a recipe: `prepare` reads the top
// entries (it may be empty), then every block goes to the handler of its
// kind (without handlers, `prepare` reads the blocks too). A block of another
// kind, a handler's failure or any entry nobody asked for fails the whole,
// and every message goes to stderr under the title `what` ("tool: medium").
using RecipeHandlers = std::vector<std::pair<std::string, std::function<bool(const RecipeBlock&)>>>;
bool MakeFromRecipe(const std::filesystem::path& path, const char* what,
                    const std::function<bool(const Recipe&)>& prepare, const RecipeHandlers& handlers);
