#pragma once

// Text conversions between narrow (the C library's locale), wide (UTF-16) and UTF-8 text,
// and splitting of wide text into trimmed fields.

#include <string>
#include <vector>

namespace util::string {

// Narrow text in the current locale to UTF-16; text that cannot be converted gives empty.
void toWide(const std::string& narrow, std::u16string& wide);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
void toUtf8(const std::u16string& wide, std::string& narrow);
// The fields of `text` between whole occurrences of `separator`, each trimmed of blanks
// and tabs; empty fields are dropped.
void split(const std::u16string& text, const std::u16string& separator,
           std::vector<std::u16string>& fields);
// Remove the leading run of characters that belong to `set`.
void trimLeft(std::u16string& text, const std::u16string& set);

} // namespace util::string
