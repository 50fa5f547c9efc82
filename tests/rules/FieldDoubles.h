#pragma once

#include "rules/Fire.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiFieldListener.h"
#include "rules/OjamaGauge.h"
#include "rules/PairObj.h"
#include "rules/PlayerInterface.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <memory>
#include <string>
#include <vector>

// What a field test puts around a field without a match: cell layouts, a scripted piece
// operator, and doubles that record what the field tells its listeners, the effect dispatcher
// and the projectile launcher. Nothing here needs the match, so a program of the rules engine
// alone can use it.

// Layout rows from the hidden row (2) down to row 14: '.' empty, R G B Y P colours 1 to 5,
// o garbage, h hard garbage.
using Layout = std::vector<std::string>;

// A layout given from the bottom: the last row given is row 14.
inline Layout bottomRows(const Layout& rows)
{
    Layout full(13 - rows.size(), "......");
    full.insert(full.end(), rows.begin(), rows.end());
    return full;
}

inline int kindOfChar(char ch)
{
    switch (ch) {
    case 'R': return 1;
    case 'G': return 2;
    case 'B': return 3;
    case 'Y': return 4;
    case 'P': return 5;
    case 'o': return Nubi::kKindOjama;
    case 'h': return Nubi::kKindHardOjama;
    default: return 0;
    }
}

// Put a layout (hidden row to row 14) into a field's cells.
inline void loadLayout(Nubi::Field::NubiFieldBase* field, const Layout& rows)
{
    int32_t kinds[13][6] = {};
    for (size_t r = 0; r < rows.size() && r < 13; ++r)
        for (size_t c = 0; c < rows[r].size() && c < 6; ++c) kinds[r][c] = kindOfChar(rows[r][c]);
    field->loadCells(kinds);
}

// What a field reads of its player: a rules player of slot 0 with the classic chain power, and
// its score and garbage gauge.
struct FieldPlayer {
    std::unique_ptr<Nubi::Player::RulesPlayer> player;
    std::unique_ptr<Nubi::Score::Base> score;
    std::unique_ptr<Nubi::OjamaGauge::NubiOjamaGaugeBase> gauge;

    void buildPlayer(const RuleRecord& rule)
    {
        player = std::make_unique<Nubi::Player::RulesPlayer>(0, 0, 0, rule);
        player->setChainPower(Nubi::GameMode::classicChainPower(), 32);
        player->seed = 12345;
        score = std::make_unique<Nubi::Score::Base>(nullptr, player.get());
        gauge = std::make_unique<Nubi::OjamaGauge::NubiOjamaGaugeBase>(nullptr, player.get(), true, 0);
        player->score = score.get();
        player->gauges[0] = gauge.get();
    }
};

// What the listener, the effect dispatcher and the launcher heard, in one order.
struct Sequence {
    std::vector<std::string>* log = nullptr;
    void note(const std::string& what)
    {
        if (log) log->push_back(what);
    }
};

class RecordingListener : public Nubi::Field::NubiFieldListener {
public:
    void onFieldEvent(int32_t type) override { push("event" + std::to_string(type)); }
    void onFieldLost() override { push("lost"); }
    void onFieldStopped() override { push("stopped"); }
    void onFieldDestroyed() override { push("destroyed"); }
    void onChainHint(const uint8_t*) override { push("hint"); }
    void onHideChainHint() override { push("hideHint"); }
    void push(const std::string& what)
    {
        log.push_back(what);
        sequence.note(what);
    }
    std::vector<std::string> log;
    Sequence sequence;
};

class RecordingEffect : public Nubi::Effect::Base {
public:
    struct Font {
        int slot;
        float x, y;
        int number, style;
    };
    RecordingEffect() : Base(nullptr) {}
    void reset() override {}
    void fireHit(int, int, int, int, int32_t) override {}
    void chainFont(int slot, float x, float y, int number, int style, int) override
    {
        fonts.push_back({slot, x, y, number, style});
        sequence.note("font" + std::to_string(number));
    }
    int pop(int, float, float, int) override { return ++pops; }
    void allClearFont(int) override
    {
        ++allClearFonts;
        sequence.note("allClear");
    }
    void allClearFontClassic(int) override
    {
        ++allClearClassicFonts;
        sequence.note("allClear");
    }
    void damageField(int) override
    {
        ++damageEffects;
        sequence.note("damage");
    }
    void loseByAttack(int, float duration) override
    {
        blownAway.push_back(duration);
        sequence.note("loseByAttack");
    }
    void ojamaDrop(int slot, float x, float y) override { garbageDrops.push_back({slot, x, y}); }
    std::vector<Font> fonts;
    std::vector<float> blownAway;
    struct Drop {
        int slot;
        float x, y;
    };
    std::vector<Drop> garbageDrops;
    Sequence sequence;
    int pops = 0;
    int allClearFonts = 0;
    int allClearClassicFonts = 0;
    int damageEffects = 0;
};

// The live projectile launcher, recording what the chain effects launch.
class RecordingLauncher : public Nubi::Fire::Manager {
public:
    struct Launch {
        bool offset;
        uint32_t amount;
        int kind;
        uint32_t argument;
    };
    explicit RecordingLauncher(TaskBase* owner) : Manager(owner) {}
    bool attackAll(Nubi::Player::IPlayer*, bool, const Nubi::Fire::AttackRecord& attack, uint32_t, uint32_t flight) override
    {
        launches.push_back({false, attack.amount, attack.kind, flight});
        sequence.note("attack" + std::to_string(attack.amount));
        return true;
    }
    bool launchOffset(Nubi::Player::IPlayer*, const Nubi::Fire::AttackRecord& attack, uint32_t, uint32_t flight) override
    {
        launches.push_back({true, attack.amount, attack.kind, flight});
        sequence.note("offset" + std::to_string(attack.amount));
        return true;
    }
    std::vector<Launch> launches;
    Sequence sequence;
};

// Drops scripted pairs straight onto the stack: each piece is two kinds, a column, and whether
// it stands (second kind on top) or lies (second kind one column right).
class ScriptedOperator : public Nubi::Operate::IOperator {
public:
    struct Piece {
        int first, second, column;
        bool standing;
    };

    explicit ScriptedOperator(Nubi::Field::NubiFieldBase* f) : field(f)
    {
        for (auto& blob : blobs) blob = std::make_unique<Nubi::Obj::PairObj>(f);
    }

    void bufferInput() override {}
    void resume() override {}
    void newPiece() override
    {
        active = next < pieces.size();
        if (!active) return;
        const Piece& p = pieces[next++];
        current = p;
        blobs[0]->setKind(p.first);
        blobs[1]->setKind(p.second);
        blobs[0]->setColumn(p.column);
        blobs[1]->setColumn(p.standing ? p.column : p.column + 1);
    }
    bool step() override
    {
        if (!active) return false;
        // Lower blob first, as the placement order hands a standing pair.
        int top0 = landingRow(blobs[0]->getColumn());
        place(blobs[0].get(), top0);
        if (Nubi::Obj::NubiObjBase* landed = field->addPieceBlob(blobs[0].get())) placed.push_back(landed);
        const int top1 = landingRow(blobs[1]->getColumn());
        place(blobs[1].get(), top1);
        if (Nubi::Obj::NubiObjBase* landed = field->addPieceBlob(blobs[1].get())) placed.push_back(landed);
        active = false;
        ++locked;
        return true;
    }
    bool isActive() const override { return active; }
    void setActive(bool on) override { active = on; }
    int getPieceCount() const override { return 2; }
    Nubi::Obj::PairObj* getPiece(int index) override { return index >= 0 && index < 2 ? blobs[index].get() : nullptr; }
    int getRotation() const override { return 0; }

    // The lowest free row of a column above its stack.
    int landingRow(int column)
    {
        int r = 0;
        while (r + 1 < 16 && field->cellAt(column, r + 1)->kind == Nubi::kKindEmpty) ++r;
        return r;
    }
    static void place(Nubi::Obj::PairObj* blob, int row)
    {
        blob->setRow(row);
        blob->setPosition({static_cast<float>(blob->getColumn() - 1), static_cast<float>(row - 3)});
    }

    Nubi::Field::NubiFieldBase* field;
    std::unique_ptr<Nubi::Obj::PairObj> blobs[2];
    std::vector<Piece> pieces;
    std::vector<Nubi::Obj::NubiObjBase*> placed;
    Piece current{};
    size_t next = 0;
    bool active = false;
    int locked = 0;
};
