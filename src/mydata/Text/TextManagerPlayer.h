#pragma once

#include "mydata/Text/TextManagerRows.h"

namespace MyData::Text::Player {

// The player screen's texts: its help line, popup message and saving message.
class TextManagerPlayer : public TextManagerRows {
public:
    using TextManagerRows::TextManagerRows;
};

} // namespace MyData::Text::Player
