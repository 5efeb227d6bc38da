/*
 * The reorder page on top of the query manager: the constructor adds three tool buttons, a
 * warehouse filter and a tick-box column, and the first show applies rights and loads the list.
 * RefreshRecord builds a new TGridSource for the chosen warehouse on each run, keeping the column
 * layout. Ticks are held in FTicked by goods code, not by row, so they outlast refreshes; Ticked
 * returns only the codes in the current rows, in row order. MakeBill builds a purchase draft from
 * those codes and opens the bill input form with it.
 */
#include "TfrmReorder.h"

#include "admin/TRightsUi.h"
#include "bills/TBillEntry.h"
#include "bills/TReorder.h"
#include "bills/TfrmBaseBillInput.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "grid/TRefillCombo.h"
#include "listing/TGridSource.h"
#include "printing/TfrmReport.h"
#include "reports/TfrmQueryReport.h"
#include "shell/TfrmBase.h"
#include "shell/Tdm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

TfrmReorder::TfrmReorder(QWidget *parent) : TfrmBaseQueryManager(parent) {
    setObjectName(TReorder::LayoutName);
    setWindowTitle(TReorder::Caption);
    HideView();
    btnSelAll = AddButton("btnSelAll", QStringLiteral("全选"), QStringLiteral("勾选列表中的全部货品"),
                          QStyle::SP_DialogApplyButton);
    btnClearAll = AddButton("btnClearAll", QStringLiteral("全清"), QStringLiteral("取消全部勾选"),
                            QStyle::SP_DialogResetButton);
    btnMakeBill = AddButton("btnMakeBill", QStringLiteral("生成采购入库单"),
                            QStringLiteral("用勾选的货品新建一张采购入库单"), QStyle::SP_FileDialogNewFolder);
    // Beside the other commands, before 退出.
    auto *bar = static_cast<QHBoxLayout *>(FToolBar->layout());
    // Each new button is taken out of the bar and put back just before btnClose, so the three end
    // up in order ahead of 退出.
    for (QToolButton *b : {btnSelAll, btnClearAll, btnMakeBill}) {
        bar->removeWidget(b);
        bar->insertWidget(bar->indexOf(btnClose), b);
    }

    auto *search = new QWidget(this);
    search->setObjectName(QStringLiteral("pnlSearch"));
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(6, 4, 6, 4);
    auto *stock = new TRefillCombo(search);
    // The list is refilled on each opening, keeping the chosen text; when that warehouse is gone,
    // findText gives -1 and qMax picks index 0, all warehouses.
    stock->BeforePopup = [stock] {
        const QString chosen = stock->currentText();
        stock->clear();
        stock->addItem(TReorder::AllWarehouses);
        if (Tdm *dm = Tdm::Instance())
            stock->addItems(TBillEntry::WarehouseItems(*dm));
        stock->setCurrentIndex(qMax(0, stock->findText(chosen)));
    };
    cbbStock = stock;
    cbbStock->setObjectName(QStringLiteral("cbbStock"));
    cbbStock->setEditable(false);
    cbbStock->setMinimumContentsLength(12);
    // Before the first opening the combo already holds the all-warehouses item, so the first load
    // reads every warehouse.
    cbbStock->addItem(TReorder::AllWarehouses);
    auto *label = new QLabel(QStringLiteral("按仓库查"), search);
    label->setBuddy(cbbStock);
    row->addWidget(label);
    row->addWidget(cbbStock);
    row->addWidget(new QLabel(QStringLiteral("勾选需要采购的货品，再点“生成采购入库单”。"), search));
    row->addStretch(1);
    // Position 1 of the page layout puts the filter just below its first item.
    FLayout->insertWidget(1, search);

    for (const TReorder::TColumn &c : TReorder::Columns())
        DBGrid->SetColumnTitle(c.Field, c.Title);
    for (const char *count : {"SpCount", "SpLow", "SpHi", "Quantity"})
        DBGrid->SetColumnKind(QString::fromLatin1(count), TGridColKind::Count);
    DBGrid->SetColumnKind(QStringLiteral("LastPrice"), TGridColKind::Price);
    // Toggling: remove returns true when the code was ticked, which unticks it; otherwise the code
    // is added.
    DBGrid->SetRowChecks([this](int r) { return FTicked.contains(CodeAt(r)); },
                         [this](int r) {
                             const QString code = CodeAt(r);
                             if (!FTicked.remove(code))
                                 FTicked.insert(code);
                         });

    // activated fires only for a choice by the user.
    connect(cbbStock, &QComboBox::activated, this, [this] { RefreshRecord(); });
    connect(btnSelAll, &QToolButton::clicked, this, [this] { TickAll(true); });
    connect(btnClearAll, &QToolButton::clicked, this, [this] { TickAll(false); });
    connect(btnMakeBill, &QToolButton::clicked, this, [this] { MakeBill(); });
}

TfrmReorder::~TfrmReorder() = default;

void TfrmReorder::showEvent(QShowEvent *event) {
    TfrmBaseQueryManager::showEvent(event);
    // Rights and the first load run once, not on every return to the tab.
    if (FShown)
        return;
    FShown = true;
    ApplyAccessibleNames(this);
    ModuleIfTrue(this, QStringLiteral("mmReorder"));
    RefreshRecord();
}

QString TfrmReorder::CodeAt(int row) const {
    // Trimmed so padded codes from the database match; empty when no source is open.
    return FSource && FSource->IsOpen() ? FSource->Value(row, QStringLiteral("SpCode")).toString().trimmed() : QString();
}

QStringList TfrmReorder::Ticked() const {
    QStringList codes;
    for (int r = 0; FSource && FSource->IsOpen() && r < FSource->RowCount(); ++r)
        if (const QString code = CodeAt(r); FTicked.contains(code))
            codes << code;
    return codes;
}

void TfrmReorder::RefreshRecord() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    QString fault;
    {
        // The error is only collected here and shown after the busy scope has ended.
        TBusyScope busy(TQueryReport::BusyText);
        try {
            // The warehouse is part of the statement: each choice reads through a source of its own.
            const TSqlText sql = TReorder::Statement(dm->Dialect(), cbbStock->currentText());
            auto source = std::make_shared<TGridSource>(dm->ADOCon(), TRowQuery{sql.Sql(), {QStringLiteral("SpCode")}});
            // An empty condition that carries the statement's parameter values.
            source->SetWhere(TSqlText(QString(), sql.Values()));
            source->SetReadWhole(true); // a short list, read once
            // After the first load the grid's current layout is taken before the source is swapped
            // and put back; the first time, a saved layout file wins, else a default computed from
            // the titles and the grid font.
            const QList<TGridLayoutColumn> kept = FLayoutSet ? DBGrid->Layout() : QList<TGridLayoutColumn>();
            FSource = source;
            DBGrid->SetSource(FSource);
            if (!kept.isEmpty()) {
                DBGrid->ApplyLayout(kept);
            } else if (!FLayoutSet) {
                FLayoutSet = true;
                if (QFileInfo::exists(LayoutFileName())) {
                    DBGrid->RestoreLayout(LayoutFileName());
                } else {
                    QList<TfrmQueryReport::TLayoutHint> columns;
                    for (const TReorder::TColumn &c : TReorder::Columns())
                        columns.append({c.Title, c.Field});
                    DBGrid->ApplyLayout(
                        TfrmQueryReport::DefaultLayout(QFontMetrics(DBGrid->font()), columns, FSource->FieldNames()));
                }
            }
        } catch (const TDbError &e) {
            fault = e.Text();
            // On failure the grid is detached so no rows of an earlier warehouse stay visible; the
            // ticks stay.
            FSource.reset();
            DBGrid->SetSource(nullptr);
        }
    }
    if (!fault.isEmpty())
        ShowWarning(QStringLiteral("生成补货建议出错：") + fault);
}

void TfrmReorder::TickAll(bool on) {
    // Unticking clears every code, shown or not; ticking adds the codes of the current rows to
    // those already held.
    if (!on)
        FTicked.clear();
    for (int r = 0; on && FSource && FSource->IsOpen() && r < FSource->RowCount(); ++r)
        FTicked.insert(CodeAt(r));
    // The grid is told so the boxes repaint.
    DBGrid->ChecksChanged();
}

void TfrmReorder::MakeBill() {
    const QStringList codes = Ticked();
    if (codes.isEmpty()) {
        ShowWarning(TReorder::NothingTicked);
        return;
    }
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    try {
        const TBillDraft draft = TReorder::Draft(*dm, cbbStock->currentText(), codes);
        TfrmBaseBillInput form(QStringLiteral("CKJH"), this);
        // The form opens only when it accepts the draft.
        if (form.BeginAddFrom(draft))
            form.exec();
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("打开窗体失败。") + e.Text());
        return;
    }
    // The list is read again after the form closes, so saved stock shows; after a failure the
    // method returns before this.
    RefreshRecord();
}

// The report prints from the grid as it stands.
void TfrmReorder::PrintRecord() { TfrmReport::ShowListReport(QStringLiteral("btReorder"), DBGrid); }
