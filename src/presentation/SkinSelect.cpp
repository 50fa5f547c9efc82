/*
 * Defines the one global reference that shares the current record and keeps it alive.
 */
#include "presentation/SkinSelect.h"

RefPtr<RefCounted> skinSelect;
