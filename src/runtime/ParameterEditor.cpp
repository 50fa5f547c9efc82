/*
 * Keeps a table of named tuning values, each an int or a float stored with its maximum, minimum
 * and step. build fills the table through addInt and addFloat, which both end in add, where the
 * entry, its name and its four cells are allocated separately from the heap. Reads search the
 * table by name and convert the cell from the entry's kind to the type asked for. The free
 * functions at the end do the same through the shared editorInstance, and a missing name reads as
 * zero.
 */
#include "runtime/ParameterEditor.h"

#include "runtime/Memory.h"

#include <cstring>
#include <new>

namespace ParamEdit {

// While this is null, the param functions below treat every name as missing.
ParameterEditor* editorInstance = nullptr;

namespace {

// Entries and cells come from the calling thread's default heap, 4-byte aligned.
void* allocCell(size_t size) { return memAlloc(size, kHeapThreadDefault, 4, 0); }

// Copies four raw bytes, so one function serves both int and float; the entry's kind is what later
// tells them apart.
void* newCell(const void* bytes)
{
    void* cell = allocCell(4);
    if (cell)
        std::memcpy(cell, bytes, 4);
    return cell;
}

// Also takes a half-built entry from add, since memFree ignores null parts. The entry was built by
// placement new in memAlloc memory, so its destructor is called by hand before the block is
// released.
void freeEntry(ParameterEntry* entry)
{
    if (!entry)
        return;
    memFree(entry->value);
    memFree(entry->maximum);
    memFree(entry->minimum);
    memFree(entry->step);
    memFree(entry->name);
    entry->~ParameterEntry();
    memFree(entry);
}

} // namespace

ParameterEditor::~ParameterEditor()
{
    for (ParameterEntry* entry : entries_)
        freeEntry(entry);
    entries_.clear();
}

void ParameterEditor::build()
{
    addFloat("GroundAnimSpeedRatio", 1.0f, 10.0f, 0.1f, 0.01f);
    addFloat("NubiEraseSpeedRatio", 1.03f, 10.0f, 0.1f, 0.01f);
    addFloat("OjamaNubiEraseSpeedRatio", 1.65f, 10.0f, 0.1f, 0.01f);
    addFloat("OjamaFallPowerRatio", 0.13f, 10.0f, 0.1f, 0.01f);
    addInt("ControllWaitFrame", 1, 120, 0, 1);
    addInt("SeWaitFrame", 22, 120, 0, 1);
    addInt("FireWaitFrame", 30, 120, 0, 1);
    addInt("EffectWaitFrame", 24, 120, 0, 1);
    addInt("chainEffectFirst", 5, 50, 0, 1);
    addInt("chainEffectSecond", 10, 50, 0, 1);
    addInt("chainEffectThird", 15, 50, 0, 1);
    addInt("numOjamaForFieldDamage", 30, 50, 1, 1);
}

// Passing addresses of the parameters is fine because add copies the bytes before it returns.
void ParameterEditor::addInt(const char* name, int value, int maximum, int minimum, int step)
{
    add(ParameterEntry::kInt, name, &value, &maximum, &minimum, &step);
}

void ParameterEditor::addFloat(const char* name, float value, float maximum, float minimum, float step)
{
    add(ParameterEntry::kFloat, name, &value, &maximum, &minimum, &step);
}

void ParameterEditor::add(int kind, const char* name, const void* value, const void* maximum,
                          const void* minimum, const void* step)
{
    // The entry holds pointers: it needs their alignment, which a 4-byte cell does not give.
    void* memory = memAlloc(sizeof(ParameterEntry), kHeapThreadDefault, alignof(ParameterEntry), 0);
    if (!memory)
        return;
    ParameterEntry* entry = new (memory) ParameterEntry;
    entry->kind = kind;
    // The terminator is copied too, as find runs strlen on the stored name.
    const size_t nameBytes = std::strlen(name) + 1;
    entry->name = static_cast<char*>(allocCell(nameBytes));
    if (entry->name)
        std::memcpy(entry->name, name, nameBytes);
    entry->value = newCell(value);
    entry->maximum = newCell(maximum);
    entry->minimum = newCell(minimum);
    entry->step = newCell(step);
    // An entry missing a part would read as garbage later; out of memory, the value is left
    // out and reads as missing.
    if (!entry->name || !entry->value || !entry->maximum || !entry->minimum || !entry->step) {
        freeEntry(entry);
        return;
    }
    entries_.push_back(entry);
}

// Exact, case-sensitive match in insertion order, so the earliest of two equal names wins. The
// entry stays owned by the editor.
const ParameterEntry* ParameterEditor::find(const char* name) const
{
    if (!name)
        return nullptr;
    const size_t length = std::strlen(name);
    for (const ParameterEntry* entry : entries_) {
        if (std::strlen(entry->name) == length && std::memcmp(entry->name, name, length) == 0)
            return entry;
    }
    return nullptr;
}

namespace {

// A value cell read as the asked type, converted from the entry's own kind.
template <typename T>
T cellAs(const ParameterEntry& entry)
{
    if (entry.kind == ParameterEntry::kFloat) {
        float f;
        std::memcpy(&f, entry.value, 4);
        // Conversion to int drops the fraction: 1.65 reads as 1 and 0.13 as 0.
        return static_cast<T>(f);
    }
    int i;
    std::memcpy(&i, entry.value, 4);
    return static_cast<T>(i);
}

// A miss still writes zero to out; only the result tells it from a stored zero. With a null out
// this is a plain existence test.
template <typename T>
bool lookupAs(const ParameterEditor* editor, const char* name, T* out)
{
    const ParameterEntry* entry = editor ? editor->find(name) : nullptr;
    if (out)
        *out = entry ? cellAs<T>(*entry) : T{};
    return entry != nullptr;
}

} // namespace

bool ParameterEditor::lookupInt(const char* name, int* out) const { return lookupAs(this, name, out); }

bool ParameterEditor::lookupFloat(const char* name, float* out) const { return lookupAs(this, name, out); }

} // namespace ParamEdit

bool paramLookupInt(const char* name, int* out)
{
    return ParamEdit::lookupAs(ParamEdit::editorInstance, name, out);
}

bool paramLookupFloat(const char* name, float* out)
{
    return ParamEdit::lookupAs(ParamEdit::editorInstance, name, out);
}

int paramGetInt(const char* name)
{
    int value = 0;
    paramLookupInt(name, &value);
    return value;
}

float paramGetFloat(const char* name)
{
    float value = 0.0f;
    paramLookupFloat(name, &value);
    return value;
}
