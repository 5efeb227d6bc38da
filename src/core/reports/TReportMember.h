#pragma once

#include "../listing/TGridSource.h"
#include "../listing/TGridColKind.h"
#include "../datastore/TResult.h"
#include "TQueryReport.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a report page's 查看 button does.
enum class TReportView {
    Hidden,   // hidden and disabled
    NoAction, // shown; a click on a list with rows does nothing
    OpenBill, // opens the bill of the current row read-only (the member names the bill table)
    PartnerRows, // opens the page of ViewEntry on the current row's partner (UnitCode, TheUnit)
};

struct TReportColumn {
    QString Title;
    QString Field;
    TGridColKind Kind = TGridColKind::Text;
};

// One report page: everything the generic report page needs to build, run, show, print and
// export it. A new report is one more row of the table (or a row a later page adds through
// its own table), not a new class.
struct TReportMember {
    QString FormName;           // "TfrmGYGHSum": object name, layout file, the page's identity
    QString Caption;            // the page's title
    QString Select;             // the statement before the condition
    TReportShape Shape;         // date, state and partner columns, the appended GROUP BY
    QString PartnerCaption;     // caption of the partner check box; empty: no partner filter
    bool PartnerTyping = true;  // typed text counts, not only the picker's result
    bool StateRuns = false;     // a click on a state option runs the report at once
    bool WholeYear = false;     // the default period is the current year, not the month
    bool EndsToday = false;     // the default period ends today (figures as of a day)
    bool FitColumns = false;    // column widths follow the content after each run
    QList<TReportColumn> Columns;
    QString FooterSums;         // titles, comma-separated
    QString OrderColumn;        // the rows' order (ascending) until the operator sorts; empty: the columns
    QString ErrorText;          // shown before the database's text when a run fails
    TMsgKind ErrorKind = TMsgKind::Error;
    TReportView View = TReportView::Hidden;
    QString ViewBillTable;      // OpenBill: "CKJH"
    QString ViewEntry;          // PartnerRows: the menu entry of the page that lists a partner's rows
    QString PrintKind;          // "btGYGHSum"
    QStringList MenuEntries;    // the menu entries (and so the home-page links) that open it
    // A page no menu entry opens: the register whose rights it shares and whose toolbar offers
    // it (its entries are then home-page links and that button only). Empty for menu pages.
    QString CompanionOf;
    QString NoViewText;         // 查看 on an empty list; empty: TQueryReport::NoDetail
    // The statement before the condition when it depends on the engine (instead of Select).
    QString (*SelectFor)(const TDialect &dialect) = nullptr;

    // The record set's statement as stored: a summary's ends with " WHERE 1=1 GROUP BY ...", a
    // detail's has no WHERE. Each run cuts it at its own top-level WHERE and appends anew.
    QString BaseSql(const TDialect &dialect) const;
    // The period the page opens on.
    QPair<QDate, QDate> DefaultPeriod(const QDate &today) const;
    // A summary's few rows are read whole at each run (see TGridSource::SetReadWhole); a
    // detail's are paged as the grid scrolls.
    bool ReadWhole() const { return !Shape.GroupBy.isEmpty(); }
};
