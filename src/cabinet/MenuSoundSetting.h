#pragma once

#include "cabinet/MenuPageBase.h"
#include "online/SoundSettings.h"

namespace gameTestMode {

// The sound page: the volume, a restore of full volume, and the exit that stores it.
class MenuSoundSetting : public MenuPageBase {
public:
    explicit MenuSoundSetting(const PageTexts& texts);
    bool input(const Input& in) override;

private:
    SoundSettings copy_;
};

} // namespace gameTestMode
