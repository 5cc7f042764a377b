// Recipe: the readable source of a generated sound or music track, in the
// engine's text syntax: "$key value ..." entries, "{ ... }" blocks of entries
// after a key, values as bare tokens or double-quoted strings, "//" comments
// to the end of the line and an optional "end_file".
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

struct RecipeEntry {
    std::string key;  // without the '$'
    std::vector<std::string> values;
    std::vector<RecipeEntry> children;  // the block after the values, if any

    // Value i as a number, or the fallback when it is missing or no number.
    double Number(size_t i, double fallback) const;
    // Value i as text, or the fallback.
    std::string Text(size_t i, const std::string& fallback) const;
    // Every value as a whole number.
    std::vector<int> Integers() const;
};

// One key of a record and how its entry sets the record: the parse table of
// a recipe block.
template <class T>
struct RecipeKey {
    const char* key;
    void (*read)(T& into, const RecipeEntry& entry);
};

// Sets the record from the entry through the table; false (with a message)
// for a key the table does not know.
template <class T, size_t N>
bool ReadRecipeKey(const RecipeKey<T> (&table)[N], T& into, const RecipeEntry& entry, std::string& error)
{
    auto known =
        std::find_if(std::begin(table), std::end(table), [&](const RecipeKey<T>& k) { return entry.key == k.key; });
    if (known == std::end(table)) {
        error = "unknown key $" + entry.key;
        return false;
    }
    known->read(into, entry);
    return true;
}

// Reads a recipe file into a root entry holding its top-level entries. False
// (with a message in error) when the file cannot be read or a block is not
// closed.
bool ReadRecipe(const char* path, RecipeEntry& root, std::string& error);
// The same over text in memory (the name only labels messages).
bool ParseRecipe(const char* name, const char* text, size_t size, RecipeEntry& root, std::string& error);
// A number value, or the fallback when the text is not a whole number.
double ParseNumber(const std::string& text, double fallback);
