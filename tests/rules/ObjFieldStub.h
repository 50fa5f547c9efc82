/*
 * Lets a test drive game objects without the real field: the test creates them with make() or
 * setCell(), calls tick(), and reads back cells, counters and lists. While an object updates it
 * calls back into this class, which may move it, create others or delete it. The owned list holds
 * the lifetimes, while the cells only point at the objects. Heights are measured from row 3, so a
 * position y of 0 lies in row 3 and the floor in row 15 has its top at 12.
 */
#pragma once

#include "rules/ColorNubi.h"
#include "rules/MatchServices.h"
#include "rules/NubiObjBase.h"
#include "rules/IObjField.h"
#include "rules/OjamaNubi.h"

#include <string>
#include <vector>

// A small stand-in field for driving objects: an 8 x 16 grid with walls, cells written the
// simple way, and a record of every request the objects make.
class ObjFieldStub : public Nubi::Field::IObjField {
public:
    ObjFieldStub()
    {
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 8; ++c) {
                Nubi::FieldCell& cell = cells[r][c];
                cell.column = static_cast<uint8_t>(c);
                cell.row = static_cast<uint8_t>(r);
                cell.index = static_cast<uint16_t>(c + r * 8);
                // The walls leave columns 1 to 6 and rows 0 to 14 free; the top has no wall.
                if (c == 0 || c == 7 || r == 15) cell.kind = Nubi::kKindWall;
            }
    }

    ~ObjFieldStub() override
    {
        // Objects that deleteObject freed have already left the list, so this deletes just the
        // rest, including persistent ones.
        for (Nubi::Obj::NubiObjBase* object : owned) delete object;
    }

    // Create an object of a kind in a cell, resting or in another state.
    template <class T, class... Args>
    T* make(int column, int row, Args... args)
    {
        // The field keeps ownership, so a test must not delete the returned pointer, and the
        // pointer dies with deleteObject or the field.
        T* object = new T(this, column, row, args...);
        owned.push_back(object);
        write(object, column, row);
        return object;
    }

    void write(Nubi::Obj::NubiObjBase* object, int column, int row)
    {
        // Outside the grid nothing changes, not even the object's own column and row. The cell the
        // object came from is not cleared here; callers that move an object do that first with
        // removeFromCell.
        Nubi::FieldCell* cell = cellAt(column, row);
        if (!cell) return;
        cell->kind = object->getKind();
        cell->object = object;
        object->setColumn(column);
        object->setRow(row);
    }

    // Update every live object once, like the field's column scan.
    void tick()
    {
        // update() can reach setCell or deleteObject, which change owned and would break a loop
        // over it. The loop runs over a copy, and isOwned skips objects deleted earlier in the
        // same tick.
        const std::vector<Nubi::Obj::NubiObjBase*> now = owned;
        for (Nubi::Obj::NubiObjBase* object : now)
            if (isOwned(object)) object->update();
    }

    bool isOwned(Nubi::Obj::NubiObjBase* object) const
    {
        // Compares addresses without following them, so it may be asked about an object that is
        // already deleted.
        for (Nubi::Obj::NubiObjBase* o : owned)
            if (o == object) return true;
        return false;
    }

    float getSpeedFactor() override { return speedFactor; }
    int getStoredWidth() override { return 8; }
    int getStoredHeight() override { return 16; }
    int getTopRow() override { return topRow; }
    Nubi::FieldCell* cellAt(int column, int row) override
    {
        if (column < 0 || column >= 8 || row < 0 || row >= 16) return nullptr;
        return &cells[row][column];
    }
    void removeFromCell(Nubi::Obj::NubiObjBase* object) override
    {
        Nubi::FieldCell* cell = cellAt(object->getColumn(), object->getRow());
        // The cell is emptied only while it still holds this object, so a newer occupant stays.
        if (cell && cell->object == object) {
            cell->object = nullptr;
            cell->kind = Nubi::kKindEmpty;
        }
    }
    void placeObject(Nubi::Obj::NubiObjBase* object) override
    {
        // For example y 8.6 gives row 11, and y 12.5 would give row 15, the floor, so it is held
        // at 14.
        int row = static_cast<int>(object->getPosition().y + 3.0f);
        if (row > 14) row = 14;
        Nubi::FieldCell* cell = cellAt(object->getColumn(), row);
        object->setRow(row);
        // An occupied cell keeps its object; the moving object then only takes over the row
        // number.
        if (cell && !cell->object) write(object, object->getColumn(), row);
        object->storeY();
    }
    void settleObject(Nubi::Obj::NubiObjBase* object) override
    {
        // Unlike placeObject, this leaves the old cell first and then takes the target cell
        // whatever it holds.
        removeFromCell(object);
        const int row = 3 + static_cast<int>(object->getPosition().y);
        write(object, object->getColumn(), row);
        object->storeY();
    }
    // Only the request is counted; no links are computed, so a test that needs links sets them
    // itself.
    void updateLinks(Nubi::Obj::NubiObjBase*) override { ++linkUpdates; }
    void removeLinks(Nubi::Obj::NubiObjBase* object) override
    {
        ++linkRemovals;
        object->clearLinks();
    }
    bool isSupported(Nubi::Obj::NubiObjBase* object) override
    {
        int r = object->getRow();
        if (r > 14) r = 14;
        const Nubi::FieldCell* below = cellAt(object->getColumn(), r + 1);
        if (!below || below->kind == Nubi::kKindEmpty) return false;
        if (below->object && below->object->isFalling()) return false;
        // A wall has no object, so its top comes from its row: the floor gives 15 - 3 = 12. An
        // object of height 1 at y 11 leaves a gap of 0 and is supported, while at y 10.5 the gap
        // is 0.5 and it is not.
        const float top = below->object ? below->object->getPosition().y : static_cast<float>(r + 1 - 3);
        return top - (object->getPosition().y + object->height()) < 0.1f;
    }
    void deleteObject(Nubi::Obj::NubiObjBase* object) override
    {
        removeFromCell(object);
        ++deletions;
        // A persistent object loses its cell and is counted, but stays owned and keeps being
        // updated by tick().
        if (object->isPersistent()) return;
        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i] == object) {
                owned.erase(owned.begin() + static_cast<long>(i));
                delete object;
                return;
            }
    }
    Nubi::Obj::NubiObjBase* setCell(int column, int row, int kind, int state) override
    {
        Nubi::FieldCell* cell = cellAt(column, row);
        // The old occupant goes before the kind is looked at, so a kind that creates nothing
        // empties the cell and returns null.
        if (cell && cell->object) deleteObject(cell->object);
        Nubi::Obj::NubiObjBase* object = nullptr;
        if (kind >= 1 && kind <= 5) object = new Nubi::Obj::ColorNubi(this, column, row, kind);
        else if (kind == Nubi::kKindOjama) object = new Nubi::Obj::OjamaNubi(this, column, row);
        if (!object) return nullptr;
        owned.push_back(object);
        object->setState(state);
        write(object, column, row);
        created.push_back(kind);
        return object;
    }
    void addToDrawList(Nubi::Obj::NubiObjBase*) override {}
    void landingReaction(int column, int row, float size, int sound) override
    {
        landings.push_back({column, row, size, sound});
    }
    float initialFallSpeed() override { return 0.5f; }
    float initialFallAccel() override { return 0.5f; }
    int random(int n) override
    {
        // The answer is fixed so that runs repeat: 6 gives 3, 2 gives 1, and 1 or less gives 0.
        // The recorded bounds show how many draws were made and in which order.
        draws.push_back(n);
        return n > 1 ? n / 2 : 0;
    }
    void raisePop(Nubi::Obj::NubiObjBase*) override { ++pops; }
    void stackSqueeze(Nubi::Obj::NubiObjBase*) override {}
    float computeLandingY(Nubi::Obj::NubiObjBase*) override { return 0.0f; }
    void countStep() override { ++garbageCount; }
    int getIdleSprite() override { return idleSprite; }
    void startDamageShake(int amount) override { damageShakes.push_back(amount); }
    void setColumnShake(int column, int amplitude) override { columnShakes.push_back({column, amplitude}); }
    int playVoice(int index) override
    {
        voices.push_back(index);
        return -1;
    }
    float getRowOffset(int) override { return rowOffset; }
    int restingAnimSelector() override { return 0; }
    uint32_t ruleFlags() override { return flags; }
    Nubi::Player::IPlayer* getPlayer() override { return player; }
    int playerSlot() override { return 1; }
    Nubi::Effect::Base* effects() override { return effect; }
    void requestVibration(int pattern) override { vibrations.push_back(pattern); }

    struct Landing {
        int column, row;
        float size;
        int sound;
    };

    // Indexed row first, although the methods take the column first.
    Nubi::FieldCell cells[16][8];
    std::vector<Nubi::Obj::NubiObjBase*> owned;
    float speedFactor = 1.0f;
    int topRow = 2;
    float rowOffset = 0.0f;
    uint32_t flags = 0;
    int idleSprite = 160;
    Nubi::Player::IPlayer* player = nullptr;
    Nubi::Effect::Base* effect = nullptr;
    int linkUpdates = 0;
    int linkRemovals = 0;
    int deletions = 0;
    int pops = 0;
    int garbageCount = 0;
    std::vector<int> created;
    std::vector<Landing> landings;
    std::vector<int> draws;
    std::vector<int> damageShakes;
    std::vector<std::pair<int, int>> columnShakes;
    std::vector<int> voices;
    std::vector<int> vibrations;
};
