#include "LineSink.h"

#include "AtomicFile.h"

#include <utility>

LineSink::~LineSink() = default;

TextFileSink::TextFileSink(QString path) : m_path(std::move(path)) {}

void TextFileSink::WriteLine(const AnsiString& line)
{
    m_text += line;
    m_text += "\r\n";
}

void TextFileSink::Finish()
{
    SaveFileAtomically(m_path, m_text);
}
