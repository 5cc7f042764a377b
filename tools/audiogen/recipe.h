// Recipe: the readable source of a generated sound or music track, in the
// engine's text syntax: "$key value ..." entries, "{ ... }" blocks of entries
// after a key, values as bare tokens or double-quoted strings, "//" comments
// to the end of the line and an optional "end_file".
#pragma once

#include <string>
#include <vector>

struct RecipeEntry {
    std::string key;  // without the '$'
    std::vector<std::string> values;
    std::vector<RecipeEntry> children;  // the block after the values, if any

    // The first child entry of the key, or null.
    const RecipeEntry* Find(const char* name) const;
    // Value i of the first child entry of the key, or the fallback.
    double Number(const char* name, double fallback, size_t i = 0) const;
    std::string Text(const char* name, const std::string& fallback, size_t i = 0) const;
};

// Reads a recipe file into a root entry holding its top-level entries. False
// (with a message in error) when the file cannot be read or a block is not
// closed.
bool ReadRecipe(const char* path, RecipeEntry& root, std::string& error);
// The same over text in memory (the name only labels messages).
bool ParseRecipe(const char* name, const char* text, size_t size, RecipeEntry& root, std::string& error);
// A number value, or the fallback when the text is not a whole number.
double ParseNumber(const std::string& text, double fallback);
