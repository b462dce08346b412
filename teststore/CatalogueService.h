#pragma once

#include "Cp1251.h"

#include <QString>

#include <optional>

// How the headers of containers are read and written; a test counts the calls through it.
class TContainerHeaders
{
public:
    virtual ~TContainerHeaders() = default;
    // The raw comment; false for anything that is not a readable ZIP archive.
    virtual bool ReadComment(const QString& path, AnsiString& comment);
    // Writes the comment of the caption and the description. Raises VelmError naming the file.
    virtual void WriteHeader(const QString& path, const AnsiString& caption, const AnsiString& description);
};

// What installing a container from elsewhere comes to, before anything is copied.
struct TInstallDecision
{
    enum Kind
    {
        Nothing,     // no path, or no file there
        InCatalogue, // the file lies in the catalogue folder already: nothing to copy
        NotATest,    // no ZIP archive with a comment
        Installed,   // the installed file itself under another name (a link to it)
        Free,        // the target name is free: copied there
        Taken,       // another container has the target name: the teacher chooses
    };
    Kind What = Nothing;
    QString Target; // path in the catalogue; for InCatalogue the file's own path
    QString Beside; // Taken: the first free name beside the target
};

// The teacher's answer when the target name is taken.
enum class TInstallAnswer
{
    Replace, // copy over the installed container
    Beside,  // install under the first free name
    Cancel,  // install nothing
};

// What the information box's file name came to.
struct TRenameResult
{
    QString Name;         // the name as typed, ".tst" appended when it did not end so
    bool Renamed = false; // false: refused (not a plain name, taken) or the file system failed
};

// The catalogue's rules on its containers: installing, renaming, headers, damaged and deleted containers. Knows
// no window: the catalogue window asks, turns the outcomes into its boxes and refreshes its list.
class TCatalogueService
{
public:
    // headers: null for the containers' own.
    explicit TCatalogueService(const QString& folder, TContainerHeaders* headers = nullptr);

    const QString& Folder() const { return m_folder; }
    QString PathOf(const QString& name) const { return m_folder + name; }

    // What installing the file at path would do.
    TInstallDecision DecideInstall(const QString& path) const;
    // Carries out a decision of kind Free or Taken (the answer counts only for Taken): the installed path, empty
    // when cancelled or when the decision copies nothing. Raises VelmError when the copy fails; the installed
    // container stays as it was.
    QString Install(const QString& path, const TInstallDecision& decision, TInstallAnswer answer) const;

    // Renames the container to the typed name; an existing file is never replaced.
    TRenameResult Rename(const QString& name, const QString& typed) const;

    // Writes the caption, the description or both into the container's header, keeping the other part as it
    // stands on disk: one read and one write, nothing when neither is given. Raises VelmError naming the file.
    void ChangeHeader(const QString& name, const std::optional<AnsiString>& caption,
                      const std::optional<AnsiString>& description) const;

    // The name a damaged container takes: ".err" appended, which no listing matches.
    static QString DamagedName(const QString& name);
    // Renames a container that cannot be loaded to its damaged name. Raises VelmError when it stays.
    void MarkDamaged(const QString& name) const;

    // Deletes the container; one gone already counts as deleted. Raises VelmError when it stays.
    void Delete(const QString& name) const;

private:
    QString m_folder; // with a trailing slash
    TContainerHeaders* m_headers;
};
