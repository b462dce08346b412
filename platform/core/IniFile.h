#pragma once

#include "Cp1251.h"

#include <QList>
#include <QString>

// A profile (INI) file with the rules of the Windows profile functions: sections and keys are found
// case-insensitively, a write changes one key in place and keeps every other line, lines end in CR LF.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // Reads the file; false when it is missing or cannot be read (the contents are then empty).
    bool load();

    bool hasKey(const AnsiString& section, const AnsiString& key) const;

    // The value with blanks around it and one pair of enclosing quotes removed, or the default.
    AnsiString readString(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) const;

    // A decimal integer with an optional sign; anything else, or a value out of 32-bit range, gives the default.
    qint32 readInteger(const AnsiString& section, const AnsiString& key, qint32 defaultValue) const;

    // An integer; any value other than 0 is true.
    bool readBool(const AnsiString& section, const AnsiString& key, bool defaultValue) const;

    void writeString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
    void writeInteger(const AnsiString& section, const AnsiString& key, qint32 value);
    void writeBool(const AnsiString& section, const AnsiString& key, bool value);

    // Replaces the file atomically; raises VelmError naming the file when it cannot be written.
    void save() const;

private:
    struct Position
    {
        qsizetype sectionLine = -1; // index of the "[section]" line
        qsizetype keyLine = -1;     // index of the "key=value" line
        qsizetype lastEntry = -1;   // last non-blank line of the section
    };

    Position find(const AnsiString& section, const AnsiString& key) const;

    QString m_path;
    QList<AnsiString> m_lines;
};

// Parses a decimal integer with an optional sign, the whole text; false when it is not one.
bool ParseInteger32(const AnsiString& text, qint32& value);
