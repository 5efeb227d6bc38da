// The server round trips of the user actions a workstation behind a VPN feels: each action is
// run once through the core as its window runs it, and refused when it needs more round trips
// than its goal. The file database has no round trips: the suite runs on the server only.
#include "TTestAccount.h"
#include "datastore/TDbError.h"
#include "datastore/TRoundTrips.h"
#include "tools/TUserActions.h"

#include <QtTest>

class TestRoundTrips : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no test server: round trips are counted on the server");
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("pg"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUserActions::Prepare(FAcc->Dm());
        FActions = TUserActions::All(FAcc->Dm());
    }
    void cleanupTestCase() {
        FActions.clear();
        FAcc.reset();
    }

    void actions_data() {
        QTest::addColumn<int>("index");
        // The list comes from the catalogue; rows are named after its actions.
        const QList<TUserActions::TAction> all = FAcc ? FActions : QList<TUserActions::TAction>();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all[i].Name)) << i;
    }
    void actions() {
        QFETCH(int, index);
        const TUserActions::TAction &a = FActions[index];
        quint64 before = 0;
        try {
            if (a.Before)
                a.Before();
            before = TRoundTrips::Count();
            a.Run();
        } catch (const TDbError &e) {
            QFAIL(qPrintable(e.Text()));
        }
        const int turns = int(TRoundTrips::Count() - before);
        qInfo("%-55s %3d round trips (goal %s)", qPrintable(a.Name), turns,
              a.Goal < 0 ? "none" : qPrintable(QString::number(a.Goal)));
        if (a.Goal >= 0)
            QVERIFY2(turns <= a.Goal, qPrintable(QStringLiteral("%1 round trips, goal %2").arg(turns).arg(a.Goal)));
    }

private:
    std::unique_ptr<TTestAccount> FAcc;
    QList<TUserActions::TAction> FActions;
};

QTEST_GUILESS_MAIN(TestRoundTrips)
#include "tst_RoundTrips.moc"
