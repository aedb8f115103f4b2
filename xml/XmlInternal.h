// Helpers shared by the parser's implementation files; not part of the public interface.
#pragma once

#include <stdint.h>

// The comparison of CompareNoCaseEscaped: the position after the matched text, or null.
const char16_t* MatchNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                   char16_t escape);

// FindTextNoCaseEscaped that also stores the position after the matched text in `matchEnd` (the
// end of the text when nothing matches).
const char16_t* FindMatchNoCaseEscaped(const char16_t* text, const char16_t* pattern, int32_t count,
                                       char16_t escape, const char16_t** matchEnd);
