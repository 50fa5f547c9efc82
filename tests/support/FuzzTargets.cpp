#include "FuzzTargets.h"

#include "ArchiveFuzzTarget.h"
#include "CabinetFuzzTargets.h"
#include "DdsFuzzTarget.h"
#include "SaveDataFuzzTargets.h"
#include "SoundFuzzTargets.h"
#include "StunTurnFuzzTarget.h"

#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"

const std::vector<FuzzTarget>& fuzzTargets()
{
    static const std::vector<FuzzTarget> table = {
        {"archive", archiveFuzzTestOneInput, archiveFuzzSeeds},
        {"dds", ddsFuzzTestOneInput, ddsFuzzSeeds},
        {"wave_bank", waveBankFuzzTestOneInput, waveBankFuzzSeeds},
        {"adx", adxFuzzTestOneInput, adxFuzzSeeds},
        {"player_save", PlayerSaveFile::fuzzOneInput, playerSaveFuzzSeeds},
        {"replay_library", replayLibraryFuzzOneInput, replayLibraryFuzzSeeds},
        {"cabinet_settings", cabinetSettingsFuzzTestOneInput, cabinetSettingsFuzzSeeds},
        {"backup_record", backupRecordFuzzTestOneInput, backupRecordFuzzSeeds},
        {"stun_turn_answer", stunTurnAnswerFuzzTestOneInput, stunTurnAnswerFuzzSeeds},
    };
    return table;
}
