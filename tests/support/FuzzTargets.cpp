/*
 * Gathers fuzz entries declared across the headers below into one table, so that a caller can walk
 * them without knowing each by its function. A row holds only a name and two function pointers, so
 * building the table runs no entry and makes no seeds. A caller first calls a row's seeds function
 * for its inputs, then hands the bytes of each, changed or not, to the same row's entry.
 */
#include "FuzzTargets.h"

#include "ArchiveFuzzTarget.h"
#include "CabinetFuzzTargets.h"
#include "ChainSeedFuzzTarget.h"
#include "DdsFuzzTarget.h"
#include "FontFuzzTarget.h"
#include "HttpDataFuzzTarget.h"
#include "LinkPacketFuzzTarget.h"
#include "LinkPeerMessageFuzzTarget.h"
#include "LinkServerJsonFuzzTarget.h"
#include "MatchingPeerMessageFuzzTarget.h"
#include "NetPlayFuzzTarget.h"
#include "OnlineAnswerFuzzTarget.h"
#include "PeerPacketFuzzTarget.h"
#include "ReplayFuzzTarget.h"
#include "SaveDataFuzzTargets.h"
#include "ScriptFuzzTarget.h"
#include "SoundFuzzTargets.h"
#include "StunTurnFuzzTarget.h"
#include "SwifFuzzTarget.h"
#include "TextTableFuzzTarget.h"

#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"

const std::vector<FuzzTarget>& fuzzTargets()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows are filled by position: name, entry, seeds. The name also becomes part of a
    // program name and picks a corpus folder, so it must be unique, and renaming a row moves both.
    // A member function such as PlayerSaveFile::fuzzOneInput fits here only because it is static.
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
        {"chain_seed", chainSeedFuzzTestOneInput, chainSeedFuzzSeeds},
        {"font", fontFuzzTestOneInput, fontFuzzSeeds},
        {"text_table", textTableFuzzTestOneInput, textTableFuzzSeeds},
        {"swif", swifFuzzTestOneInput, swifFuzzSeeds},
        {"net_play", netPlayFuzzTestOneInput, netPlayFuzzSeeds},
        {"peer_packet", peerPacketFuzzTestOneInput, peerPacketFuzzSeeds},
        {"http_data", httpDataFuzzTestOneInput, httpDataFuzzSeeds},
        {"link_packet", linkPacketFuzzTestOneInput, linkPacketFuzzSeeds},
        {"link_peer_message", linkPeerMessageFuzzTestOneInput, linkPeerMessageFuzzSeeds},
        {"link_server_json", linkServerJsonFuzzTestOneInput, linkServerJsonFuzzSeeds},
        {"online_answer", onlineAnswerFuzzTestOneInput, onlineAnswerFuzzSeeds},
        {"event_script", scriptFuzzTestOneInput, scriptFuzzSeeds},
        {"replay_block", replayFuzzTestOneInput, replayFuzzSeeds},
        {"matching_peer_message", matchingPeerMessageFuzzTestOneInput, matchingPeerMessageFuzzSeeds},
    };
    return table;
}
