#pragma once

#include <span>

// One named character reference of HTML5: "amp" for "&amp;".
struct THtmlEntity
{
    const char* Name;     // without the '&' and the ';'
    const char16_t* Text; // one or two characters, UTF-16
    bool Legacy;          // also recognised without the ';', as HTML5 reads the old references ("&copy")
};

// Every named reference of HTML5, sorted by name (byte order), for a binary search.
std::span<const THtmlEntity> HtmlEntities();
