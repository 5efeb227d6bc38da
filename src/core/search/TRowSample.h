#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDialect;

// Some rows of a table as the server reads them at random, whole pages at a time: the key and
// the lowered texts of some columns, in the key's order. Where the statistics see only a hundred
// values, some thousands of rows tell how often a search key is found, and how far along.
struct TRowSample {
    double Rows = 0; // the table's rows as last estimated
    QStringList Keys;
    QList<QStringList> Texts; // per column, each row's text as the engine lowers it
    bool IsEmpty() const { return Keys.isEmpty(); }
    // About how many rows a walk along the key's order from start (empty: the first key) reads
    // before it has passed screen rows whose column'th text holds the lowered key; -1 when the
    // sample finds the key too seldom to tell.
    double WalkRows(int column, const QString &loweredKey, const QString &start, int screen) const;

    // About SampleRows rows; empty on the file or on an error.
    static constexpr int SampleRows = 20000;
    static TRowSample Read(const QSqlDatabase &db, const TDialect &dialect, const QString &table,
                           const QString &key, const QStringList &columns);
    // The same, kept as TColumnSample::Kept is.
    static TRowSample Kept(const QSqlDatabase &db, const TDialect &dialect, const QString &table,
                           const QString &key, const QStringList &columns);
};
