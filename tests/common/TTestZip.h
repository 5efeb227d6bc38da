#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip files for the workbook readers' tests, written with the minizip that reads them.
namespace TTestZip {

struct TPart {
    QString Name;
    QByteArray Content;
    // The unpacked size the zip's headers give; -1 for the true one. Another number makes a
    // header that lies: a few bytes that claim to unpack to gigabytes, or the other way round.
    qint64 DeclaredSize = -1;
};

// Empty on success, otherwise what failed.
QByteArray Write(const QString &file, const QList<TPart> &parts);

} // namespace TTestZip
