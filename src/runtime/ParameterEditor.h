#pragma once

#include <cstdint>
#include <vector>

namespace ParamEdit {

// One named tuning value with its limits and edit step. The cells are 4 bytes each and hold
// an int or a float according to the kind.
struct ParameterEntry {
    enum Kind : int { kInt = 0, kFloat = 1 };

    int kind = kInt;
    char* name = nullptr;
    void* value = nullptr;
    void* maximum = nullptr;
    void* minimum = nullptr;
    void* step = nullptr;
};

// The list of named game-tuning values. The game only reads them; kind, limits and step
// are kept so that a tuning tool could edit them.
class ParameterEditor {
public:
    ParameterEditor() = default;
    // Frees every cell, name and entry.
    virtual ~ParameterEditor();

    ParameterEditor(const ParameterEditor&) = delete;
    ParameterEditor& operator=(const ParameterEditor&) = delete;

    // Create the twelve tuning values in their fixed order. A second build appends a second
    // set; lookups keep finding the first.
    void build();

    // The first entry whose name has exactly the bytes of `name`; null when none.
    const ParameterEntry* find(const char* name) const;
    // The value of the first entry named `name`, converted to the asked type; false (and 0)
    // when no entry has that name.
    bool lookupInt(const char* name, int* out) const;
    bool lookupFloat(const char* name, float* out) const;

    const std::vector<ParameterEntry*>& entries() const { return entries_; }

private:
    void addInt(const char* name, int value, int maximum, int minimum, int step);
    void addFloat(const char* name, float value, float maximum, float minimum, float step);
    void add(int kind, const char* name, const void* value, const void* maximum,
             const void* minimum, const void* step);

    std::vector<ParameterEntry*> entries_;
};

// The editor of the running match (the match manager creates and deletes it); null outside
// matches.
extern ParameterEditor* editorInstance;

} // namespace ParamEdit

// Look a tuning value up in the current editor. False, with 0 stored, when there is no
// editor or no value of that name (compared by length and bytes).
bool paramLookupInt(const char* name, int* out);
bool paramLookupFloat(const char* name, float* out);
// The same, giving 0 when the value is missing.
int paramGetInt(const char* name);
float paramGetFloat(const char* name);
