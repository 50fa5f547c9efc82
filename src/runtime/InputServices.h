#pragma once

// What the input service needs from the user-id services: it creates the user-id manager
// and the user table when it sets up its devices, lets the table follow sign-ins every
// time it polls and releases both with its devices. Until the user services exist these
// only keep the made/released bookkeeping.

// Make the user-id manager and the user table and synchronise the table once; false when
// the manager could not be initialised (it is then deleted).
bool inputUserServicesCreate();
// Let the manager and the table follow sign-ins and slot changes (every poll).
void inputUserServicesUpdate();
// Release the table and the manager.
void inputUserServicesRelease();
// Whether the services are made (for tests).
bool inputUserServicesExist();
