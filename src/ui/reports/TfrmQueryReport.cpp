/*
 * Builds a report page from its TReportMember: the constructor adds the partner filter, state
 * options and filters the member describes, and prepares a grid source over the member's base
 * statement. The first show sets the default period and runs RefreshRecord, which turns the
 * panel's conditions into a WHERE clause, opens or reloads the grid, records the conditions shown
 * for printing and places a column layout once. 查看 either opens the current row's bill read-only
 * or runs the member's ViewEntry page for the row's partner through ShowPartner.
 */
#include "TfrmQueryReport.h"

#include "printing/TfrmReport.h"
#include "bills/TfrmBaseBillInput.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TfrmBase.h"
#include "shell/Tdm.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QFontMetrics>
#include <QToolButton>
#include <exception>
#include "datastore/TClock.h"

TfrmQueryReport::TfrmQueryReport(const TReportMember &member, QWidget *parent)
    : TfrmBaseQueryLeftManager(parent), FMember(member) {
    setObjectName(member.FormName);
    setWindowTitle(member.Caption);
    btnRefresh->setText(QStringLiteral("    刷新    "));
    if (member.View == TReportView::Hidden)
        HideView();
    // The partner filter is added first, since AddFilter places each filter below the partner's.
    if (!member.PartnerCaption.isEmpty())
        AddPartnerFilter(member.PartnerCaption, member.PartnerTyping);
    if (!member.Shape.StateColumn.isEmpty())
        AddStateOptions(member.StateRuns);
    for (const TReportFilter &f : member.Shape.Filters)
        AddFilter(f);

    // Without the data module no source is made, and RefreshRecord and ApplyLayoutOnce then return
    // at once.
    if (Tdm *dm = Tdm::Instance()) {
        FSource = std::make_shared<TGridSource>(dm->ADOCon(), member.BaseSql(dm->Dialect()));
        FSource->SetReadWhole(member.ReadWhole());
        FSource->SetOrder(member.OrderColumn, false);
        // Titles, patterns and sums are kept by field name for every run.
        for (const TReportColumn &c : member.Columns) {
            DBGrid->SetColumnKind(c.Field, c.Kind);
            DBGrid->SetColumnTitle(c.Field, c.Title);
        }
        DBGrid->SetFooterSums(member.FooterSums);
    }
}

TfrmQueryReport::~TfrmQueryReport() = default;

void TfrmQueryReport::showEvent(QShowEvent *event) {
    TfrmBaseQueryLeftManager::showEvent(event);
    // Only the first show sets the period and runs; later shows leave the panel and grid as they
    // are.
    if (FShown)
        return;
    FShown = true;
    ApplyAccessibleNames(this);
    try {
        // A failure other than a database error from RefreshRecord, or one from working out the
        // period, is shown as an error box instead of leaving the event handler.
        const auto [first, last] = FMember.DefaultPeriod(TClock::Today());
        SetPeriod(first, last);
        RefreshRecord(); // puts the column layout in place once it has run
    } catch (const std::exception &e) {
        ShowError(TQueryReport::InitFailText + QString::fromUtf8(e.what()));
    }
}

void TfrmQueryReport::ApplyLayoutOnce() {
    // Runs once after a run that worked; a failed run clears FLayoutSet so the next good run
    // places the layout again. The layout kept in memory wins, then the saved file, then the
    // member's default.
    if (FLayoutSet || !FSource || !FSource->IsOpen())
        return;
    FLayoutSet = true;
    if (!FKeptLayout.isEmpty()) {
        DBGrid->ApplyLayout(FKeptLayout);
        return;
    }
    if (QFileInfo::exists(LayoutFileName())) {
        DBGrid->RestoreLayout(LayoutFileName());
        return;
    }
    ApplyDefaultLayout();
}

QList<TGridLayoutColumn> TfrmQueryReport::DefaultLayout(const QFontMetrics &fm, const QList<TLayoutHint> &columns,
                                                       const QStringList &fieldNames) {
    QList<TGridLayoutColumn> layout;
    QStringList listed;
    for (const auto &[title, field, given] : columns) {
        // Wide enough for the title; bill codes, names and notes get room for what they hold.
        const bool name = field.endsWith(QLatin1String("Name"), Qt::CaseInsensitive) ||
                          field.compare(QLatin1String("TheUnit"), Qt::CaseInsensitive) == 0 ||
                          field.compare(QLatin1String("SpNote"), Qt::CaseInsensitive) == 0 ||
                          field.endsWith(QStringLiteral("名称"));
        const bool code = field.endsWith(QLatin1String("BillCode"), Qt::CaseInsensitive) ||
                          field == QStringLiteral("单据编号");
        // For example, with given 0, "SpName" gets 22 characters, "BillCode" 20 and "Qty" 12; at
        // an average character width of 7 and a 50 px title, "Qty" gets max(50 + 24, 84) = 84 px.
        const int chars = given > 0 ? given : name ? 22 : code ? 20 : 12;
        const int width = qMax(fm.horizontalAdvance(title) + 24, fm.averageCharWidth() * chars);
        layout.append({field, width, false});
        // Lower-cased so the statement's fields are matched regardless of case; those not listed
        // are appended hidden at width 100 after the listed ones.
        listed << field.toLower();
    }
    for (const QString &f : fieldNames)
        if (!listed.contains(f.toLower()))
            layout.append({f, 100, true});
    return layout;
}

void TfrmQueryReport::ApplyDefaultLayout() {
    QList<TLayoutHint> columns;
    for (const TReportColumn &c : FMember.Columns)
        columns.append({c.Title, c.Field});
    DBGrid->ApplyLayout(DefaultLayout(QFontMetrics(DBGrid->font()), columns, FSource->FieldNames()));
}

void TfrmQueryReport::RefreshRecord() {
    Tdm *dm = Tdm::Instance();
    if (!dm || !FSource)
        return;
    const TReportConditions chosen = Conditions();
    const TSqlCondition condition = TQueryReport::Condition(dm->Dialect(), FMember.Shape, chosen);
    QString fault;
    // The columns as the operator has them, put back after a failed run has emptied the grid.
    if (FLayoutSet && DBGrid->Source())
        FKeptLayout = DBGrid->Layout();
    {
        TBusyScope busy(TQueryReport::BusyText);
        try {
            // Every run starts again from the member's own statement.
            FSource->SetWhere(condition.Text, condition.Binds);
            // The first run, and any run after a failure cleared the source, opens the query
            // through SetSource; otherwise Reload re-reads it under the new WHERE.
            if (DBGrid->Source() != FSource.get())
                DBGrid->SetSource(FSource); // opens it
            else
                DBGrid->Reload();
            // Recorded only once the grid has opened, so a printout names the conditions of the
            // rows shown, not of a failed attempt.
            FShownConditions = TQueryReport::ConditionsText(FMember.Shape, chosen, FMember.PartnerCaption);
            FShownChoice = chosen;
            ApplyLayoutOnce(); // after the first run that worked
            if (FMember.FitColumns)
                DBGrid->FitColumns();
        } catch (const TDbError &e) {
            fault = e.Text();
            // No rows of the earlier conditions under the new ones.
            DBGrid->SetSource(nullptr);
            // Cleared so the next run that works places FKeptLayout again.
            FLayoutSet = false;
        }
    }
    // Shown once the busy window is gone, in the member's kind of box.
    if (!fault.isEmpty())
        ShowResult(TResult::Fail(FMember.ErrorText + fault, FMember.ErrorKind));
}

void TfrmQueryReport::PrintRecord() {
    if (!HasRows()) {
        ShowWarning(TQueryReport::NoPrintData);
        return;
    }
    TfrmReport::ShowListReport(FMember.PrintKind, DBGrid, FShownConditions);
}

void TfrmQueryReport::ShowPartner(const QString &partner, const QDate &first, const QDate &last) {
    FShown = true; // the page's own first run would forget the partner
    ApplyAccessibleNames(this);
    // Period and partner are set before RefreshRecord because the run reads them back through
    // Conditions.
    SetPeriod(first, last);
    SetPartner(partner);
    RefreshRecord();
}

void TfrmQueryReport::ViewPartnerRows() {
    if (!HasRows()) {
        ShowWarning(FMember.NoViewText.isEmpty() ? TQueryReport::NoDetail : FMember.NoViewText);
        return;
    }
    // A row with a blank UnitCode ends the view quietly, with no message.
    const QString code = DBGrid->CurrentValue(QStringLiteral("UnitCode")).toString().trimmed();
    const QString name = DBGrid->CurrentValue(QStringLiteral("TheUnit")).toString().trimmed();
    const TReportMember *rows = TReportMembers::OfEntry(FMember.ViewEntry);
    QWidget *main = MainFormWidget();
    if (code.isEmpty() || !rows || !main)
        return;
    // The entry is run by slot name on the main window; every TfrmQueryReport child named after
    // the target member's form then gets the partner as "code)name" and the period of the run
    // shown here.
    QMetaObject::invokeMethod(main, "RunEntryChecked", Q_ARG(QString, FMember.ViewEntry));
    for (auto *page : main->findChildren<TfrmQueryReport *>(rows->FormName))
        page->ShowPartner(code + QLatin1Char(')') + name, FShownChoice.First, FShownChoice.Last);
}

void TfrmQueryReport::ViewRecord() {
    if (FMember.View == TReportView::PartnerRows) {
        ViewPartnerRows();
        return;
    }
    if (FMember.View != TReportView::OpenBill)
        return;
    if (!HasRows()) {
        ShowWarning(FMember.NoViewText.isEmpty() ? TQueryReport::NoDetail : FMember.NoViewText);
        return;
    }
    const QString code = DBGrid->CurrentValue(QStringLiteral("BillCode")).toString().trimmed();
    if (code.isEmpty())
        return;
    try {
        // The bill form lives only for this block and is destroyed when it ends.
        TfrmBaseBillInput form(FMember.ViewBillTable, this);
        form.ViewRecord(code);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("打开窗体失败。") + e.Text());
    }
}
