#pragma once
// Zorvanta::LinkedString: one text line as an item of a FifoList.
//
// Thread roles: [control].

#include "base/String.h"

namespace Zorvanta {

class LinkedString {
public:
    explicit LinkedString(const char* text)
        : text(text)
    {
    }
    explicit LinkedString(const String& text)
        : text(text)
    {
    }
    // Copies the text only; the copy is in no list.
    LinkedString(const LinkedString& other)
        : text(other.text)
    {
    }
    LinkedString& operator=(const LinkedString&) = delete;

    // Replaces every occurrence of one byte of the text by another.
    void FindReplaceChar(char from, char to);

    LinkedString* next = nullptr;
    LinkedString* prev = nullptr;
    String text;
};

} // namespace Zorvanta
