#pragma once

// What the cabinet overlays ask of the online services: whether the game server's last
// answer was good and whether the link reports the matching server available.

// The game server's last answer was good (false without an online-service manager).
bool cabinetServerOk();
// The manager's link exists and reports the matching server available (false without a
// manager or a link).
bool cabinetMatchingAvailable();

// The query behind cabinetMatchingAvailable: the manager's link, asked. Tests that have no
// running link put their own in its place and set it back to cabinetLinkQuery.
extern bool (*cabinetMatchingQuery)();
bool cabinetLinkQuery();
