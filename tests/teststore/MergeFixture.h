#pragma once

#include "TestMerge.h"
#include "TestModel.h"

#include "ContainerFixture.h"

#include <QList>
#include <QString>
#include <QStringList>

// A started store in a fresh program folder with a catalogue folder Tests/ of containers made by the test.
class MergeFixture : public ContainerFixture
{
protected:
    void SetUp() override;

    QString catalogueFolder() const;
    QString catalogued(const QString& fileName) const;

    // Installs a test of the given questions (texts "<prefix> 0", "<prefix> 1", ...); a question whose number
    // is in withPictures gets a picture named pictureName (or "<prefix>-<n>.png") with bytes of its own.
    // Adds the container to rows() and returns its row.
    int install(const QString& fileName, const QString& caption, const QString& prefix, int questions,
                const QList<int>& withPictures = {}, const QString& pictureName = {});

    // The picture bytes that install gave question n of the prefix.
    static QByteArray pictureBytes(const QString& prefix, int n);

    static AnsiString questionText(const QString& prefix, int n);

    // Question texts of an installed container, or {"<unreadable>"}.
    QStringList questionsOf(const QString& fileName) const;

    // Every file of the catalogue folder, hidden ones too, with its bytes.
    QMap<QString, QByteArray> catalogueSnapshot() const;

    TChosenQuestion chosen(const QString& prefix, int n, int mode) const;

    TMergeRequest request(const QString& fileName) const;

    QList<TCatalogueRow> m_rows;
};
