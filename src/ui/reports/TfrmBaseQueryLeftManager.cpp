/*
 * Builds a left-hand condition panel for a query report page: a tab with the start and end dates
 * and a 生成报表 button that calls RefreshRecord. A splitter sets the panel beside the base page's
 * grid. Subclasses add optional conditions (state options, a partner box and filter boxes), and
 * each is inserted above the button in the order it is added. Partner and picker-type filter boxes
 * open a picker dialog through the replaceable PartnerPicker and FilterPicker instead of a list.
 * Conditions() gathers the panel's current values.
 */
#include "TfrmBaseQueryLeftManager.h"

#include "basedata/TfrmSelectCustom.h"
#include "basedata/TfrmSelectEmp.h"
#include "basedata/TfrmSelectSp.h"
#include "shell/Tdm.h"
#include "grid/TDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A drop-down whose opening first runs a step: a picker, or the refilling of its list.
class TOpenCombo : public QComboBox {
public:
    // The step runs each time the list would open, whether by a click, the arrow or the keyboard.
    explicit TOpenCombo(QWidget *parent) : QComboBox(parent) {}
    // The step says whether the list is to drop down afterwards.
    void SetOpen(std::function<bool()> open) { FOpen = std::move(open); }
    // Without a step the combo behaves as a plain QComboBox. When the step returns false, the
    // popup never opens, which lets a picker dialog take the list's place.
    void showPopup() override {
        if (!FOpen || FOpen())
            QComboBox::showPopup();
    }

private:
    std::function<bool()> FOpen;
};

QDateEdit *DateBox(const char *name, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

// A single function-local default shared by every page. It opens the customer picker and yields
// whatever text that picker returns.
TfrmBaseQueryLeftManager::TPartnerPicker &TfrmBaseQueryLeftManager::DefaultPartnerPicker() {
    static TPartnerPicker picker = [](QWidget *parent) { return TfrmSelectCustom::Pick(parent); };
    return picker;
}

TfrmBaseQueryLeftManager::TFilterPicker &TfrmBaseQueryLeftManager::DefaultFilterPicker() {
    // Handler filters use the employee picker. Every other kind uses the goods picker, whose code
    // is turned into the filter text. An empty code, or a missing data module, returns the code
    // unchanged, and a database error gives an empty text, which OpenFilter treats as no choice.
    static TFilterPicker picker = [](TReportFilterKind kind, QWidget *parent) -> QString {
        if (kind == TReportFilterKind::Handler)
            return TfrmSelectEmp::Pick(parent);
        const QString code = TfrmSelectSp::Pick(parent);
        Tdm *dm = Tdm::Instance();
        if (code.isEmpty() || !dm)
            return code;
        try {
            return TQueryReport::GoodsFilterText(*dm, kind, code);
        } catch (const TDbError &) {
            return {};
        }
    };
    return picker;
}

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(QWidget *parent)
    : TfrmBaseQueryManager(parent), PartnerPicker(DefaultPartnerPicker()), FilterPicker(DefaultFilterPicker()) {
    pcLeft = new QTabWidget(this);
    pcLeft->setObjectName(QStringLiteral("pcLeft"));
    auto *page = new QWidget(pcLeft);
    page->setObjectName(QStringLiteral("tsQuery"));
    pcLeft->addTab(page, QStringLiteral("查询信息"));
    FPanel = new QVBoxLayout(page);
    FPanel->setContentsMargins(8, 10, 8, 8);
    FPanel->setSpacing(6);

    dDate1 = DateBox("dDate1", page);
    dDate2 = DateBox("dDate2", page);
    // Each caption label is the buddy of its date box, so the label's accessibility and focus go
    // to the box.
    for (const auto &[caption, box] : {QPair<const char *, QDateEdit *>{"开始日期 ", dDate1}, {"结束日期 ", dDate2}}) {
        auto *label = new QLabel(QString::fromUtf8(caption), page);
        label->setBuddy(box);
        FPanel->addWidget(label);
        FPanel->addWidget(box);
    }
    btnCount = new QPushButton(QStringLiteral("生成报表"), page);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    btnCount->setAutoDefault(false);
    FPanel->addSpacing(4);
    FPanel->addWidget(btnCount);
    FPanel->addStretch(1);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });

    // The panel and the grid share the page's body, with a splitter between them.
    FLayout->removeWidget(DBGrid);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    FSplitter->addWidget(pcLeft);
    FSplitter->addWidget(DBGrid);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->setSizes({200, 800});
    FLayout->addWidget(FSplitter, 1);
}

void TfrmBaseQueryLeftManager::SetPeriod(const QDate &first, const QDate &last) {
    dDate1->setDate(first);
    dDate2->setDate(last);
}

// runAtOnce makes each state button rerun the report when clicked, without 生成报表.
void TfrmBaseQueryLeftManager::AddStateOptions(bool runAtOnce) {
    gbState = new QGroupBox(QStringLiteral("状态选项"), pcLeft->widget(0));
    gbState->setObjectName(QStringLiteral("gbState"));
    auto *box = new QVBoxLayout(gbState);
    RadioButton1 = new QRadioButton(QStringLiteral("统计已审核单据"), gbState);
    RadioButton2 = new QRadioButton(QStringLiteral("统计未审核单据"), gbState);
    RadioButton3 = new QRadioButton(QStringLiteral("统计全部单据"), gbState);
    int n = 1;
    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton3}) {
        b->setObjectName(QStringLiteral("RadioButton%1").arg(n++));
        box->addWidget(b);
        if (runAtOnce)
            connect(b, &QRadioButton::clicked, this, [this] { RefreshRecord(); });
    }
    RadioButton1->setChecked(true);
    // Above 生成报表: the conditions first, then the button that applies them.
    FPanel->insertWidget(FPanel->indexOf(btnCount) - 1, gbState);
}

void TfrmBaseQueryLeftManager::AddPartnerFilter(const QString &caption, bool typing) {
    QWidget *page = pcLeft->widget(0);
    btnUnit = new QCheckBox(caption, page);
    btnUnit->setObjectName(QStringLiteral("btnUnit"));
    auto *unit = new TOpenCombo(page);
    // The step always returns false, so the combo's own list never drops down and the picker
    // replaces it.
    unit->SetOpen([this] {
        PickPartner();
        return false;
    });
    cbbUnit = unit;
    cbbUnit->setObjectName(QStringLiteral("cbbUnit"));
    // Without typing the box is a plain drop-down: a click anywhere on it opens the picker.
    cbbUnit->setEditable(typing);
    cbbUnit->setMinimumContentsLength(14);
    cbbUnit->setEnabled(false);
    cbbUnit->setAccessibleName(caption);
    connect(btnUnit, &QCheckBox::toggled, cbbUnit, &QWidget::setEnabled);
    // The box goes above the state options when they exist, otherwise before the spacing above the
    // button. Without state options, the button at index 5 gives at = 4, so the check lands at 4
    // and the combo at 5.
    const int at = FPanel->indexOf(gbState ? static_cast<QWidget *>(gbState) : btnCount) - (gbState ? 0 : 1);
    FPanel->insertWidget(at, btnUnit);
    FPanel->insertWidget(at + 1, cbbUnit);
}

// This does nothing on a page without a partner box. Ticking the check also enables the combo
// through the toggled connection.
void TfrmBaseQueryLeftManager::SetPartner(const QString &text) {
    if (!btnUnit)
        return;
    btnUnit->setChecked(true);
    if (cbbUnit->isEditable()) {
        cbbUnit->setEditText(text);
    } else {
        cbbUnit->clear();
        cbbUnit->addItem(text);
    }
}

// The picker opens only while the partner check is ticked. An empty choice clears the editable
// text, or empties the list of a plain drop-down.
void TfrmBaseQueryLeftManager::PickPartner() {
    if (!cbbUnit || !cbbUnit->isEnabled())
        return;
    const QString chosen = PartnerPicker ? PartnerPicker(this) : QString();
    if (cbbUnit->isEditable()) {
        cbbUnit->setEditText(chosen);
    } else {
        cbbUnit->clear();
        if (!chosen.isEmpty())
            cbbUnit->addItem(chosen);
    }
}

void TfrmBaseQueryLeftManager::AddFilter(const TReportFilter &filter) {
    QWidget *page = pcLeft->widget(0);
    const TReportFilterKind kind = filter.Kind;
    auto *check = new QCheckBox(filter.Caption, page);
    check->setObjectName(TQueryReport::FilterCheckName(kind));
    auto *box = new TOpenCombo(page);
    box->setObjectName(TQueryReport::FilterBoxName(kind));
    // For list kinds the step refills the list and then lets it drop down. For picker kinds the
    // picker runs and the list stays shut.
    box->SetOpen([this, kind, box] {
        OpenFilter(kind, box);
        return TQueryReport::FilterIsList(kind);
    });
    box->setEditable(TQueryReport::FilterTyping(kind));
    box->setMinimumContentsLength(14);
    box->setEnabled(false);
    box->setAccessibleName(filter.Caption);
    connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);
    // Below the partner and the filters before it, above the state options and 生成报表.
    const int at = FPanel->indexOf(gbState ? static_cast<QWidget *>(gbState) : btnCount) - (gbState ? 0 : 1);
    FPanel->insertWidget(at, check);
    FPanel->insertWidget(at + 1, box);
    // The pair's position in FFilters matches the filter's position in Conditions().Filters.
    FFilters.append({check, box});
}

void TfrmBaseQueryLeftManager::OpenFilter(TReportFilterKind kind, QComboBox *box) {
    if (!box->isEnabled())
        return;
    // The list is read again at every opening, so items added elsewhere since the page opened
    // appear. A database error leaves the list empty.
    if (TQueryReport::FilterIsList(kind)) {
        // The list as the database holds it now; the text typed or chosen stays.
        const QString text = box->currentText();
        QStringList items;
        if (Tdm *dm = Tdm::Instance()) {
            try {
                items = TQueryReport::FilterItems(*dm, kind);
            } catch (const TDbError &) {
            }
        }
        box->clear();
        box->addItems(items);
        // If the old text is no longer in the list, findText gives -1. A plain drop-down then
        // shows no selection, while an editable one keeps the text as typed.
        const int at = box->findText(text);
        if (box->isEditable())
            box->setEditText(text);
        else
            box->setCurrentIndex(at);
        return;
    }
    const QString chosen = FilterPicker ? FilterPicker(kind, this) : QString();
    // An empty choice (the picker cancelled, or nothing chosen) leaves the box as it was, except
    // for kinds that are meant to be cleared by it.
    if (chosen.isEmpty() && !TQueryReport::FilterEmptiedByNoChoice(kind))
        return;
    if (box->isEditable()) {
        box->setEditText(chosen);
    } else {
        box->clear();
        if (!chosen.isEmpty())
            box->addItem(chosen);
    }
}

// Without state options, or with the first button checked, State keeps TReportConditions' default.
TReportConditions TfrmBaseQueryLeftManager::Conditions() const {
    TReportConditions c;
    c.First = dDate1->date();
    c.Last = dDate2->date();
    if (RadioButton2 && RadioButton2->isChecked())
        c.State = TReportState::Unaudited;
    else if (RadioButton3 && RadioButton3->isChecked())
        c.State = TReportState::All;
    // The partner text is passed even when the check is unticked. PartnerTicked tells the consumer
    // whether to use it.
    if (btnUnit) {
        c.PartnerTicked = btnUnit->isChecked();
        c.PartnerText = cbbUnit->currentText();
    }
    for (const auto &[check, box] : FFilters)
        c.Filters.append({check->isChecked(), box->currentText()});
    return c;
}
