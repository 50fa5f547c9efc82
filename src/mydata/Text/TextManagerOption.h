#pragma once

#include "mydata/Text/TextManagerRows.h"

namespace MyData::Text::Option {

// The option screen's texts: its help line, popup message and saving message.
class TextManagerOption : public TextManagerRows {
public:
    using TextManagerRows::TextManagerRows;
};

} // namespace MyData::Text::Option
