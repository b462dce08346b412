#include "BufferSlices.h"

namespace {

constexpr int kReferenceBatch = 4096;

} // namespace

TBufferSlices::TBufferSlices(QByteArray& buffer)
{
    // data() first: it detaches a shared buffer, and the slices must refer to the one written into.
    m_data = buffer.isEmpty() ? nullptr : buffer.data();
    m_header = buffer.data_ptr().d_ptr();
}

TBufferSlices::~TBufferSlices()
{
    if (m_reserved > 0)
        m_header->ref_.fetchAndSubRelaxed(m_reserved);
}

AnsiString TBufferSlices::Slice(char* start, qsizetype length)
{
    if (length == 0)
        return {};
    start[length] = '\0';
    if (m_reserved == 0) {
        m_header->ref_.fetchAndAddRelaxed(kReferenceBatch);
        m_reserved = kReferenceBatch;
    }
    --m_reserved;
    return QByteArray(QByteArray::DataPointer(m_header, start, length));
}
