#pragma once

// Store the local player's save data after a screen changed a saved value: through the
// save-data utility when it runs (it retries a store its writer cannot take yet), else
// directly, waiting for a busy writer so that the change is never left behind.
void saveDataCommit();
