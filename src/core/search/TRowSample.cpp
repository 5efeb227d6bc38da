#include "TRowSample.h"

#include "TKeptSample.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"

double TRowSample::WalkRows(int column, const QString &loweredKey, const QString &start, int screen) const {
    if (IsEmpty() || column < 0 || column >= Texts.size())
        return -1;
    const QStringList &texts = Texts[column];
    qsizetype from = 0;
    if (!start.isEmpty())
        while (from < Keys.size() && Keys[from].compare(start, Qt::CaseInsensitive) < 0)
            ++from;
    qsizetype first = -1, hits = 0;
    for (qsizetype i = from; i < Keys.size(); ++i)
        if (texts[i].contains(loweredKey)) {
            if (first < 0)
                first = i;
            ++hits;
        }
    // Fewer than ten: too few to tell how often, and rare enough for the index anyway.
    if (hits < 10)
        return -1;
    const double each = Rows / double(Keys.size()); // table rows a sample row stands for
    // A screen at the hits' rate from the start, and the stretch before the first hit in so far
    // as it is longer than the hits' spacing (the hits lie far along).
    const double spacing = double(Keys.size() - from) / double(hits); // in sample rows
    return qMax(0.0, double(first - from) - spacing) * each + double(screen) * spacing;
}

TRowSample TRowSample::Read(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &key,
                            const QStringList &columns) {
    TRowSample sample;
    if (!d.IsServer())
        return sample;
    try {
        TQuery rows(db, QStringLiteral("SELECT c.reltuples FROM pg_class AS c WHERE c.oid = to_regclass(lower(:t))"));
        rows.Bind(QStringLiteral("t"), table).Exec();
        sample.Rows = rows.Next() ? rows.Value(0).toDouble() : 0;
        if (sample.Rows <= 0)
            return sample;
        // Whole pages at random, as many as hold about SampleRows rows.
        const double percent = qMin(100.0, 100.0 * SampleRows / sample.Rows);
        QStringList texts;
        for (const QString &c : columns)
            texts << QStringLiteral("lower(%1::text)").arg(c);
        TQuery q(db, QStringLiteral("SELECT %1, %2 FROM %3 TABLESAMPLE SYSTEM (%4) ORDER BY %1")
                         .arg(key, texts.join(QStringLiteral(", ")), table, QString::number(percent, 'f', 6)));
        q.Exec();
        sample.Texts.resize(columns.size());
        while (q.Next()) {
            sample.Keys << q.Value(0).toString();
            for (int i = 0; i < columns.size(); ++i)
                sample.Texts[i] << q.Value(i + 1).toString();
        }
    } catch (const TDbError &) {
        return {};
    }
    return sample;
}

TRowSample TRowSample::Kept(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &key,
                            const QStringList &columns) {
    if (!d.IsServer())
        return {};
    return KeptSample<TRowSample>(db, QStringList{table, key} << columns,
                                  [&] { return Read(db, d, table, key, columns); });
}
