#pragma once

#include "Cp1251.h"

// Hands out texts that share one buffer instead of owning a copy each: a reader decodes a file in place and
// each text is a slice of it. A slice behaves as any AnsiString (a change detaches it); the buffer lives as
// long as the last slice. Each slice holds one reference to the buffer; they are taken in batches, and the
// unused rest is given back when the slicer goes.
class TBufferSlices
{
public:
    // The buffer must not be reallocated while slices are handed out (set its size before).
    explicit TBufferSlices(QByteArray& buffer);
    ~TBufferSlices();
    TBufferSlices(const TBufferSlices&) = delete;
    TBufferSlices& operator=(const TBufferSlices&) = delete;

    // The bytes from start, ending in a zero byte written at start[length], which must be a byte of the buffer
    // or its terminator (a line end the text no longer needs).
    AnsiString Slice(char* start, qsizetype length);

    // Where the buffer's bytes begin, after any detach.
    char* Data() const { return m_data; }

private:
    QTypedArrayData<char>* m_header = nullptr;
    char* m_data = nullptr;
    int m_reserved = 0;
};
