/*
 * Changes a line's text in place; its list links stay untouched.
 */
#include "base/LinkedString.h"

namespace Zorvanta {

void LinkedString::FindReplaceChar(char from, char to)
{
    text.Replace(from, to);
}

} // namespace Zorvanta
