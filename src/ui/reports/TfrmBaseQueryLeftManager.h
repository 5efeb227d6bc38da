#pragma once

#include "TfrmBaseQueryManager.h"
#include "reports/TQueryReport.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QVBoxLayout;

// A query page with the condition panel "查询信息" left of the grid: the period (开始日期,
// 结束日期) and 生成报表, which runs RefreshRecord. Members add the state options and the partner
// filter they have; Conditions() reads whatever the panel holds.
class TfrmBaseQueryLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryLeftManager(QWidget *parent = nullptr);

    // The partner picker the drop-down opens: "code)name", or empty when nothing was chosen.
    // Tests replace it with a scripted answer.
    using TPartnerPicker = std::function<QString(QWidget *parent)>;
    static TPartnerPicker &DefaultPartnerPicker();
    TPartnerPicker PartnerPicker;
    // What a filter's picker gives: an employee's name, or the chosen goods' code, name or
    // 规格型号 (empty when nothing was chosen). Tests replace it with scripted answers.
    using TFilterPicker = std::function<QString(TReportFilterKind kind, QWidget *parent)>;
    static TFilterPicker &DefaultFilterPicker();
    TFilterPicker FilterPicker;

    QDateEdit *DateFrom() const { return dDate1; }
    QDateEdit *DateTo() const { return dDate2; }
    // The panel's conditions as they stand (state: audited when the page has no options).
    TReportConditions Conditions() const;
    void SetPeriod(const QDate &first, const QDate &last);
    // Ticks the partner filter and puts the partner ("code)name") in its box.
    void SetPartner(const QString &text);

protected:
    // The group "状态选项": 统计已审核单据 (chosen), 统计未审核单据, 统计全部单据. With
    // runAtOnce a click on an option runs the report.
    void AddStateOptions(bool runAtOnce);
    // The check box (caption given, not ticked) and the partner drop-down, usable only while the
    // box is ticked. Opening the drop-down opens the partner picker; its result, empty or not,
    // becomes the box's text. Without typing the box takes only the picker's result.
    void AddPartnerFilter(const QString &caption, bool typing);
    // Takes the picker's result into the drop-down (what opening it does).
    void PickPartner();
    // A filter's check box and box below the partner's, usable only while the box is ticked.
    // Opening the box opens its picker (its result, empty or not, becomes the text) or refills
    // its list; typed text counts where the kind takes it.
    void AddFilter(const TReportFilter &filter);

    QTabWidget *pcLeft = nullptr;
    QSplitter *FSplitter = nullptr;
    QVBoxLayout *FPanel = nullptr;
    QDateEdit *dDate1 = nullptr;
    QDateEdit *dDate2 = nullptr;
    QPushButton *btnCount = nullptr;
    QGroupBox *gbState = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QCheckBox *btnUnit = nullptr;
    QComboBox *cbbUnit = nullptr;
    QList<QPair<QCheckBox *, QComboBox *>> FFilters;

private:
    void OpenFilter(TReportFilterKind kind, QComboBox *box);
};
