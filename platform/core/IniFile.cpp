#include "IniFile.h"

#include "AtomicFile.h"

#include <QFile>

#include <limits>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

AnsiString trimmed(const AnsiString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool sameName(const AnsiString& a, const AnsiString& b)
{
    return a.size() == b.size() && UpperCase1251(a) == UpperCase1251(b);
}

// The section name of a "[name]" line, or a null text when the line is no section header.
AnsiString sectionName(const AnsiString& line)
{
    const AnsiString t = trimmed(line);
    if (!t.startsWith('['))
        return {};
    const qsizetype close = t.indexOf(']');
    const AnsiString name = trimmed(t.mid(1, close < 0 ? -1 : close - 1));
    return name.isNull() ? AnsiString("") : name;
}

bool splitEntry(const AnsiString& line, AnsiString& key, AnsiString& value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    key = trimmed(line.left(eq));
    value = trimmed(line.mid(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return true;
}

} // namespace

bool ParseInteger32(const AnsiString& text, qint32& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+')) {
        negative = text.at(i) == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<qint32>::max())
        return false;
    value = static_cast<qint32>(signedValue);
    return true;
}

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load()
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        AnsiString line = content.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(line);
        start = end + 1;
    }
    return true;
}

IniFile::Position IniFile::find(const AnsiString& section, const AnsiString& key) const
{
    Position pos;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const AnsiString& line = m_lines.at(i);
        const AnsiString name = sectionName(line);
        if (!name.isNull()) {
            if (inSection)
                break; // the first section of that name is the one
            inSection = sameName(name, section);
            if (inSection) {
                pos.sectionLine = i;
                pos.lastEntry = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed(line).isEmpty())
            pos.lastEntry = i;
        AnsiString k, v;
        if (pos.keyLine < 0 && splitEntry(line, k, v) && sameName(k, key))
            pos.keyLine = i;
    }
    return pos;
}

bool IniFile::hasKey(const AnsiString& section, const AnsiString& key) const
{
    return find(section, key).keyLine >= 0;
}

AnsiString IniFile::readString(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) const
{
    const Position pos = find(section, key);
    if (pos.keyLine < 0)
        return defaultValue;
    AnsiString k, v;
    splitEntry(m_lines.at(pos.keyLine), k, v);
    return v;
}

qint32 IniFile::readInteger(const AnsiString& section, const AnsiString& key, qint32 defaultValue) const
{
    qint32 value = 0;
    if (!ParseInteger32(readString(section, key, AnsiString()), value))
        return defaultValue;
    return value;
}

bool IniFile::readBool(const AnsiString& section, const AnsiString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    const AnsiString entry = key + '=' + value;
    const Position pos = find(section, key);
    if (pos.keyLine >= 0) {
        m_lines[pos.keyLine] = entry;
    } else if (pos.sectionLine >= 0) {
        m_lines.insert(pos.lastEntry + 1, entry);
    } else {
        m_lines.append('[' + section + ']');
        m_lines.append(entry);
    }
}

void IniFile::writeInteger(const AnsiString& section, const AnsiString& key, qint32 value)
{
    writeString(section, key, AnsiString::number(value));
}

void IniFile::writeBool(const AnsiString& section, const AnsiString& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::save() const
{
    QByteArray content;
    for (const AnsiString& line : m_lines)
        content += line + "\r\n";
    SaveFileAtomically(m_path, content);
}
