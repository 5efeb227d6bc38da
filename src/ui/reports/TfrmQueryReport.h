#pragma once

#include "TfrmBaseQueryLeftManager.h"
#include "reports/TReportMembers.h"
#include "listing/TGridLayout.h"

#include <QFontMetrics>
#include <memory>

class TGridSource;

// A report page of the report family, built and run from its member description: the period
// with the state options, the partner filter where the member has one, the member's columns,
// patterns and footer sums, its error text and box, its print kind and what 查看 does.
class TfrmQueryReport : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    explicit TfrmQueryReport(const TReportMember &member, QWidget *parent = nullptr);
    ~TfrmQueryReport() override;

    const TReportMember &Member() const { return FMember; }
    // Runs the page for one partner ("code)name") over the period, as the page that led here had it.
    void ShowPartner(const QString &partner, const QDate &first, const QDate &last);

    // A report's columns before the operator has arranged them: the listed fields in order, wide
    // enough for their titles and for Chars characters (0: room for codes, names and notes, a
    // little for the rest); the statement's other fields hidden.
    struct TLayoutHint {
        QString Title;
        QString Field;
        int Chars = 0;
    };
    static QList<TGridLayoutColumn> DefaultLayout(const QFontMetrics &fm, const QList<TLayoutHint> &columns,
                                                  const QStringList &fieldNames);

protected:
    // Builds the condition from the panel and runs the member's statement.
    void RefreshRecord() override;
    // The list through the member's print kind and template.
    void PrintRecord() override;
    // Opens the current row's bill read-only where the member has one.
    void ViewRecord() override;
    void showEvent(QShowEvent *event) override;

private:
    // The saved layout, or the member's own, once the statement has first run.
    void ApplyLayoutOnce();
    // The member's columns in order before the operator has arranged them.
    void ApplyDefaultLayout();
    // 查看 on a partner row: the page of the member's ViewEntry for that partner.
    void ViewPartnerRows();

    const TReportMember &FMember;
    std::shared_ptr<TGridSource> FSource;
    bool FShown = false;
    bool FLayoutSet = false;
    QList<TGridLayoutColumn> FKeptLayout;
    // The period and choices of the run the grid shows (the panel may have changed since): the
    // printout names them under its title.
    QString FShownConditions;
    TReportConditions FShownChoice;
};
